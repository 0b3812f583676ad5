/*
 * Works out the money figures of a scenario: target price, thesis P/L, the risk and profit limits
 * of both lanes, and totals over a list. An empty optional means unknown and an infinity means
 * unlimited, and the functions keep the two apart all the way into the totals. Thesis figures
 * start from scenario_target_price, while the option limits come from pricing the legs at their
 * strikes. The functions change no record, which lets summarize_dual_path_scenarios work on
 * several at once.
 */
#include "kestrava/scenarios/dual_path_metrics.h"

#include "base/parallel_slices.h"
#include "base/report_math.h"
#include "base/text_format.h"
#include "kestrava/refresh/market_data.h"
#include "kestrava/scenarios/dual_path_rows.h"
#include "kestrava/scenarios/dual_path_thesis.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <cmath>
#include <limits>
#include <set>

namespace kestrava::dual_path {

using trade::OptionLegRecord;

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
// A slice of the totals' work is worth a thread from this many scenarios on.
constexpr size_t SCENARIOS_PER_SLICE = 100;
constexpr size_t MAX_SLICES = 6;

// Only NaN turns into a missing value. An infinity passes through, because here it means
// unlimited.
std::optional<double> finite_or_none(std::optional<double> value)
{
    if (value && std::isnan(*value)) {
        return std::nullopt;
    }
    return value;
}

// A leg recorded with zero contracts counts as one, so it still weighs in the P/L and in the
// upside slope.
double leg_quantity(const OptionLegRecord& leg)
{
    return leg.contracts == 0 ? 1.0 : static_cast<double>(leg.contracts);
}

}  // namespace

// A spot of 200 and a move of 5 percent give 210 for a bullish direction and 190 for a bearish
// one. Moves in another unit are first turned into a percentage of spot by move_pct.
std::optional<double> target_price(const QString& direction, std::optional<double> spot, double move_value,
                                   const QString& move_unit)
{
    // The comparisons are written as negations so that NaN is turned away along with zero and
    // negative numbers.
    if (!spot || !(*spot > 0.0) || !(move_value > 0.0)) {
        return std::nullopt;
    }
    const std::optional<double> pct = move_pct(move_value, move_unit, spot);
    if (!pct) {
        return std::nullopt;
    }
    const double fraction = *pct / 100.0;
    return is_bearish(direction) ? *spot * (1.0 - fraction) : *spot * (1.0 + fraction);
}

// Value per share at expiration, without any time value: at a price of 108 a 100 call is worth 8
// and a 100 put nothing. The right must already be trimmed and in upper case; any other text is
// worth 0.
double target_value(const QString& right, double strike, double price)
{
    if (right == QLatin1String("CALL")) {
        return std::max(0.0, price - strike);
    }
    if (right == QLatin1String("PUT")) {
        return std::max(0.0, strike - price);
    }
    return 0.0;
}

QString better_performing_lane(const DualPathScenarioRecord& scenario)
{
    const std::optional<double> stock = finite_or_none(scenario.stock_lane.current_pnl);
    const std::optional<double> option = finite_or_none(scenario.option_lane.current_pnl);
    if (!stock && !option) {
        return QStringLiteral("No live marks yet.");
    }
    if (!stock) {
        return QStringLiteral("Options lane has the only live mark.");
    }
    if (!option) {
        return QStringLiteral("Stock lane has the only live mark.");
    }
    // Gaps under one cent count as a tie, since they would otherwise be announced as a lead of
    // about $0.00.
    if (std::fabs(*stock - *option) < 0.01) {
        return QStringLiteral("Stock and options lanes are effectively tied.");
    }
    if (*stock > *option) {
        return QStringLiteral("Stock lane is ahead by $%1.")
            .arg(QString::fromStdString(base::format_thousands(*stock - *option, 2)));
    }
    return QStringLiteral("Options lane is ahead by $%1.")
        .arg(QString::fromStdString(base::format_thousands(*option - *stock, 2)));
}

// A short position has no upper limit on its loss, so its side is tested first and neither budget
// nor entry is needed. Otherwise a positive budget wins over price times shares; without one, 20
// shares at 50 risk 1000.
std::optional<double> stock_lane_max_risk(const DualPathStockLaneRecord& lane)
{
    if (normalized_text(lane.position_side) == QLatin1String("short")) {
        return INF;
    }
    if (lane.budget > 0.0) {
        return lane.budget;
    }
    if (!lane.entry_price || !lane.share_quantity) {
        return std::nullopt;
    }
    return std::fabs(*lane.entry_price * *lane.share_quantity);
}

// The reverse of the risk: a long position has unlimited profit, while a short one earns at most
// its entry value, because the price cannot fall below zero. Entry and quantity are checked first,
// so a long lane lacking either is unknown, not unlimited.
std::optional<double> stock_lane_max_profit(const DualPathStockLaneRecord& lane)
{
    if (!lane.entry_price || !lane.share_quantity) {
        return std::nullopt;
    }
    if (normalized_text(lane.position_side) != QLatin1String("short")) {
        return INF;
    }
    return std::max(0.0, *lane.entry_price * *lane.share_quantity);
}

// Entry prices are tried before the live snapshot, so the target stays anchored to where the
// scenario began and does not drift with the market. The fraction scales the move, not the price:
// from 100 with a bullish move of 8 percent, a fraction of 0.5 gives 104.
std::optional<double> scenario_target_price(const DualPathScenarioRecord& scenario, double fraction)
{
    const double clamped = std::max(0.0, std::min(1.0, fraction));
    std::optional<double> spot = finite_or_none(scenario.stock_lane.entry_price);
    if (!spot) {
        spot = finite_or_none(scenario.spot_price);
    }
    if (!spot) {
        spot = safe_float(member(scenario.entry_snapshot, "spot_price"));
    }
    if (!spot) {
        spot = safe_float(member(scenario.live_snapshot, "spot_price"));
    }
    if (!spot) {
        return std::nullopt;
    }
    return target_price(scenario.direction, spot, scenario.move_value * clamped, scenario.move_unit);
}

std::optional<double> scenario_stock_thesis_pnl(const DualPathScenarioRecord& scenario, double fraction)
{
    const std::optional<double> target = scenario_target_price(scenario, fraction);
    const DualPathStockLaneRecord& lane = scenario.stock_lane;
    if (!target || !lane.entry_price || !lane.share_quantity) {
        return std::nullopt;
    }
    // A blank side counts as long, any other text than long as short. For 20 shares sold at 50
    // with a target of 45, (45 - 50) x 20 x -1 gives a gain of 100.
    const double sign =
        normalized_text(lane.position_side, QStringLiteral("long")) == QLatin1String("long") ? 1.0 : -1.0;
    return (*target - *lane.entry_price) * *lane.share_quantity * sign;
}

// Buying a 100 call at 4 and selling a 110 call at 1.50, one contract each, gives 400 + 150 = 550
// at a price of 108. One leg without an entry price makes the whole result unknown, as a sum over
// the remaining legs would describe a different position.
std::optional<double> option_lane_pnl_at_target(const DualPathOptionLaneRecord& lane, double price)
{
    if (lane.legs.empty()) {
        return std::nullopt;
    }
    double total = 0.0;
    for (const OptionLegRecord& leg : lane.legs) {
        if (!leg.entry_price) {
            return std::nullopt;
        }
        const double sign = normalized_text(leg.side) == QLatin1String("buy") ? 1.0 : -1.0;
        const double qty = leg_quantity(leg);
        const double value = target_value(leg.right.trimmed().toUpper(), leg.strike, price);
        // A bought leg pays its entry price and receives the final value; a sold leg does the
        // opposite. The factor 100 is the number of shares per contract.
        total += -sign * *leg.entry_price * qty * 100.0 + sign * value * qty * 100.0;
    }
    return total;
}

std::optional<double> scenario_option_thesis_pnl(const DualPathScenarioRecord& scenario, double fraction)
{
    const std::optional<double> target = scenario_target_price(scenario, fraction);
    if (!target) {
        return std::nullopt;
    }
    return option_lane_pnl_at_target(scenario.option_lane, *target);
}

// At expiration the P/L is a set of straight lines that bend only at strikes, so price zero, the
// strikes and the slope above the highest strike are enough to find both limits. The call spread
// bought at 100 for 4 and sold at 110 for 1.50 gives -250 at 0 and at 100, and 750 at 110.
ProfitBounds option_lane_profit_bounds(const DualPathOptionLaneRecord& lane)
{
    if (lane.legs.empty()) {
        return {};
    }
    std::set<double> strikes;
    for (const OptionLegRecord& leg : lane.legs) {
        strikes.insert(leg.strike);
    }
    std::vector<double> checkpoints{0.0};
    checkpoints.insert(checkpoints.end(), strikes.begin(), strikes.end());
    std::vector<double> samples;
    for (double point : checkpoints) {
        if (const std::optional<double> pnl = option_lane_pnl_at_target(lane, point)) {
            samples.push_back(*pnl);
        }
    }
    if (samples.empty()) {
        return {};
    }
    // Above the highest strike puts are worthless, so only calls count. One call bought and one
    // sold cancel to zero and leave both limits finite.
    double upside_slope = 0.0;
    for (const OptionLegRecord& leg : lane.legs) {
        if (leg.right.trimmed().toUpper() == QLatin1String("CALL")) {
            const double sign = normalized_text(leg.side) == QLatin1String("buy") ? 1.0 : -1.0;
            upside_slope += sign * leg_quantity(leg);
        }
    }
    ProfitBounds bounds;
    bounds.best = *std::max_element(samples.begin(), samples.end());
    bounds.worst = *std::min_element(samples.begin(), samples.end());
    // Only the side that runs on without end is replaced. A lone sold call keeps its premium as
    // the best result, while its worst becomes minus infinity.
    if (upside_slope > 0.0) {
        bounds.best = INF;
    } else if (upside_slope < 0.0) {
        bounds.worst = -INF;
    }
    return bounds;
}

std::optional<double> option_lane_max_profit(const DualPathOptionLaneRecord& lane)
{
    return option_lane_profit_bounds(lane).best;
}

// Missing values are skipped, so 100, none and 50 add up to 150, and the total is unknown only
// when no value is known. One unlimited entry makes the total unlimited, with plus infinity taking
// precedence over minus infinity.
std::optional<double> sum_totals(const std::vector<std::optional<double>>& values)
{
    std::vector<double> finite;
    bool positive_infinity = false;
    bool negative_infinity = false;
    for (const std::optional<double>& v : values) {
        if (!v || std::isnan(*v)) {
            continue;
        }
        positive_infinity = positive_infinity || *v == INF;
        negative_infinity = negative_infinity || *v == -INF;
        finite.push_back(*v);
    }
    // Infinities must leave before the compensated sum, whose correction step would subtract one
    // infinity from another and yield NaN.
    if (positive_infinity) {
        return INF;
    }
    if (negative_infinity) {
        return -INF;
    }
    if (finite.empty()) {
        return std::nullopt;
    }
    return base::neumaier_sum(finite);
}

DualPathTotals summarize_dual_path_scenarios(const std::vector<DualPathScenarioRecord>& scenarios)
{
    // Each scenario's values are its own, so a long list fills them in slices side by side; the
    // sums then run over each column in the list's order, as one pass would.
    constexpr double THESIS_FRACTIONS[] = {1.0, 0.75, 0.5, 0.25, 0.0};
    constexpr size_t THESIS_COUNT = std::size(THESIS_FRACTIONS);
    const size_t count = scenarios.size();
    // All columns get their full size before the slices start, because the workers write by index
    // and a vector growing meanwhile would move its storage under them.
    std::vector<std::optional<double>> stock_risk(count), stock_profit(count), option_risk(count), option_profit(count),
        stock_current(count), option_current(count);
    std::array<std::vector<std::optional<double>>, THESIS_COUNT> stock_thesis, option_thesis;
    for (size_t f = 0; f < THESIS_COUNT; ++f) {
        stock_thesis[f].resize(count);
        option_thesis[f].resize(count);
    }
    const size_t slices = base::list_slices(count, SCENARIOS_PER_SLICE, MAX_SLICES);
    base::run_each_in_slices(count, slices, [&](size_t i) {
        const DualPathScenarioRecord& s = scenarios[i];
        stock_risk[i] = stock_lane_max_risk(s.stock_lane);
        stock_profit[i] = stock_lane_max_profit(s.stock_lane);
        // A recorded max risk wins; the leg calculation only fills a gap. Risk is kept as a
        // positive amount, so a worst result of -250 becomes 250 and minus infinity becomes plus
        // infinity.
        std::optional<double> risk = finite_or_none(s.option_lane.max_risk);
        const ProfitBounds bounds = option_lane_profit_bounds(s.option_lane);
        if (!risk && bounds.worst) {
            risk = *bounds.worst == -INF ? INF : std::fabs(*bounds.worst);
        }
        option_risk[i] = risk;
        option_profit[i] = bounds.best;
        stock_current[i] = finite_or_none(s.stock_lane.current_pnl);
        option_current[i] = finite_or_none(s.option_lane.current_pnl);
        for (size_t f = 0; f < THESIS_COUNT; ++f) {
            stock_thesis[f][i] = scenario_stock_thesis_pnl(s, THESIS_FRACTIONS[f]);
            option_thesis[f][i] = scenario_option_thesis_pnl(s, THESIS_FRACTIONS[f]);
        }
    });
    // The stock total comes first and the option total second, as in the other pairs below. The
    // index refers to THESIS_FRACTIONS, so reordering that array means changing the thesis
    // assignments too.
    const auto thesis = [&](size_t f) { return LaneTotals{sum_totals(stock_thesis[f]), sum_totals(option_thesis[f])}; };
    DualPathTotals totals;
    totals.risk = {sum_totals(stock_risk), sum_totals(option_risk)};
    totals.profit = {sum_totals(stock_profit), sum_totals(option_profit)};
    totals.current_pl = {sum_totals(stock_current), sum_totals(option_current)};
    totals.thesis_100 = thesis(0);
    totals.thesis_75 = thesis(1);
    totals.thesis_50 = thesis(2);
    totals.thesis_25 = thesis(3);
    totals.thesis_0 = thesis(4);
    return totals;
}

}  // namespace kestrava::dual_path
