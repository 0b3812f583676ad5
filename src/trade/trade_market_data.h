#pragma once
// Price questions the journal puts to the quote service: an underlying's latest price and its
// close on a day, one option series' quote with a reason text when there is none, its mark,
// and side-aware fill estimates. Every call asks the quote client afresh, blocks the calling
// thread, caches nothing and logs nothing; any thread may call it.
#include "base/json.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>
#include <stdexcept>
#include <utility>
#include <variant>

namespace trade {

// A calendar day or expiration as callers hold it: text, a date, or a date-time.
using DateLike = std::variant<QString, QDate, QDateTime>;

struct OptionQuote {
    double bid = 0.0;  // 0.0 stands for no value; NaN passes through
    double ask = 0.0;
    double last = 0.0;
    Json to_json() const;  // {"bid", "ask", "last"} in that order
};

// Expiration as "YYYY-MM-DD" text; text passes unchanged. None for an invalid date.
std::optional<QString> to_expiration_str(const DateLike& expiration);
// Calendar day of a date, date-time (as stored, no zone change) or ISO text; none otherwise.
std::optional<QDate> to_day(const DateLike& value);

std::optional<double> get_underlying_last(const QString& symbol);
std::optional<double> get_underlying_close_on_date(const QString& symbol, const DateLike& as_of);

// The close that settles an expiration on `day`: the close of that day's session, or, when the
// day had no session, the close of the last session before it. A day without a session is proved
// by the daily history: no bar for the day while a later session's bar exists, or the day is a
// Saturday or Sunday (no exchange session ever). `session` is the day whose close it is.
struct SessionClose {
    double close = 0.0;
    QDate session;
};
std::optional<SessionClose> get_settlement_close(const QString& symbol, const QDate& day);

// The latest price together with the moment it belongs to (the quote's regular market time, or
// the time of the last bar of a one-day history). None when either is unknown.
struct TimedPrice {
    double price = 0.0;
    QDateTime time;
};
std::optional<TimedPrice> get_underlying_last_with_time(const QString& symbol);

// `strike` is a number or numeric text; `right` "PUT" selects puts, anything else calls. A failed
// answer of the quote service is no quote, with its reason.
std::pair<std::optional<OptionQuote>, std::optional<QString>>
get_option_quote_with_reason(const QString& underlying_symbol, const DateLike& expiration, const Json& strike,
                             const QString& right);
std::optional<OptionQuote> get_option_quote(const QString& underlying_symbol, const DateLike& expiration,
                                            const Json& strike, const QString& right);
std::pair<std::optional<double>, std::optional<QString>> get_option_mark_with_reason(const QString& underlying_symbol,
                                                                                     const DateLike& expiration,
                                                                                     const Json& strike,
                                                                                     const QString& right);
std::optional<double> get_option_mark(const QString& underlying_symbol, const DateLike& expiration, const Json& strike,
                                      const QString& right);
std::optional<double> get_option_natural_price(const QString& underlying_symbol, const DateLike& expiration,
                                               const Json& strike, const QString& right, const QString& side);
// `quote` is a map with "bid", "ask", "last" (or empty/null); `mid_improvement_pct` a number,
// numeric text or null. 0 gives the natural fill, 100 the mid. Throws std::invalid_argument
// when the quote is not empty and the percentage or a quote entry is no number.
std::optional<double> get_option_execution_price_from_quote(const Json& quote, const QString& side,
                                                            const Json& mid_improvement_pct = 0.0);
std::optional<double> get_option_execution_price(const QString& underlying_symbol, const DateLike& expiration,
                                                 const Json& strike, const QString& right, const QString& side,
                                                 const Json& mid_improvement_pct = 0.0);

}  // namespace trade
