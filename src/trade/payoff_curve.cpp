/*
 * Works out what a snapshot's legs are worth at expiration over a range of underlying prices. The
 * curve function splits the legs into options and stock, nets what they cost or brought in at
 * entry into one cash flow, and adds that constant to the legs' value at each price.
 * infer_breakevens takes the resulting prices and P/L and looks for sign changes between
 * neighbours. The last two functions stand apart from the curve: one lists option legs in plain
 * form, the other words such a leg as a line of text.
 */
#include "trade/payoff_curve.h"

#include "base/values.h"
#include "trade/option_trade_model.h"

#include <algorithm>
#include <cmath>

namespace trade {

namespace {

// One option leg's figures. qty already includes the contracts count, so later sums must not
// multiply by it again.
struct OptionTerms {
    double qty = 0.0;
    double premium = 0.0;
    bool bought = false;
};

OptionTerms option_terms(const SnapshotLeg& leg, std::int64_t contracts)
{
    OptionTerms t;
    t.qty = static_cast<double>(snapshot_whole(leg.read("qty", 0, 0), "option qty") * contracts);
    t.premium = snapshot_real(leg.read("mid", 0.0, 0.0), "option mid");
    t.bought = snapshot_upper(leg.read("side", "", "")) == QLatin1String("BUY");
    return t;
}

struct StockPosition {
    std::int64_t shares = 0;
    std::optional<double> entry;
};

// Stock legs, when there are any, take precedence over the payload's stock_shares. Legs of 100 and
// -50 with 2 contracts give 200 shares, as a negative quantity counts as 0. The entry price is the
// first leg's mid; if that isn't above 0, the payload keys are tried in order, and when none is
// above 0 the reading of the last one stays.
StockPosition stock_position(const Json& payload, const std::vector<const SnapshotLeg*>& stock_legs,
                             std::int64_t contracts)
{
    StockPosition s;
    if (!stock_legs.empty()) {
        std::int64_t shares = 0;
        for (const SnapshotLeg* leg : stock_legs) {
            shares += std::max<std::int64_t>(0, snapshot_whole(leg->read("qty", 0, 0), "stock qty"));
        }
        s.shares = shares * contracts;
        s.entry = base::safe_float(stock_legs.front()->read("mid", nullptr));
        for (const char* key : {"stock_entry_price", "underlying_price_at_open", "spot"}) {
            if (s.entry && *s.entry > 0) {
                break;
            }
            s.entry = base::safe_float(payload_value(payload, key));
        }
        return s;
    }
    const Json& stated = payload_value(payload, "stock_shares");
    // A negative count is kept here; the curve's shares > 0 tests then leave the stock's cost and
    // value out.
    s.shares = (base::is_empty_value(stated) ? 0 : snapshot_whole(stated, "stock_shares")) * contracts;
    // Here a price of 0 or below stays; only an unreadable one falls through.
    for (const char* key : {"stock_entry_price", "underlying_price_at_open", "spot"}) {
        s.entry = base::safe_float(payload_value(payload, key));
        if (s.entry) {
            break;
        }
    }
    return s;
}

}  // namespace

PayoffCurve compute_payload_payoff_curve(const Json& payload, const std::vector<SnapshotLeg>& legs,
                                         const Json& contracts_value, int points)
{
    std::vector<const SnapshotLeg*> option_legs;
    std::vector<const SnapshotLeg*> stock_legs;
    for (const SnapshotLeg& leg : legs) {
        if (leg.is_option_leg()) {
            option_legs.push_back(&leg);
        } else if (leg.is_stock_leg()) {
            stock_legs.push_back(&leg);
        }
    }
    if (option_legs.empty()) {
        return {};
    }
    // An empty, zero or negative count becomes 1, so the legs are scaled by at least one contract.
    const std::int64_t contracts = std::max<std::int64_t>(
        1, base::is_empty_value(contracts_value) ? 1 : snapshot_whole(contracts_value, "contracts"));
    const StockPosition stock = stock_position(payload, stock_legs, contracts);

    std::vector<OptionTerms> terms;
    double opt_entry = 0.0;
    for (const SnapshotLeg* leg : option_legs) {
        terms.push_back(option_terms(*leg, contracts));
        const OptionTerms& t = terms.back();
        // Cash flow at entry: one bought contract at 2.5 adds -250, one sold adds +250.
        const double sign = t.bought ? -1.0 : 1.0;
        opt_entry += sign * t.qty * t.premium * CONTRACT_MULTIPLIER;
    }
    double stock_entry_cf = 0.0;
    if (stock.shares > 0 && stock.entry) {
        // Subtracting from 0.0 keeps a zero cost at 0.0, where plain negation would give -0.0.
        stock_entry_cf = 0.0 - (static_cast<double>(stock.shares) * *stock.entry);
    }
    const double entry_cf = opt_entry + stock_entry_cf;

    std::vector<double> strikes;
    for (const SnapshotLeg* leg : option_legs) {
        if (base::safe_float(leg->read("strike", nullptr))) {
            strikes.push_back(snapshot_real(leg->read("strike", 0.0, 0.0), "strike"));
        }
    }
    if (strikes.empty()) {
        return {};
    }
    double center = 0.0;
    if (stock.entry && *stock.entry > 0) {
        center = *stock.entry;
    } else {
        double sum = 0.0;
        for (double k : strikes) {
            sum += k;
        }
        center = sum / static_cast<double>(strikes.size());
    }
    // A centre of 100 gives the range 60 to 140. A centre of zero or below makes low fail the next
    // test, so no curve is drawn.
    const double low = center * 0.6;
    const double high = center * 1.4;
    if (low <= 0 || high <= low) {
        return {};
    }
    // One grid price has no spacing: the step would divide by zero.
    if (points == 1) {
        return {};
    }

    std::vector<double> candidates;
    for (int i = 0; i < points; ++i) {
        // Dividing by points - 1 puts the first price at low and the last at high: 5 points from
        // 60 to 140 are 60, 80, 100, 120 and 140.
        candidates.push_back(low + ((high - low) * i) / (points - 1));
    }
    candidates.push_back(center);
    // The payoff bends at the strikes, so they become grid prices themselves; a line between two
    // evenly spaced neighbours would cut the corner.
    candidates.insert(candidates.end(), strikes.begin(), strikes.end());
    PayoffCurve curve;
    for (double x : candidates) {
        if (low <= x && x <= high) {
            curve.xs.push_back(base::round_half_even(x, 6));
        }
    }
    // std::unique removes only adjacent equals, so the sort must come first. The rounding above
    // lets a strike that all but coincides with a grid price merge with it.
    std::sort(curve.xs.begin(), curve.xs.end());
    curve.xs.erase(std::unique(curve.xs.begin(), curve.xs.end()), curve.xs.end());

    // Both lists follow the order of option_legs, as terms does, so index i is the same leg in all
    // three. The strikes list can't be used for this: it skips legs without a readable strike,
    // which would shift the indices.
    std::vector<double> leg_strikes;
    std::vector<bool> leg_is_call;
    for (const SnapshotLeg* leg : option_legs) {
        leg_strikes.push_back(snapshot_real(leg->read("strike", 0.0, 0.0), "strike"));
        leg_is_call.push_back(snapshot_upper(leg->read("right", "", "")) == QLatin1String("CALL"));
    }
    for (double s : curve.xs) {
        const double stock_value = stock.shares > 0 ? static_cast<double>(stock.shares) * s : 0.0;
        double opt_intrinsic = 0.0;
        for (std::size_t i = 0; i < terms.size(); ++i) {
            const double k = leg_strikes[i];
            const double intrinsic = leg_is_call[i] ? std::max(0.0, s - k) : std::max(0.0, k - s);
            // The reverse of the sign at entry: a bought leg paid then and gains now. One bought
            // 100 call at 2.5 is worth 10 x 100 at a price of 110, and with the entry flow of -250
            // the P/L is 750.
            const double sign = terms[i].bought ? 1.0 : -1.0;
            opt_intrinsic += sign * terms[i].qty * intrinsic * CONTRACT_MULTIPLIER;
        }
        curve.ys.push_back((stock_value + opt_intrinsic) + entry_cf);
    }
    return curve;
}

std::vector<double> infer_breakevens(const std::vector<double>& xs, const std::vector<double>& ys, int max_points)
{
    if (xs.empty() || ys.empty() || xs.size() != ys.size()) {
        return {};
    }
    std::vector<double> found;
    for (std::size_t i = 1; i < xs.size(); ++i) {
        const double x0 = xs[i - 1];
        const double x1 = xs[i];
        const double y0 = ys[i - 1];
        const double y1 = ys[i];
        if (y0 == 0.0) {
            found.push_back(x0);
        } else if (y0 * y1 > 0) {
            continue;
        } else if (x1 == x0) {
            found.push_back(x0);
        } else if (y1 - y0 != 0.0) {
            // From (100, -200) to (110, 300) this gives 100 + 200 x 10 / 500 = 104. If only y1 is
            // zero it gives x1, so a zero at the last price is found too; elsewhere the next pair
            // finds x1 again and the merge below drops the repeat.
            found.push_back(x0 + ((0.0 - y0) * (x1 - x0)) / (y1 - y0));
        }
    }
    std::vector<double> unique;
    for (double value : found) {
        // Each value is compared with those already kept, so the first one found wins: after 104,
        // 104.03 is dropped and 104.06 stays.
        const bool near = std::any_of(unique.begin(), unique.end(),
                                      [value](double existing) { return std::fabs(value - existing) < 0.05; });
        if (!near) {
            unique.push_back(base::round_half_even(value, 2));
        }
    }
    const auto n = static_cast<std::ptrdiff_t>(unique.size());
    // With 3 values, a limit of -1 keeps 2 and a limit of -5 keeps none. The result never exceeds
    // n, so the resize can only shorten the list.
    const std::ptrdiff_t keep =
        max_points >= 0 ? std::min<std::ptrdiff_t>(max_points, n) : std::max<std::ptrdiff_t>(0, n + max_points);
    unique.resize(static_cast<std::size_t>(keep));
    return unique;
}

std::vector<SnapshotOptionLeg> option_leg_dicts_from_payload_legs(const std::vector<SnapshotLeg>& legs)
{
    std::vector<SnapshotOptionLeg> out;
    for (const SnapshotLeg& leg : legs) {
        if (!leg.is_option_leg()) {
            continue;
        }
        // An unreadable strike or price becomes no value, while an unreadable quantity throws and
        // ends the whole listing.
        out.push_back({snapshot_upper(leg.read("side", "", "")), snapshot_upper(leg.read("right", "", "")),
                       base::safe_float(leg.read("strike", nullptr)), leg.read("expiration", nullptr),
                       snapshot_whole(leg.read("qty", 0, 0), "option qty"),
                       base::safe_float(leg.read("mid", nullptr))});
    }
    return out;
}

QString fmt_leg_summary(const std::optional<SnapshotOptionLeg>& leg)
{
    if (!leg) {
        return QStringLiteral("—");
    }
    // Zero and negative quantities are shown as 1, and a 1 isn't printed, so a SELL PUT leg with
    // qty 0 reads as "SELL PUT" without a number.
    const std::int64_t qty = std::max<std::int64_t>(1, leg->qty == 0 ? 1 : leg->qty);
    QString prefix = leg->side + QLatin1Char(' ');
    if (qty != 1) {
        prefix += QString::number(qty) + QLatin1Char(' ');
    }
    prefix += leg->right;
    const QString expiration = snapshot_date(leg->expiration);
    if (!leg->strike) {
        return prefix + QStringLiteral(" exp ") + expiration;
    }
    return prefix + QLatin1Char(' ') + general_number(*leg->strike) + QStringLiteral(" exp ") + expiration;
}

}  // namespace trade
