/*
 * Turns a stored trade into what the journal shows of its entry: a JSON payload and leg list for
 * the snapshot picture, and a rich-text fragment. The three trade functions are independent of
 * each other and only read the record, so they can be called in any order; the payload takes its
 * strategy key from snapshot_strategy_key. Figures come from the stored entry snapshot and legs,
 * while the leg marks in the fragment come from option_marks. Absent values become a missing-value
 * text, null or a default, so an incomplete snapshot still gives a full result.
 */
#include "kestrava/journal/journal_snapshot.h"

#include "base/text_format.h"
#include "base/values.h"
#include "kestrava/journal/journal_display.h"
#include "kestrava/journal/journal_pl.h"
#include "strategies/strategy_catalogue.h"
#include "strategies/strategy_keys.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace kestrava::journal {

using trade::TradeRecord;

namespace {

const Json& member(const Json& mapping, const char* key)
{
    return base::json_member(mapping, key);
}

// Null becomes empty text here, so callers that need a visible placeholder must test for emptiness
// first.
QString plain(const Json& value)
{
    return value.is_null() ? QString() : base::json_to_text(value);
}

QString esc(const QString& text)
{
    return text.toHtmlEscaped();
}

// The flag's regime or score: the flattened key first, then the stored flag mapping.
QString flag_value(const Json& snapshot, const char* flat_key, const char* flag_key)
{
    const Json& flat = member(snapshot, flat_key);
    if (!base::is_empty_value(flat)) {
        return plain(flat);
    }
    const Json& flag = member(snapshot, "market_flag");
    // When the flag is not an object, nested merely refers to the flag itself and the test below
    // rejects it, so a flag stored as plain text counts as missing.
    const Json& nested = flag.is_object() ? member(flag, flag_key) : flag;
    if (flag.is_object() && !base::is_empty_value(nested)) {
        return plain(nested);
    }
    return MISSING_TEXT;
}

}  // namespace

QString display_text(const Json& value)
{
    if (value.is_null() || (value.is_string() && value.get<std::string>().empty())) {
        return MISSING_TEXT;
    }
    // Only floats take this route; integers and booleans fall through to plain at the end.
    if (value.is_number_float()) {
        return general_number(value.get<double>());
    }
    if (value.is_array()) {
        QStringList items;
        for (const Json& item : value) {
            items << plain(item);
        }
        // Null items keep their place as empty text, so ["a", null, "b"] gives "a, , b"; an empty
        // list joins to nothing and shows as missing.
        const QString joined = items.join(QStringLiteral(", "));
        return joined.isEmpty() ? MISSING_TEXT : joined;
    }
    return plain(value);
}

QString snapshot_strategy_key(const TradeRecord& trade)
{
    const QString name = trade.strategy_template.isEmpty() ? trade.strategy_label() : trade.strategy_template;
    const strategies::StrategyMatch match =
        strategies::find_strategy(name, strategies::StrategyNameForm::TemplateKeyForm);
    // A name the catalogue does not know still gets a key, derived from the name alone.
    if (!match) {
        return strategies::template_key_form(name);
    }
    // Such a template covers several strategies, so the first leg decides: side "Buy" with right
    // "Call" gives long_call, "sell" with "put" gives short_put. Without legs the template's own
    // snapshot key is used.
    if (match.entry_template->named_by_first_leg && !trade.option_legs.empty()) {
        const trade::OptionLegRecord& leg = trade.option_legs.front();
        const QString side =
            leg.side.toLower() == QLatin1String("buy") ? QStringLiteral("long") : QStringLiteral("short");
        const QString right =
            leg.right.toLower() == QLatin1String("call") ? QStringLiteral("call") : QStringLiteral("put");
        return side + QLatin1Char('_') + right;
    }
    return match.entry_template->snapshot_key;
}

Json snapshot_payload_for_trade(const TradeRecord& trade)
{
    const Json& snapshot = trade.entry_snapshot;
    std::optional<double> spot = base::safe_float(member(snapshot, "spot_price"));
    // The last close stands in only when no spot could be read; if neither can be, both price
    // members below are null.
    if (!spot) {
        spot = base::safe_float(member(snapshot, "last_close"));
    }
    Json payload = Json::object();
    payload["strategy_key"] = snapshot_strategy_key(trade).toStdString();
    payload["underlying_symbol"] = trade.symbol.toStdString();
    payload["underlying_price_at_open"] = base::json_or_null(spot);
    payload["spot"] = base::json_or_null(spot);
    return payload;
}

std::vector<trade::SnapshotLeg> snapshot_legs_for_trade(const TradeRecord& trade)
{
    std::vector<trade::SnapshotLeg> legs;
    legs.reserve(trade.option_legs.size());
    for (const trade::OptionLegRecord& leg : trade.option_legs) {
        const QString side = leg.side.isEmpty() ? QStringLiteral("BUY") : leg.side.toUpper();
        const QString right = leg.right.isEmpty() ? QStringLiteral("CALL") : leg.right.toUpper();
        // The entry price serves as the leg's mid; a missing or NaN price becomes 0.0, which keeps
        // NaN out of the JSON value.
        const double mid = (leg.entry_price && !std::isnan(*leg.entry_price)) ? *leg.entry_price : 0.0;
        // A stored count below one is raised to one: 0 or -2 contracts becomes 1, while 3 stays 3.
        legs.push_back(trade::SnapshotLeg::option(side, right, Json(leg.strike), Json(leg.expiration.toStdString()),
                                                  Json(std::max(1, leg.contracts)), Json(mid)));
    }
    return legs;
}

QString snapshot_html_for_trade(const TradeRecord& trade)
{
    const Json& s = trade.entry_snapshot;
    auto stored_or_missing = [&](const char* key) {
        const Json& v = member(s, key);
        return base::is_empty_value(v) ? MISSING_TEXT : plain(v);
    };
    QString regime =
        base::is_empty_value(member(s, "ma_regime")) ? QStringLiteral("mixed") : plain(member(s, "ma_regime"));
    // Underscores go before the title-casing below, so that each part of a stored key is cased as
    // a separate word.
    regime.replace(QLatin1Char('_'), QLatin1Char(' '));

    QStringList lines;
    // Escapes the value but not the label, so labels must stay literals and values must be passed
    // in unescaped, or they would be escaped twice.
    auto line = [&](const char* label, const QString& value) {
        lines << QStringLiteral("<b>%1</b> ").arg(QLatin1String(label)) + esc(value);
    };
    line("Snapshot As Of:", stored_or_missing("as_of"));
    line("Spot:", fmt_price(base::safe_float(member(s, "spot_price"))));
    line("Previous Close:", fmt_price(base::safe_float(member(s, "previous_close"))));
    line("Market Regime:", journal_title_case(regime));
    // Each half falls back separately, so a stored regime still shows when the score is missing.
    line("Market Flag:", flag_value(s, "market_flag_regime", "regime") + QStringLiteral(" / Composite ") +
                             flag_value(s, "market_flag_composite_score", "composite_score"));
    line("Today Move:", fmt_percent(member(s, "move_today_pct")));
    line("7D Move:", fmt_percent(member(s, "move_7d_pct")));
    line("MA20 Distance:", fmt_percent(member(s, "dist_ma20_pct")));
    line("MA50 Distance:", fmt_percent(member(s, "dist_ma50_pct")));
    line("MA200 Distance:", fmt_percent(member(s, "dist_ma200_pct")));
    line("Earnings:", stored_or_missing("earnings_text"));

    if (trade.is_option() && !trade.option_legs.empty()) {
        const Marks marks = journal::option_marks(trade);
        // The leading break adds to the one from the final join, leaving a blank line above the
        // legs.
        lines << QStringLiteral("<br><b>Legs</b>");
        for (size_t i = 0; i < static_cast<size_t>(trade.option_legs.size()); ++i) {
            const trade::OptionLegRecord& leg = trade.option_legs[i];
            // Marks are matched to legs by position; a leg beyond the end of the list has no mark.
            const std::optional<double> mark = i < marks.size() ? marks[i] : std::nullopt;
            // A zero entry price counts as not recorded and shows as missing. The exit differs:
            // any stored exit price, even 0.0 for a leg that expired worthless, marks the leg
            // closed.
            const bool has_entry = leg.entry_price && *leg.entry_price != 0.0 && !std::isnan(*leg.entry_price);
            const QString text =
                journal_title_case(leg.side) + QLatin1Char(' ') + QString::number(leg.contracts) + QLatin1Char(' ') +
                journal_title_case(leg.right) + QLatin1Char(' ') + general_number(leg.strike) +
                QStringLiteral(" exp ") + leg.expiration + QStringLiteral(" @ ") +
                (has_entry ? QString::fromStdString(base::float_repr(*leg.entry_price)) : MISSING_TEXT) +
                QStringLiteral(" | mark ") + fmt_price(mark) + QStringLiteral(" | exit ") + fmt_price(leg.exit_price) +
                QStringLiteral(" | ") + (leg.exit_price ? QStringLiteral("closed") : QStringLiteral("open"));
            // Escaped as a whole because side, right and expiration are stored text; the line
            // holds no markup of its own.
            lines << esc(text);
        }
    }
    return lines.join(QStringLiteral("<br>"));
}

}  // namespace kestrava::journal
