#pragma once
// The market-basket build of the "What IF?" window: runs the build on the thread pool behind a
// window-modal progress dialog (whose Cancel stops it), stores every scenario built when it ends,
// and says what happened. A build of a closed window stores nothing.
#include "kestrava/scenarios/dual_path_build_services.h"
#include "kestrava/scenarios/dual_path_store.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

class QProgressDialog;
class QWidget;

namespace kestrava {

namespace dual_path {
class BasketBuildHandle;
struct BasketResult;
}  // namespace dual_path

// What a finished build stored.
struct DualPathBasketOutcome {
    QString first_built_id;  // the first scenario built, empty when none
    int stored = 0;
    QString status;   // the status line's new text
    QString warning;  // a message for the user; empty: none
};

struct DualPathBasketCallbacks {
    std::function<void(bool building)> building;  // a build starts or ends
    std::function<void(const DualPathBasketOutcome&)> finished;
    std::function<void(const QString& message)> failed;
};

class DualPathBasketRunner : public QObject {
public:
    // `window` parents the progress dialog and receives the build's reports.
    DualPathBasketRunner(std::shared_ptr<DualPathStore> store, dual_path::ScenarioBuildServices services,
                         std::chrono::milliseconds time_limit, QWidget* window, DualPathBasketCallbacks callbacks);
    ~DualPathBasketRunner() override;

    bool running() const { return handle_ != nullptr; }
    // Starts a build of every basket ticker at `budget_per_ticker`; the total number of tickers.
    // Does nothing (and gives 0) while one runs.
    int start(double budget_per_ticker);
    // The window closes: the build stops, its progress dialog goes, nothing more is reported.
    void shutdown();
    // Closes the progress dialog.
    void close_progress();

private:
    QProgressDialog* ensure_progress(int total);
    void on_progress(int index, int total, const QString& symbol, const QString& phase);
    void on_finished(const dual_path::BasketResult& result);
    void on_failed(const QString& message);

    std::shared_ptr<DualPathStore> store_;
    dual_path::ScenarioBuildServices services_;
    std::chrono::milliseconds time_limit_;
    QWidget* window_;
    DualPathBasketCallbacks callbacks_;
    bool closed_ = false;
    std::unique_ptr<dual_path::BasketBuildHandle> handle_;
    QPointer<QProgressDialog> progress_;
};

}  // namespace kestrava
