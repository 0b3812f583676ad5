/*
 * Answers price questions from the quote client's fast quotes, daily history and option chains.
 * Option prices build on one another: the chain lookup yields a quote or a reason, and the mark,
 * the natural price and the execution price are each derived from that quote. Within a quote 0.0
 * means no value, so the price pickers accept positive numbers only. Missing data comes back as an
 * empty optional, while unreadable numbers in a caller's quote or percentage throw.
 */
#include "trade/trade_market_data.h"

#include "base/iso_datetime.h"
#include "base/text_format.h"
#include "base/values.h"
#include "quote/quote_client.h"

#include <algorithm>
#include <cmath>

namespace trade {
namespace {

QString normalised_right(const QString& right)
{
    return right.trimmed().toUpper() == QLatin1String("PUT") ? QStringLiteral("PUT") : QStringLiteral("CALL");
}

QString normalised_side(const QString& side)
{
    return side.trimmed().toUpper();
}

// A blank symbol is looked up as "UNKNOWN", so the option lookups never send the client an empty
// one.
std::string normalised_symbol(const QString& symbol)
{
    const QString s = symbol.trimmed().toUpper();
    return s.isEmpty() ? std::string("UNKNOWN") : s.toStdString();
}

// A chain cell or quote entry: absent, zero or empty text reads 0.0; NaN stays NaN; text that is
// no number is an error.
double read_number(const Json& v)
{
    if (v.is_null()) {
        return 0.0;
    }
    if (v.is_boolean()) {
        return v.get<bool>() ? 1.0 : 0.0;
    }
    if (v.is_number()) {
        return v.get<double>();
    }
    if (v.is_string()) {
        const std::string text = v.get<std::string>();
        if (text.empty()) {
            return 0.0;
        }
        if (const auto parsed = base::parse_float_text(text)) {
            return *parsed;
        }
        throw std::invalid_argument("could not convert string to float: '" + text + "'");
    }
    // Only lists, objects and other non-scalar values get this far.
    throw std::invalid_argument("not a number: " + v.dump());
}

double cell(const std::optional<double>& v)
{
    return v ? *v : 0.0;
}

std::optional<double> first_positive(std::initializer_list<double> values)
{
    // The comparison is false for NaN as well as for zero, so both are passed over and the next
    // price in the list gets its chance.
    for (double v : values) {
        if (v > 0.0) {
            return v;
        }
    }
    return std::nullopt;
}

// Picks the price on the far side of the spread, then the last trade, then the near side. `side`
// must already be trimmed and upper case; anything but BUY or SELL has no natural price.
std::optional<double> natural_for(const QString& side, double bid, double ask, double last)
{
    if (side == QLatin1String("BUY")) {
        return first_positive({ask, last, bid});
    }
    if (side == QLatin1String("SELL")) {
        return first_positive({bid, last, ask});
    }
    return std::nullopt;
}

QString strike_text(const Json& strike)
{
    return base::json_to_text(strike);
}

}  // namespace

Json OptionQuote::to_json() const
{
    Json out = Json::object();
    out["bid"] = bid;
    out["ask"] = ask;
    out["last"] = last;
    return out;
}

std::optional<QString> to_expiration_str(const DateLike& expiration)
{
    // Text is not checked here, so only a date or date-time can come out as invalid.
    if (const auto* text = std::get_if<QString>(&expiration)) {
        return *text;
    }
    QDate day;
    if (const auto* dt = std::get_if<QDateTime>(&expiration)) {
        day = dt->date();
    } else {
        day = std::get<QDate>(expiration);
    }
    if (!day.isValid()) {
        return std::nullopt;
    }
    return base::iso_day_text(day);
}

std::optional<QDate> to_day(const DateLike& value)
{
    if (const auto* dt = std::get_if<QDateTime>(&value)) {
        return dt->isValid() ? std::optional<QDate>(dt->date()) : std::nullopt;
    }
    if (const auto* d = std::get_if<QDate>(&value)) {
        return d->isValid() ? std::optional<QDate>(*d) : std::nullopt;
    }
    const QString text = std::get<QString>(value).trimmed();
    if (text.isEmpty()) {
        return std::nullopt;
    }
    // The loose parser sees only text that the ISO parser has turned down.
    if (const auto iso = base::parse_iso_datetime(text)) {
        return iso->date;
    }
    return base::parse_ymd_loose(text);
}

std::optional<double> get_underlying_last(const QString& symbol)
{
    const auto client = quote::default_client();
    const auto fast = client->fast_quote(symbol.toStdString());
    // A failed fast quote ends the lookup. The history is asked only when the quote arrived
    // without a last price.
    if (!fast) {
        return std::nullopt;
    }
    if (fast->last_price) {
        return *fast->last_price;
    }
    const auto history = client->history(symbol.toStdString(), quote::HistoryRequest::by_period("1d"));
    if (!history || history->empty()) {
        return std::nullopt;
    }
    return history->bars.back().close;
}

std::optional<TimedPrice> get_underlying_last_with_time(const QString& symbol)
{
    const auto client = quote::default_client();
    const auto fast = client->fast_quote(symbol.toStdString());
    // Unlike get_underlying_last, a failed fast quote still goes on to the history. So does a
    // price whose market time is no number, because a price may only be returned with the time it
    // belongs to.
    if (fast && fast->last_price) {
        const Json when = fast->get("regularMarketTime");
        if (when.is_number()) {
            const auto secs = static_cast<qint64>(when.get<double>());
            return TimedPrice{*fast->last_price, QDateTime::fromSecsSinceEpoch(secs, Qt::UTC)};
        }
    }
    const auto history = client->history(symbol.toStdString(), quote::HistoryRequest::by_period("1d"));
    if (!history || history->empty()) {
        return std::nullopt;
    }
    return TimedPrice{history->bars.back().close, history->bars.back().time};
}

std::optional<double> get_underlying_close_on_date(const QString& symbol, const DateLike& as_of)
{
    const auto day = to_day(as_of);
    if (!day) {
        return std::nullopt;
    }
    const auto client = quote::default_client();
    const auto range =
        client->history(symbol.toStdString(), quote::HistoryRequest::by_range(*day, day->addDays(1), "1d"));
    // A failed request ends here, while an answer without bars goes on to the seven-day history
    // below.
    if (!range) {
        return std::nullopt;
    }
    if (!range->empty()) {
        return range->bars.back().close;
    }
    const auto week = client->history(symbol.toStdString(), quote::HistoryRequest::by_period("7d", "1d"));
    if (!week || week->empty()) {
        return std::nullopt;
    }
    // The seven-day history holds other days too, so only a bar dated exactly `day` may answer.
    // For a day outside that window the result is none.
    for (const quote::PriceBar& bar : week->bars) {
        if (bar.time.isValid() && bar.time.date() == *day) {
            return bar.close;
        }
    }
    return std::nullopt;
}

// Scans the bars once: a bar on the day wins at once, otherwise the nearest earlier close is
// remembered along with whether any later bar was seen. For a Friday holiday, Thursday's close is
// remembered, Monday's bar proves that Friday had no session, and Thursday's close is returned.
std::optional<SessionClose> get_settlement_close(const QString& symbol, const QDate& day)
{
    if (!day.isValid()) {
        return std::nullopt;
    }
    const auto client = quote::default_client();
    // Two weeks on either side cover the longest run of closed days (holidays next to a
    // weekend) and show whether a later session has traded.
    const auto history =
        client->history(symbol.toStdString(), quote::HistoryRequest::by_range(day.addDays(-14), day.addDays(15), "1d"));
    if (!history || history->empty()) {
        return std::nullopt;
    }
    std::optional<SessionClose> before;
    bool later_session = false;
    for (const quote::PriceBar& bar : history->bars) {
        // A bar without a valid time or a finite close takes no part, neither as a price nor as
        // proof of a later session.
        if (!bar.time.isValid() || !std::isfinite(bar.close)) {
            continue;
        }
        const QDate bar_day = bar.time.date();
        if (bar_day == day) {
            return SessionClose{bar.close, bar_day};
        }
        // Comparing with the remembered session means the bars need not be in date order; of two
        // bars for the same day the later one in the list is kept.
        if (bar_day < day && (!before || bar_day >= before->session)) {
            before = SessionClose{bar.close, bar_day};
        } else if (bar_day > day) {
            later_session = true;
        }
    }
    // Qt counts Monday as 1, so 6 and 7 are Saturday and Sunday. These need no later bar as proof.
    const bool weekend = day.dayOfWeek() >= 6;
    if (before && (later_session || weekend)) {
        return before;
    }
    // On a weekday with no later bar the session may simply not be in the history yet, so an
    // earlier close must not be passed off as the settlement.
    return std::nullopt;
}

// Exactly one half of the pair is set: a quote without a reason, or a reason without a quote. The
// checks run from expiration to chain to strike, and the first failure gives the reason.
std::pair<std::optional<OptionQuote>, std::optional<QString>>
get_option_quote_with_reason(const QString& underlying_symbol, const DateLike& expiration, const Json& strike,
                             const QString& right)
{
    using Reply = std::pair<std::optional<OptionQuote>, std::optional<QString>>;
    const auto exp = to_expiration_str(expiration);
    if (!exp) {
        return Reply{std::nullopt, QStringLiteral("invalid expiration")};
    }
    const QString right_norm = normalised_right(right);
    const std::string symbol = normalised_symbol(underlying_symbol);
    const auto client = quote::default_client();
    if (!client) {
        return Reply{std::nullopt, QStringLiteral("ticker lookup failed")};
    }

    // Stays empty both when the listing fails and when it names no dates. The check below is then
    // skipped and the chain request decides.
    std::vector<std::string> expirations;
    if (const auto listed = client->option_expirations(symbol)) {
        for (const std::string& d : listed->dates) {
            if (!QString::fromStdString(d).trimmed().isEmpty()) {
                expirations.push_back(d);
            }
        }
    }
    const std::string exp_text = exp->toStdString();
    // Matches the exact text, so an expiration passed as text has to be spelled as the service
    // lists it; surrounding blanks are enough to miss.
    if (!expirations.empty() && std::find(expirations.begin(), expirations.end(), exp_text) == expirations.end()) {
        return Reply{std::nullopt, QStringLiteral("expiration not found (%1)").arg(*exp)};
    }
    const auto chain = client->option_chain(symbol, exp_text);
    if (!chain) {
        return Reply{std::nullopt, expirations.empty() ? QStringLiteral("quote lookup failed (%1)").arg(*exp)
                                                       : QStringLiteral("option chain unavailable (%1)").arg(*exp)};
    }
    const std::vector<quote::OptionRow>& table = right_norm == QLatin1String("CALL") ? chain->calls : chain->puts;
    if (table.empty()) {
        return Reply{std::nullopt, QStringLiteral("%1 chain empty (%2)").arg(right_norm, *exp)};
    }

    // Read only after the chain is in hand, so when both are wrong, the expiration's reason is
    // reported and not the strike's.
    const std::optional<double> strike_value = base::json_to_float(strike);
    if (!strike_value) {
        return Reply{std::nullopt, QStringLiteral("invalid strike (%1)").arg(strike_text(strike))};
    }
    const double target = *strike_value;

    const quote::OptionRow* found = nullptr;
    for (const quote::OptionRow& row : table) {
        // The exact match runs over the whole table first, so a merely close row further up cannot
        // win over it. The second pass tolerates a difference below 0.000001, as left by
        // floating-point rounding.
        if (row.strike && *row.strike == target) {
            found = &row;
            break;
        }
    }
    if (!found) {
        for (const quote::OptionRow& row : table) {
            if (row.strike && std::fabs(*row.strike - target) < 1e-06) {
                found = &row;
                break;
            }
        }
    }
    if (!found) {
        return Reply{
            std::nullopt,
            QStringLiteral("strike not found (%1 %2)").arg(QString::fromStdString(base::format_g(target)), right_norm)};
    }
    // Absent cells become 0.0, so a row that was found always gives a quote, even one without a
    // usable price.
    return Reply{OptionQuote{cell(found->bid), cell(found->ask), cell(found->last_price)}, std::nullopt};
}

std::optional<OptionQuote> get_option_quote(const QString& underlying_symbol, const DateLike& expiration,
                                            const Json& strike, const QString& right)
{
    return get_option_quote_with_reason(underlying_symbol, expiration, strike, right).first;
}

std::pair<std::optional<double>, std::optional<QString>> get_option_mark_with_reason(const QString& underlying_symbol,
                                                                                     const DateLike& expiration,
                                                                                     const Json& strike,
                                                                                     const QString& right)
{
    const auto [q, reason] = get_option_quote_with_reason(underlying_symbol, expiration, strike, right);
    if (!q) {
        return {std::nullopt, reason};
    }
    // The midpoint needs both sides: 1.20 and 1.30 give 1.25. With bid 0, ask 0.05 and last 0 the
    // code below falls back to 0.05.
    if (q->bid > 0.0 && q->ask > 0.0) {
        return {(q->bid + q->ask) / 2.0, std::nullopt};
    }
    if (const auto v = first_positive({q->last, q->bid, q->ask})) {
        return {v, std::nullopt};
    }
    // Here a quote was found but holds no positive price, so the reason comes from this function
    // and not from the lookup.
    return {std::nullopt, QStringLiteral("quote empty")};
}

std::optional<double> get_option_mark(const QString& underlying_symbol, const DateLike& expiration, const Json& strike,
                                      const QString& right)
{
    return get_option_mark_with_reason(underlying_symbol, expiration, strike, right).first;
}

std::optional<double> get_option_natural_price(const QString& underlying_symbol, const DateLike& expiration,
                                               const Json& strike, const QString& right, const QString& side)
{
    const auto q = get_option_quote(underlying_symbol, expiration, strike, right);
    if (!q) {
        return std::nullopt;
    }
    return natural_for(normalised_side(side), q->bid, q->ask, q->last);
}

// Starts at the natural price and moves the given share of the way to the mid. With bid 1.00, ask
// 1.20 and 25 percent, the mid is 1.10, so a BUY goes from 1.20 to 1.175 and a SELL from 1.00 to
// 1.025.
std::optional<double> get_option_execution_price_from_quote(const Json& quote, const QString& side,
                                                            const Json& mid_improvement_pct)
{
    // Comes before any number is read, so an unreadable percentage does not throw when there is no
    // quote.
    if (base::is_empty_value(quote) || !quote.is_object()) {
        return std::nullopt;
    }
    const auto entry = [&quote](const char* key) { return quote.contains(key) ? read_number(quote[key]) : 0.0; };
    // All three entries and the percentage are read before the side is looked at, so a malformed
    // one throws even if the result would not have used it.
    const double bid = entry("bid");
    const double ask = entry("ask");
    const double last = entry("last");
    const QString side_norm = normalised_side(side);
    const double p = read_number(mid_improvement_pct);
    // Clamped and then scaled to 0..1: 150 becomes 1.0 and -5 becomes 0.0, so the fill never goes
    // beyond the mid or outside the natural price.
    const double pct = std::max(0.0, std::min(100.0, p)) / 100.0;
    const auto natural = natural_for(side_norm, bid, ask, last);
    if (!natural) {
        return std::nullopt;
    }
    // With one side missing there is no real mid to move towards, and the natural price may itself
    // be the last trade.
    if (pct <= 0.0 || bid <= 0.0 || ask <= 0.0) {
        return natural;
    }
    const double mid = (bid + ask) / 2.0;
    return *natural + (mid - *natural) * pct;
}

std::optional<double> get_option_execution_price(const QString& underlying_symbol, const DateLike& expiration,
                                                 const Json& strike, const QString& right, const QString& side,
                                                 const Json& mid_improvement_pct)
{
    const auto q = get_option_quote(underlying_symbol, expiration, strike, right);
    // A missing quote is handed on as an empty object, which ends as no price. The reason for it
    // is dropped on this path.
    return get_option_execution_price_from_quote(q ? q->to_json() : Json::object(), side, mid_improvement_pct);
}

}  // namespace trade
