#pragma once
// What building a scenario asks of the rest of the program, as replaceable functions (the chain
// loader and its pruning, the strategy picker, the market data of tracking), and the control that
// cancels a build or bounds its total time. Tests hand in recorded chains and fakes.
#include "base/json.h"
#include "kestrava/scenarios/dual_path_market.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

namespace kestrava::dual_path {

// A build that cannot go on; what() is the message for the user.
class ScenarioBuildError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// A build stopped by its cancel flag or its deadline.
class ScenarioBuildStopped : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class BuildControl {
public:
    using Clock = std::chrono::steady_clock;

    BuildControl() = default;
    // `cancel` (may be null) is read from any thread; `total` bounds the whole build.
    BuildControl(const std::atomic<bool>* cancel, std::optional<std::chrono::milliseconds> total);

    bool cancelled() const { return cancel_ && cancel_->load(); }
    bool timed_out() const { return deadline_ && Clock::now() >= *deadline_; }
    // Time left before the deadline (zero once past it); none without a deadline.
    std::optional<std::chrono::milliseconds> remaining() const;
    const std::atomic<bool>* cancel_flag() const { return cancel_; }
    // Throws ScenarioBuildStopped when cancelled or out of time.
    void check() const;

private:
    const std::atomic<bool>* cancel_ = nullptr;
    std::optional<Clock::time_point> deadline_;
};

// One chain load: rows as mappings, sorted by expiration, type and strike, and the underlying's
// price when the loader knew it.
struct LoadedChain {
    std::vector<Json> rows;
    std::optional<double> underlying_price;
};

// The strategy picker's thesis, as the option lane's reasons ask for it.
struct PickerThesis {
    QString symbol;
    QString direction;
    int horizon_days = 45;
    int horizon_min_days = 45;
    int horizon_max_days = 45;
    double target_move_low = 0.0;
    double target_move_high = 0.0;
    QString target_move_unit = QStringLiteral("pct");
    QString risk_preference = QStringLiteral("defined");
    QString short_options = QStringLiteral("ok");
    QString volatility_view = QStringLiteral("unknown");
    QString score_priority = QStringLiteral("balanced");
    bool owns_shares = false;
};

// One ranked picker profile: its key and its reasons.
struct PickerRecommendation {
    QString key;
    QStringList reasons;
};

struct ScenarioBuildServices {
    ScenarioMarket market;
    // (symbol, days ahead, control) -> the chain with greeks and estimated quotes. Throws for a
    // blank symbol or when the expirations cannot be listed.
    std::function<LoadedChain(const QString& symbol, int days_ahead, const BuildControl& control)> load_chain;
    // The rows worth building from, in their order.
    std::function<std::vector<Json>(const std::vector<Json>& rows)> prune_rows;
    // The best `limit` picker profiles for the thesis, best first.
    std::function<std::vector<PickerRecommendation>(const PickerThesis& thesis, int limit, const Json& market_context)>
        rank_picker;
};

// The quote service, the chain loader, the row pruning and the strategy picker of the program.
ScenarioBuildServices live_build_services();

}  // namespace kestrava::dual_path
