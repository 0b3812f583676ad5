/*
 * Turns a stored trade's fields and JSON snapshots into display texts and plain numbers. Numbers
 * held in JSON pass through safe_float, so an unreadable one becomes an empty optional: the
 * formatters show it as MISSING_TEXT, the spot lookups go on to the next key, and the plan summary
 * drops its row. Size, expirations and strikes of an option trade all go through legs_in_view, so
 * the three texts describe the same legs. Status tests compare the normalized status, not the
 * stored spelling.
 */
#include "kestrava/journal/journal_display.h"

#include "base/text_format.h"
#include "base/values.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <set>

namespace kestrava::journal {

using trade::OptionLegRecord;
using trade::TradeRecord;

namespace {

QString qs(const std::string& text)
{
    return QString::fromStdString(text);
}

// Two decimals of |x| with thousands separators.
QString money_form(double value)
{
    // The sign is dropped here because the callers write it in front of the dollar sign: -1234.5
    // becomes "-$" followed by "1,234.50".
    return qs(base::format_thousands(std::fabs(value), 2));
}

const Json& member(const Json& mapping, const char* key)
{
    return base::json_member(mapping, key);
}

// The first key of `mapping` that reads as a number.
std::optional<double> first_number(const Json& mapping, std::initializer_list<const char*> keys)
{
    // The order of the keys is their priority. The optional is tested, not the number in it, so a
    // zero that was read ends the search like any other number.
    for (const char* key : keys) {
        if (const auto value = base::safe_float(member(mapping, key))) {
            return value;
        }
    }
    return std::nullopt;
}

QString percent_text(const Json& value, bool plus)
{
    const auto x = base::safe_float(value);
    if (!x) {
        return MISSING_TEXT;
    }
    QString digits = qs(base::format_fixed(*x, 2));
    // The sign is looked for in the finished digits rather than in the number, so a minus that
    // survives rounding never gets a plus in front of it. Zero gets a plus.
    if (plus && !digits.startsWith(QLatin1Char('-'))) {
        digits.prepend(QLatin1Char('+'));
    }
    return digits + QLatin1Char('%');
}

QString stored_text(const Json& value)
{
    // Null becomes an empty text, which lets callers test for a missing value with isEmpty().
    if (value.is_null()) {
        return QString();
    }
    return base::json_to_text(value);
}

}  // namespace

QString fmt_money(const std::optional<double>& value)
{
    if (!value) {
        return MISSING_TEXT;
    }
    // The sign is chosen before rounding, so -0.001 gives "-$0.00", while zero gives "$0.00".
    return (*value < 0 ? QStringLiteral("-$") : QStringLiteral("$")) + money_form(*value);
}

QString signed_money(const std::optional<double>& value)
{
    if (!value) {
        return MISSING_TEXT;
    }
    // Zero counts as a gain here and reads "+$0.00".
    return (*value >= 0 ? QStringLiteral("+$") : QStringLiteral("-$")) + money_form(*value);
}

QString fmt_price(const std::optional<double>& value)
{
    return value ? qs(base::format_fixed(*value, 2)) : MISSING_TEXT;
}

QString fmt_percent(const Json& value)
{
    return percent_text(value, true);
}

QString fmt_percent_plain(const Json& value)
{
    return percent_text(value, false);
}

QString general_number(double value)
{
    return qs(base::format_g(value, 6));
}

QString journal_title_case(const QString& text)
{
    QString out;
    out.reserve(text.size());
    bool after_letter = false;
    // Digits, spaces and punctuation all end a word, so "IRON condor" becomes "Iron Condor" and
    // "x-ray" becomes "X-Ray".
    for (const QChar c : text) {
        if (c.isLetter()) {
            out += after_letter ? c.toLower() : c.toUpper();
            after_letter = true;
        } else {
            out += c;
            after_letter = false;
        }
    }
    return out;
}

QString status_label(const QString& status)
{
    const QString s = trade::normalize_status(status);
    if (s == QLatin1String(trade::ACTIVE_STATUS)) {
        return QStringLiteral("Active");
    }
    if (s == QLatin1String(trade::WATCHLIST_STATUS)) {
        return QStringLiteral("Watchlist");
    }
    if (s == QLatin1String(trade::CLOSED_STATUS)) {
        return QStringLiteral("Closed");
    }
    // A status without a fixed label is shown from its own name: a normalized "rolled_over" would
    // read "Rolled Over".
    QString spaced = s;
    spaced.replace(QLatin1Char('_'), QLatin1Char(' '));
    return journal_title_case(spaced);
}

bool is_closed(const TradeRecord& trade)
{
    return trade::normalize_status(trade.status) == QLatin1String(trade::CLOSED_STATUS);
}

// The pointers refer to the legs inside `trade`, so they hold only while that trade lives and its
// leg list is unchanged; do not pass a temporary. A trade without legs gives an empty list.
std::vector<const OptionLegRecord*> legs_in_view(const TradeRecord& trade)
{
    std::vector<const OptionLegRecord*> open;
    std::vector<const OptionLegRecord*> all;
    for (const OptionLegRecord& leg : trade.option_legs) {
        all.push_back(&leg);
        if (leg.is_open()) {
            open.push_back(&leg);
        }
    }
    return open.empty() ? all : open;
}

QString trade_size_text(const TradeRecord& trade)
{
    if (trade.is_stock()) {
        if (!trade.stock_quantity || std::isnan(*trade.stock_quantity)) {
            return MISSING_TEXT;
        }
        QString side = trade.stock_position_side.isEmpty() ? QStringLiteral("long") : trade.stock_position_side;
        QString text = general_number(std::fabs(*trade.stock_quantity)) + QStringLiteral(" sh");
        // The quantity is shown without its sign, so this suffix is the only mark of a short
        // position. An empty side counts as long.
        if (side.toLower() == QLatin1String("short")) {
            text += QStringLiteral(" short");
        }
        return text;
    }
    if (trade.is_option()) {
        long long total = 0;
        for (const OptionLegRecord* leg : legs_in_view(trade)) {
            // A negative count adds nothing instead of cancelling another leg, and the sum is
            // wider than int so that many large legs cannot overflow it. Two legs of 3 contracts
            // read "6 contracts".
            total += std::max(0, leg->contracts);
        }
        if (total <= 0) {
            return MISSING_TEXT;
        }
        return general_number(static_cast<double>(total)) +
               (total == 1 ? QStringLiteral(" contract") : QStringLiteral(" contracts"));
    }
    return MISSING_TEXT;
}

QString trade_expiration_text(const TradeRecord& trade)
{
    if (!trade.is_option() || trade.option_legs.empty()) {
        return MISSING_TEXT;
    }
    // The set drops repeated dates and sorts them as text, which is date order only when they are
    // written year first.
    std::set<QString> seen;
    for (const OptionLegRecord* leg : legs_in_view(trade)) {
        const QString text = leg->expiration.trimmed();
        if (!text.isEmpty()) {
            seen.insert(text);
        }
    }
    if (seen.empty()) {
        return MISSING_TEXT;
    }
    return QStringList(seen.begin(), seen.end()).join(QStringLiteral(", "));
}

QString trade_strikes_text(const TradeRecord& trade)
{
    if (!trade.is_option() || trade.option_legs.empty()) {
        return MISSING_TEXT;
    }
    auto legs = legs_in_view(trade);
    // Sorting is by number, since as text "100.00" would come before "95.00". Only the pointers
    // move; the trade's own leg order stays.
    std::stable_sort(legs.begin(), legs.end(),
                     [](const OptionLegRecord* a, const OptionLegRecord* b) { return a->strike < b->strike; });
    QStringList parts;
    for (const OptionLegRecord* leg : legs) {
        const QString text = qs(base::format_fixed(leg->strike, 2));
        // Duplicates are judged by the shown text, so strikes that round to the same two decimals
        // appear once: 100, 95 and 100 give "95.00 / 100.00".
        if (!parts.contains(text)) {
            parts << text;
        }
    }
    return parts.isEmpty() ? MISSING_TEXT : parts.join(QStringLiteral(" / "));
}

// Does not check the trade's kind; current_spot uses it for options as well.
std::optional<double> stock_live_spot(const TradeRecord& trade)
{
    return first_number(trade.live_snapshot, {"spot_price", "last_price", "regular_market_price"});
}

// A live price wins; without one, the price stored at entry stands in, so a result here does not
// prove that live data exists.
std::optional<double> current_spot(const TradeRecord& trade)
{
    if (const auto live = stock_live_spot(trade)) {
        return live;
    }
    return first_number(trade.entry_snapshot, {"spot_price", "last_close", "previous_close"});
}

std::optional<double> entry_spot(const TradeRecord& trade)
{
    if (const auto spot = first_number(trade.entry_snapshot, {"spot_price", "last_close", "previous_close"})) {
        return spot;
    }
    // The snapshot's market price comes first, and a stock's own entry price is used only when the
    // snapshot has none. An option trade has no such fallback.
    if (trade.is_stock() && trade.stock_entry_price && !std::isnan(*trade.stock_entry_price)) {
        return trade.stock_entry_price;
    }
    return std::nullopt;
}

std::optional<double> close_spot(const TradeRecord& trade)
{
    // close_spot_price comes first so that a price recorded for the close wins over the ordinary
    // live prices. This lookup does not ask whether the trade is closed; only the exit price below
    // does.
    if (const auto spot = first_number(trade.live_snapshot,
                                       {"close_spot_price", "spot_price", "last_price", "regular_market_price"})) {
        return spot;
    }
    if (trade.is_stock() && is_closed(trade) && trade.stock_exit_price && !std::isnan(*trade.stock_exit_price)) {
        return trade.stock_exit_price;
    }
    return std::nullopt;
}

std::vector<std::pair<QString, QString>> trade_plan_builder_summary(const TradeRecord& trade)
{
    const Json& payload = trade.thesis_payload;
    std::vector<std::pair<QString, QString>> rows;
    QString title;
    for (const char* key : {"trade_plan_group_label", "portfolio_trade_plan_title", "portfolio_trade_plan_template"}) {
        const Json& value = member(payload, key);
        // The first key with a non-empty value settles the title, and later keys are not looked
        // at.
        if (!base::is_empty_value(value)) {
            title = stored_text(value).trimmed();
            break;
        }
    }
    if (!title.isEmpty()) {
        rows.emplace_back(QStringLiteral("Trade Plan"), title);
    }
    const QString mode = stored_text(member(payload, "portfolio_trade_plan_objective_mode")).trimmed().toLower();
    // The mode is trimmed and lower-cased first, so " Profit_Target " matches too. It picks the
    // labels of both the objective row and the ticker budget row.
    const bool profit = mode == QLatin1String("profit_target");
    if (const auto v = base::safe_float(member(payload, "portfolio_trade_plan_max_risk"))) {
        rows.emplace_back(QStringLiteral("Plan Max Risk"), fmt_money(v));
    }
    if (const auto v = base::safe_float(member(payload, "portfolio_trade_plan_objective_value"));
        v && !mode.isEmpty()) {
        rows.emplace_back(profit ? QStringLiteral("Plan Profit Target") : QStringLiteral("Plan Objective"),
                          fmt_money(v));
    }
    if (const auto v = base::safe_float(member(payload, "portfolio_ticker_allocation_pct"))) {
        // The value is already in percent points and is not scaled: 25 reads "25.00%".
        rows.emplace_back(QStringLiteral("Ticker Allocation"), fmt_percent_plain(Json(*v)));
    }
    if (const auto v = base::safe_float(member(payload, "portfolio_ticker_target_budget"))) {
        rows.emplace_back(profit ? QStringLiteral("Ticker Profit Target") : QStringLiteral("Ticker Max Risk Target"),
                          fmt_money(v));
    }
    if (const auto v = base::safe_float(member(payload, "portfolio_trade_max_risk"))) {
        rows.emplace_back(QStringLiteral("Trade Max Risk"), fmt_money(v));
    }
    return rows;
}

double stock_signed_quantity(const TradeRecord& trade, bool treat_closed_as_flat)
{
    if (treat_closed_as_flat && is_closed(trade)) {
        return 0.0;
    }
    const double q = trade.stock_quantity.value_or(0.0);
    const QString side = trade.stock_position_side.isEmpty() ? QStringLiteral("long") : trade.stock_position_side;
    // Only "long", in any letter case, or an empty side keeps the sign of the quantity; any other
    // side reverses it. A missing quantity counts as zero.
    return side.toLower() == QLatin1String("long") ? q : -q;
}

QString stock_position_text(double signed_qty)
{
    // The tolerance lets the tiny remainder of fractional share sums read as flat: 0.1 + 0.2 - 0.3
    // leaves about 5.6e-17 in floating point, not zero.
    if (std::fabs(signed_qty) <= 1e-06) {
        return QStringLiteral("Flat");
    }
    return (signed_qty > 0 ? QStringLiteral("Long ") : QStringLiteral("Short ")) +
           general_number(std::fabs(signed_qty)) + QStringLiteral(" sh");
}

}  // namespace kestrava::journal
