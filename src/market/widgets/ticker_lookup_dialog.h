#pragma once
// Small modal dialog in which the user searches the quote service for a company name or ticker and
// picks one hit. Each search runs on a thread of its own; the caller reads selected_symbols()
// after the dialog ends.
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "market/ticker_lookup.h"
#include "shared/ui_settings_record.h"
#include "shared/widgets/ui_prompts.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QThread;

namespace market {

class TickerLookupDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int MAX_RESULTS = 20;
    static constexpr unsigned long STOP_WAIT_MS = 4000;
    static constexpr unsigned long STOP_EXTRA_WAIT_MS = 1000;

    // Without settings the saved ones are loaded; only the scale is used.
    explicit TickerLookupDialog(QWidget* parent = nullptr,
                                std::optional<shared::UiSettings> ui_settings = std::nullopt);
    ~TickerLookupDialog() override;

    QStringList selected_symbols() const;
    std::optional<TickerLookupResult> selected_result() const;

    // Message boxes, replaceable by tests: (parent, title, text).
    shared::UiPrompts::Notice show_information;
    shared::UiPrompts::Notice show_warning;

    bool search_running() const;

    // Accepting or rejecting leaves a running search to end by itself: its request is aborted
    // and nobody shows its outcome.
    void done(int result) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Found by their object names in tests.
    QLineEdit* query_edit = nullptr;
    QPushButton* search_btn = nullptr;
    QLabel* status_lbl = nullptr;
    QListWidget* results_list = nullptr;
    QPushButton* add_btn = nullptr;
    QPushButton* cancel_btn = nullptr;

    void start_search();
    void on_results_ready(const QList<TickerLookupResult>& results);
    void on_error(const QString& message);
    void on_finished();
    void on_thread_finished(QThread* thread);
    void accept_selected();
    void set_busy(bool busy, const QString& message = QString());
    void cleanup_thread();
    void abandon_search();

    shared::UiSettings ui_settings_;
    QList<TickerLookupResult> results_;
    QStringList selected_;
    QPointer<QThread> thread_;                   // deletes itself once finished
    std::shared_ptr<std::atomic<bool>> cancel_;  // aborts the current search's request
    quint64 search_serial_ = 0;                  // reports of any other search are dropped
};

}  // namespace market
