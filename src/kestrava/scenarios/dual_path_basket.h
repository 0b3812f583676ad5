#pragma once
// The market basket: one scenario per basket ticker, each with a thesis drawn from the ticker's
// own market snapshot (direction and size of its 90-day move, its moving-average regime), all
// sharing one 4-week basket window. One ticker's failure is an error text and never stops the
// build. Runs on a pool worker; nothing is stored here.
#include "base/json.h"
#include "kestrava/refresh/market_data.h"
#include "kestrava/scenarios/dual_path_build_services.h"
#include "kestrava/scenarios/dual_path_models.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kestrava::dual_path {

// The twenty basket tickers, in build order.
const QStringList& market_basket_tickers();

double market_basket_move_pct(const Json& snapshot);
QString market_basket_direction(const Json& snapshot);
QString market_basket_strategy_mode(const Json& snapshot);
QString market_basket_thesis_text(const QString& symbol, const Json& snapshot, const QString& direction,
                                  double move_pct, const QString& strategy_mode);

struct BasketOptions {
    std::optional<QDate> today;  // none: today in New York
    // None returned: the ticker fails with "No market context returned.". Default: the
    // services' lookup.
    std::function<std::optional<SymbolLookupResult>(const QString& symbol)> lookup;
    std::function<std::optional<std::vector<Json>>(const QString& symbol)> option_rows_provider;
    // (index from 1, total, symbol, "start" | "done" | "error"); called on the building thread.
    std::function<void(int, int, const QString&, const QString&)> progress;
};

struct BasketResult {
    std::vector<DualPathScenarioRecord> built;  // ticker order
    QStringList errors;                         // "TICKER: message", ticker order
};

// Cancelling stops the build (ScenarioBuildStopped); past its deadline every ticker not yet
// built gets an error entry and the build returns what it has.
BasketResult build_market_basket_scenarios(double budget_per_ticker, const BasketOptions& options,
                                           const ScenarioBuildServices& services, const BuildControl& control = {});

// A basket build started on the network pool. Destroying the handle, or cancel(), stops it at the
// next request; results arrive on the receiver's thread only while the receiver lives.
class BasketBuildHandle {
public:
    explicit BasketBuildHandle(std::shared_ptr<std::atomic<bool>> cancel) : cancel_(std::move(cancel)) {}
    BasketBuildHandle(const BasketBuildHandle&) = delete;
    BasketBuildHandle& operator=(const BasketBuildHandle&) = delete;
    ~BasketBuildHandle() { cancel(); }
    void cancel() { cancel_->store(true); }

private:
    std::shared_ptr<std::atomic<bool>> cancel_;
};

struct BasketBuildCallbacks {
    std::function<void(int, int, const QString&, const QString&)> progress;  // on the receiver's thread
    std::function<void(const BasketResult&)> done;
    std::function<void(const QString& error)> failed;  // also when stopped
};

std::unique_ptr<BasketBuildHandle> start_market_basket_build(QObject* receiver, double budget_per_ticker,
                                                             std::optional<std::chrono::milliseconds> total_time,
                                                             ScenarioBuildServices services,
                                                             BasketBuildCallbacks callbacks);

}  // namespace kestrava::dual_path
