#pragma once
// Rich text for the company panel's "<Label>: <value>" lines: the label bold, the value
// HTML-escaped and, for the consensus, trend and spot lines, bold in a colour that tells its
// meaning. Colours are fixed and do not follow the theme. A blank line gives the empty text; a
// line without its expected label comes out escaped and unformatted. Pure functions.
#include <QString>

#include <optional>

namespace market {

inline constexpr const char* COLOR_STRONG_BUY = "#0a7a2f";
inline constexpr const char* COLOR_GAIN = "#1f9d55";     // buy, bullish, a rising spot
inline constexpr const char* COLOR_NEUTRAL = "#b7791f";  // hold, neutral
inline constexpr const char* COLOR_LOSS = "#c53030";     // sell, bearish, a falling spot
inline constexpr const char* COLOR_STRONG_SELL = "#822727";

QString format_label_html(const QString& text);
// The colour of a consensus label ("Strong Buy" .. "Strong Sell", any case, blanks round it).
std::optional<QString> consensus_color(const QString& label);
QString format_consensus_html(const QString& text);
QString format_trend_html(const QString& text);
QString format_spot_html(const QString& text);

}  // namespace market
