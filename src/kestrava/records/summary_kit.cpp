/*
 * Builds the trade summary's HTML from string pieces and reads the stored trade into the texts
 * those pieces show. Callers make section bodies with the grid, pill and value functions, wrap
 * them in summary_section, and pass the joined result to summary_page, which adds the style sheet
 * that defines the class names used throughout. Some functions return finished HTML and others
 * plain text that a grid escapes later, so a value must be escaped exactly once on its way to the
 * page. Stored JSON is read tolerantly: missing or unreadable members end as an em dash or are
 * left out. The functions keep no state between calls apart from fixed regular expressions.
 */
#include "kestrava/records/summary_kit.h"

#include "base/values.h"
#include "kestrava/journal/journal_display.h"
#include "kestrava/records/position_math.h"
#include "kestrava/records/record_texts.h"
#include "shared/app_style.h"
#include "trade/trade_pl.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace kestrava::records {

using trade::TradeRecord;

using base::json_member;
using base::safe_float;

namespace {

// Null becomes the empty text, so callers can test for a missing member with isEmpty.
QString text_of(const Json& value)
{
    return value.is_null() ? QString() : base::json_to_text(value);
}

QString status_label(const QString& status)
{
    return word_title(trade::normalize_status(status));
}

}  // namespace

// The body goes in as it stands and must already be escaped HTML. The style sheet is joined from
// separate pieces, and the placeholder numbers start again in each: %4 is the body's font rule in
// the first piece, the text colour in the second and the accent in the last. Adding a colour or a
// size means checking the argument order of that piece alone.
QString summary_page(const SummaryColours& c, double scale, const QString& body)
{
    // Gives a whole CSS declaration with its semicolon, so the placeholders for sizes stand alone
    // in the rules.
    const auto font = [scale](int px) { return QStringLiteral("font-size:%1px;").arg(shared::scaled_px(px, scale)); };
    const QString sheet =
        QStringLiteral("body { background:%1; color:%2; font-family:'Segoe UI',Arial,sans-serif; %4 }"
                       "h2 { margin:0 0 4px 0; %5 font-weight:750; color:%2; }"
                       "h3 { margin:0 0 8px 0; %6 color:%2; }"
                       "p { margin:4px 0; }"
                       "table { border-collapse:collapse; }"
                       "th { color:%3; %7 text-transform:uppercase; letter-spacing:.07em; font-weight:650; }"
                       "td { vertical-align:top; }")
            .arg(c.background, c.text, c.muted, font(13), font(18), font(14), font(11)) +
        QStringLiteral(
            ".section { background:%1; border:1px solid %2; border-radius:14px; padding:16px; margin:0 0 12px 0; }"
            ".subtitle { color:%3; %5 margin:0 0 12px 0; }"
            ".muted { color:%3; }"
            ".label { color:%3; %6 text-transform:uppercase; letter-spacing:.07em; }"
            ".value { color:%4; %7 font-weight:800; }"
            ".small { %5 }")
            .arg(c.card, c.border, c.muted, c.text, font(12), font(11), font(21)) +
        QStringLiteral(".good { color:%1; }.bad { color:%2; }.warn { color:%3; }").arg(c.good, c.bad, c.warn) +
        QStringLiteral(
            ".pill { background:%1; border:1px solid %2; border-radius:999px; color:%3; padding:4px 9px; "
            "white-space:nowrap; }"
            ".quote { border-left:4px solid %4; background:%1; border-radius:10px; padding:12px 14px; %6 "
            "line-height:1.45; }"
            ".timeline { border-left:2px solid %2; margin-left:9px; padding-left:14px; }"
            ".event { background:%1; border:1px solid %2; border-radius:12px; padding:12px; margin:0 0 10px 0; }"
            ".event-title { color:%3; font-weight:750; %6 }"
            ".event-meta { color:%5; %7 margin-bottom:6px; }")
            .arg(c.surface, c.border, c.text, c.accent, c.muted, font(14), font(12));
    // The body is joined by concatenation, not by arg, so a percent sign followed by a digit in a
    // record's text is not taken for a placeholder.
    return QStringLiteral("<html><head><style>") + sheet + QStringLiteral("</style></head><body>") + body +
           QStringLiteral("</body></html>");
}

// Title and subtitle are escaped here, the body is not: it is expected to be HTML from the grids
// or value functions.
QString summary_section(const QString& title, const QString& body, const QString& subtitle)
{
    QString out = QStringLiteral("<div class='section'><h2>") + escaped(title) + QStringLiteral("</h2>");
    if (!subtitle.isEmpty()) {
        out += QStringLiteral("<div class='subtitle'>") + escaped(subtitle) + QStringLiteral("</div>");
    }
    return out + body + QStringLiteral("</div>");
}

namespace {

// Longest word a metric tile holds at the summary's default width.
constexpr int FITTED_WORD_CHARS = 24;

// Returns unescaped text because kv_value has to measure and cut the words before escaping; both
// callers escape the result. An empty array gives an empty text, which they show as a dash, while
// a null inside an array keeps its place as an empty item between the commas.
QString plain_text(const Json& value)
{
    QString text;
    if (value.is_null()) {
        text.clear();
    } else if (value.is_number_float()) {
        text = general_number(value.get<double>());
    } else if (value.is_array()) {
        QStringList items;
        // Reals inside a list get the same short form as a single real, so [1.50, 2.0] reads "1.5,
        // 2".
        for (const auto& item : value) {
            items << (item.is_number_float() ? general_number(item.get<double>()) : text_of(item));
        }
        text = items.join(QStringLiteral(", "));
    } else {
        text = text_of(value);
    }
    return text;
}

}  // namespace

QString plain_value(const Json& value)
{
    const QString text = plain_text(value);
    return text.isEmpty() ? em_dash() : escaped(text);
}

// The limit applies to single words, since a long text of short words can wrap at its blanks. The
// cut, however, counts from the start of the whole text: "Call " followed by a 30-character word
// keeps "Call " and the first 19 characters of that word.
QString fitted_value(const QString& text)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList words = text.split(blanks, Qt::SkipEmptyParts);
    const bool too_long =
        std::any_of(words.begin(), words.end(), [](const QString& word) { return word.size() > FITTED_WORD_CHARS; });
    if (!too_long) {
        return escaped(text);
    }
    // The cut is made before escaping so that it cannot split an entity. The quotes must be
    // escaped too, as the full text sits inside a single-quoted attribute.
    return QStringLiteral("<span title='") + escaped(text) + QStringLiteral("'>") +
           escaped(text.left(FITTED_WORD_CHARS)) + QStringLiteral("\u2026</span>");
}

QString multiline_value(const QString& text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? em_dash() : escaped_lines(trimmed);
}

// Works on the text alone, with no time zone conversion: "2025-01-17T15:30:00.123Z" becomes
// "2025-01-17 15:30:00". A date without a time passes through unchanged.
QString dt_value(const QString& text)
{
    QString value = text.trimmed();
    if (value.isEmpty()) {
        return em_dash();
    }
    value.replace(QLatin1Char('T'), QLatin1Char(' '));
    value.remove(QLatin1Char('Z'));
    // Nineteen characters hold the date and the time to the second; a fraction or offset after
    // them is dropped.
    return escaped(value.left(19));
}

// Lays the cards out three to a row. Label, value and subtitle are expected as plain text and
// escaped here, so passing HTML would show its tags. The tone goes into the class attribute as it
// is and has to be one of the class names from summary_page.
QString metric_grid(const SummaryColours& c, const std::vector<MetricCard>& cards)
{
    const QString tile = QStringLiteral("background:%1; border:1px solid %2; border-radius:13px; padding:12px;")
                             .arg(c.surface, c.border);
    const QString empty_cell = QStringLiteral("<td width='33.3%' style='padding:5px;'></td>");
    QString out = QStringLiteral("<table width='100%' cellspacing='0' cellpadding='0'>");
    for (std::size_t start = 0; start < cards.size(); start += 3) {
        out += QStringLiteral("<tr>");
        for (std::size_t i = start; i < start + 3; ++i) {
            // Short last rows are filled up so that the columns keep their width: four cards give
            // a second row with one tile and two empty cells.
            if (i >= cards.size()) {
                out += empty_cell;
                continue;
            }
            const auto& card = cards[i];
            const QString tone = card.tone.isEmpty() ? QString() : QStringLiteral(" ") + card.tone;
            out += QStringLiteral("<td width='33.3%' style='padding:5px;'><div style='") + tile +
                   QStringLiteral("'><div class='label'>") + escaped(card.label) +
                   QStringLiteral("</div><div class='value") + tone + QStringLiteral("'>") +
                   (card.value.isEmpty() ? em_dash() : fitted_value(card.value)) +
                   QStringLiteral("</div><div class='muted small'>") + fitted_value(card.subtitle) +
                   QStringLiteral("</div></div></td>");
        }
        out += QStringLiteral("</tr>");
    }
    return out + QStringLiteral("</table>");
}

namespace {

// Counterpart of plain_value for grid cells, with long words cut so that they cannot widen the
// table.
QString kv_value(const Json& value)
{
    const QString text = plain_text(value);
    return text.isEmpty() ? em_dash() : fitted_value(text);
}

}  // namespace

// Lays the rows out in pairs, left to right. Values arrive as raw JSON and are turned into text
// and escaped by kv_value.
QString kv_grid(const SummaryColours& c, const std::vector<KvRow>& rows)
{
    const QString cell = QStringLiteral("padding:7px 10px; border-bottom:1px solid %1;").arg(c.border);
    const QString value_style = QStringLiteral("font-weight:700; color:%1;").arg(c.text);
    QString out = QStringLiteral("<table width='100%' cellspacing='0' cellpadding='0'>");
    for (std::size_t start = 0; start < rows.size(); start += 2) {
        out += QStringLiteral("<tr>");
        for (std::size_t i = start; i < start + 2; ++i) {
            // With an odd number of rows the filler cell keeps the cell style, so the bottom
            // border runs across the full width.
            if (i >= rows.size()) {
                out += QStringLiteral("<td width='50%' style='") + cell + QStringLiteral("'></td>");
                continue;
            }
            out += QStringLiteral("<td width='50%' style='") + cell + QStringLiteral("'><div class='label'>") +
                   escaped(rows[i].label) + QStringLiteral("</div><div style='") + value_style + QStringLiteral("'>") +
                   kv_value(rows[i].value) + QStringLiteral("</div></td>");
        }
        out += QStringLiteral("</tr>");
    }
    return out + QStringLiteral("</table>");
}

// Returns HTML, so the result must not be escaped again. Blank labels are dropped, and a muted
// dash stands in when none remain.
QString pills(const QStringList& labels)
{
    QStringList parts;
    for (const QString& label : labels) {
        const QString text = label.trimmed();
        if (!text.isEmpty()) {
            parts << QStringLiteral("<span class='pill'>") + escaped(text) + QStringLiteral("</span>");
        }
    }
    return parts.isEmpty() ? QStringLiteral("<span class='muted'>—</span>") : parts.join(QLatin1Char(' '));
}

// The names returned are the colour classes of the style sheet. Zero, a missing value and NaN, for
// which both comparisons fail, keep the normal text colour.
QString pnl_tone(std::optional<double> value)
{
    if (!value) {
        return QString();
    }
    if (*value > 0) {
        return QStringLiteral("good");
    }
    if (*value < 0) {
        return QStringLiteral("bad");
    }
    return QString();
}

QString score_text(const Json& value)
{
    const auto number = safe_float(value);
    // Infinity and NaN have to be turned away before the cast below, because converting them to an
    // integer is undefined. The score is not limited to 0 to 100.
    if (!number || !std::isfinite(*number)) {
        return em_dash();
    }
    return QString::number(static_cast<long long>(base::round_half_even(*number))) + QStringLiteral("/100");
}

// The two sources are alternatives and are not merged: a stored object with at least one member is
// used alone, even when it lacks a field that a flattened copy has.
Json saved_market_flag(const TradeRecord& trade)
{
    const Json& stored = json_member(trade.entry_snapshot, "market_flag");
    Json source = Json::object();
    if (stored.is_object() && !stored.empty()) {
        source = stored;
    } else {
        source["regime"] = json_member(trade.entry_snapshot, "market_flag_regime");
        source["composite_score"] = json_member(trade.entry_snapshot, "market_flag_composite_score");
        source["advisory"] = json_member(trade.entry_snapshot, "market_flag_advisory");
    }
    Json flag = Json::object();
    for (auto it = source.begin(); it != source.end(); ++it) {
        // Null and empty strings are dropped, while 0 and false are kept as real values. A
        // flattened member that was absent arrives as null and disappears here too.
        if (it->is_null() || (it->is_string() && it->get<std::string>().empty())) {
            continue;
        }
        flag[it.key()] = *it;
    }
    return flag;
}

// A regime "risk_on" with score 62.5 reads "Risk On / 62/100". Without a score the regime stands
// alone, and without a regime the dash takes its place. The result is plain text.
QString market_flag_label(const Json& flag)
{
    const QString regime = text_of(json_member(flag, "regime"));
    QString label = regime.isEmpty() ? em_dash() : word_title(regime);
    const Json& score = json_member(flag, "composite_score");
    if (!score.is_null() && !(score.is_string() && score.get<std::string>().empty())) {
        label += QStringLiteral(" / ") + score_text(score);
    }
    return label;
}

std::optional<trade::JournalEntryRecord> latest_journal_entry(const TradeRecord& trade)
{
    if (trade.journal_entries.empty()) {
        return std::nullopt;
    }
    std::size_t best = 0;
    for (qsizetype i = 1; i < trade.journal_entries.size(); ++i) {
        // Times are compared as texts, which gives time order when they share one year-first
        // format. With >= the later entry in the list wins a tie.
        if (trade.journal_entries[i].created_at >= trade.journal_entries[best].created_at) {
            best = i;
        }
    }
    return trade.journal_entries[best];
}

// The high end decides whether there is a move at all; without a positive one the result is a
// dash, even if a low is stored. The unit is appended unescaped, so the result is plain text.
QString move_text(const Json& payload)
{
    const auto high = safe_float(json_member(payload, "move_high"));
    if (!high || *high <= 0) {
        return em_dash();
    }
    const auto low = safe_float(json_member(payload, "move_low"));
    const Json& unit_value = json_member(payload, "move_unit");
    QString unit = text_of(unit_value);
    if (unit.isEmpty()) {
        unit = QStringLiteral("%");
    }
    unit = unit.trimmed();
    // Both ends are shown with two decimals, so ends less than about a cent apart count as one: 5
    // and 5.005 give a single figure, 3 and 5 give "3.00% to 5.00%".
    if (low && *low > 0 && std::fabs(*high - *low) > 0.009) {
        return price_text(*low) + unit + QStringLiteral(" to ") + price_text(*high) + unit;
    }
    return price_text(*high) + unit;
}

// A named mode takes precedence over stored days. Otherwise the day range is read from the two
// members, each of which may be a number, a boolean or a text.
QString timeline_text(const Json& payload)
{
    QString mode = text_of(json_member(payload, "timeline_mode")).trimmed().toLower();
    // Brings spellings such as "Long-Hold" and "long hold" to the one form compared below.
    mode.replace(QLatin1Char('-'), QLatin1Char('_'));
    mode.replace(QLatin1Char(' '), QLatin1Char('_'));
    if (mode == QLatin1String("undetermined")) {
        return QStringLiteral("Undetermined");
    }
    if (mode == QLatin1String("long_hold")) {
        return QStringLiteral("Long-hold");
    }
    const Json& low = json_member(payload, "timeline_low_days");
    const Json& high = json_member(payload, "timeline_high_days");
    // Zero is not blank here, so a stored 0 goes on to the range logic below instead of giving a
    // dash at once.
    const auto blank = [](const Json& v) { return v.is_null() || (v.is_string() && v.get<std::string>().empty()); };
    if (blank(low) && blank(high)) {
        return em_dash();
    }
    // Fractions of a number are cut towards zero, so 2.9 gives 2. A text has to be a whole integer
    // with an optional sign: "7" is read, "2.5" gives none and turns the whole result into a dash.
    const auto whole = [](const Json& v) -> std::optional<long long> {
        if (v.is_boolean()) {
            return v.get<bool>() ? 1 : 0;
        }
        if (v.is_number()) {
            const double d = v.get<double>();
            if (!std::isfinite(d)) {
                return std::nullopt;
            }
            return static_cast<long long>(std::trunc(d));
        }
        if (v.is_string()) {
            const QString text = QString::fromStdString(v.get<std::string>()).trimmed();
            static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]+$"));
            if (!digits.match(text).hasMatch()) {
                return std::nullopt;
            }
            return text.toLongLong();
        }
        return std::nullopt;
    };
    const bool low_truthy = !base::is_empty_value(low);
    const bool high_truthy = !base::is_empty_value(high);
    // A low that counts as empty borrows the high, and 1 is used when both do. With an empty low
    // and a high of 10 both ends become 10, giving "10 days".
    const auto lo_raw = low_truthy ? whole(low) : (high_truthy ? whole(high) : std::optional<long long>(1));
    if (!lo_raw) {
        return em_dash();
    }
    const long long lo = std::max<long long>(1, *lo_raw);
    const auto hi_raw = high_truthy ? whole(high) : std::optional<long long>(lo);
    if (!hi_raw) {
        return em_dash();
    }
    // The floor of one day and this maximum keep 1 <= lo <= hi: 3 and 10 give "3-10 days", while 5
    // and 2 collapse to "5 days".
    const long long hi = std::max(lo, *hi_raw);
    if (lo == hi) {
        return QString::number(lo) + (lo == 1 ? QStringLiteral(" day") : QStringLiteral(" days"));
    }
    return QStringLiteral("%1-%2 days").arg(lo).arg(hi);
}

// Collects HTML fragments in parts and joins them with a bullet, so record text must be escaped
// before it is added. The kind selects at most one set of trade details, and quick entries are
// appended whatever the kind.
QString journal_event_detail(const trade::JournalEntryRecord& entry)
{
    // A payload that is not an object is replaced by an empty one, so the lookups below find
    // nothing.
    const Json payload = entry.payload.is_object() ? entry.payload.get() : Json::object();
    const QString kind = entry.kind.toLower();
    QStringList parts;
    if (kind == QLatin1String("stock_transaction")) {
        const QString action = escaped(word_title(text_of(json_member(payload, "action"))));
        const auto shares = safe_float(json_member(payload, "shares"));
        const auto price = safe_float(json_member(payload, "price"));
        const auto fees = safe_float(json_member(payload, "fees"));
        if (!action.isEmpty()) {
            // Without a share count the action stands alone, since a price without a size says
            // little; with shares but no price the text ends in "@ —".
            parts << (shares ? action + QLatin1Char(' ') + general_number(*shares) + QStringLiteral(" shares @ ") +
                                   price_text(price)
                             : action);
        }
        if (fees && *fees > 0) {
            parts << QStringLiteral("Fees ") + money_text(fees);
        }
    } else if (kind == QLatin1String("option_leg_add")) {
        const auto leg = trade::OptionLegRecord::from_dict(payload);
        parts << QStringLiteral("Added ") + escaped(option_leg_label(leg)) + QStringLiteral(" @ ") +
                     price_text(leg.entry_price);
    } else if (kind == QLatin1String("option_leg_close")) {
        const Json& index_value = json_member(payload, "leg_index");
        std::optional<int> index;
        // The index may be stored as a number or as text and counts from zero, so 1 is shown as
        // "Leg 2". If it cannot be read it stays unset, and the label loses its prefix but keeps
        // the leg's terms.
        if (index_value.is_number()) {
            index = static_cast<int>(std::trunc(index_value.get<double>()));
        } else if (index_value.is_string()) {
            bool ok = false;
            const int parsed = QString::fromStdString(index_value.get<std::string>()).trimmed().toInt(&ok);
            if (ok) {
                index = parsed;
            }
        }
        const Json& leg_map = json_member(payload, "leg");
        QString label;
        // Without a stored leg the label stays empty, and the line falls back to "Closed option
        // leg" with the exit price.
        if (leg_map.is_object() && !leg_map.empty()) {
            label = option_leg_label(trade::OptionLegRecord::from_dict(leg_map), index);
        }
        parts << QStringLiteral("Closed ") + (label.isEmpty() ? QStringLiteral("option leg") : escaped(label)) +
                     QStringLiteral(" @ ") + price_text(safe_float(json_member(payload, "exit_price")));
    }
    const Json& quick = json_member(payload, "quick_entries");
    if (quick.is_array()) {
        QStringList items;
        for (const auto& item : quick) {
            const QString text = text_of(item).trimmed();
            if (!text.isEmpty()) {
                items << text;
            }
        }
        if (!items.isEmpty()) {
            // pills escapes the labels itself, so they are passed on as plain text.
            parts << pills(items);
        }
    }
    if (parts.isEmpty()) {
        return QString();
    }
    return QStringLiteral("<div class='muted small' style='margin-top:8px;'>") +
           parts.join(QStringLiteral(" &nbsp;•&nbsp; ")) + QStringLiteral("</div>");
}

// Events are gathered as opening, journal entries, close, and then sorted. That order matters for
// equal times, which the stable sort leaves as gathered: the opening stays above an entry with the
// same time. Title, label and note are plain text, while detail is already HTML.
std::vector<TimelineEvent> journal_timeline(const TradeRecord& trade)
{
    std::vector<TimelineEvent> events;
    QString opening_note = trade.notes;
    // The first text found is used, in the order notes, thesis summary, thesis notes.
    if (opening_note.isEmpty()) {
        opening_note = trade.thesis_summary.isEmpty() ? trade.thesis_notes : trade.thesis_summary;
    }
    events.push_back({trade.opened_at.isEmpty() ? trade.created_at : trade.opened_at, QStringLiteral("Trade Opened"),
                      trade.strategy_label(), opening_note, QString()});
    for (const auto& entry : trade.journal_entries) {
        const QString kind_label = word_title(entry.kind);
        events.push_back({entry.created_at, entry.title.isEmpty() ? kind_label : entry.title, kind_label, entry.note,
                          journal_event_detail(entry)});
    }
    // The stored closing time decides whether a close is listed; the status supplies just its
    // label.
    if (!trade.closed_at.isEmpty()) {
        events.push_back(
            {trade.closed_at, QStringLiteral("Trade Closed"), status_label(trade.status), QString(), QString()});
    }
    // Descending text order puts the newest first as long as the times share one sortable format,
    // and an empty text compares lowest.
    std::stable_sort(events.begin(), events.end(),
                     [](const TimelineEvent& a, const TimelineEvent& b) { return a.time > b.time; });
    return events;
}

QString leg_marks_text(const TradeRecord& trade, std::optional<int> limit)
{
    if (trade.option_legs.empty()) {
        return em_dash();
    }
    const auto marks = trade::option_marks(trade);
    QStringList parts;
    for (std::size_t i = 0; i < static_cast<std::size_t>(trade.option_legs.size()); ++i) {
        // Legs are numbered from one, before any are cut. A mark list shorter than the legs gives
        // a dash for the rest instead of reading past its end.
        parts << QStringLiteral("L%1 ").arg(i + 1) + price_text(i < marks.size() ? marks[i] : std::nullopt);
    }
    // Four legs with a limit of 3 give a text such as "L1 1.20, L2 —, L3 0.85 +1". Without a limit
    // all legs are listed.
    if (limit && parts.size() > *limit) {
        const int left = static_cast<int>(parts.size()) - *limit;
        return parts.mid(0, *limit).join(QStringLiteral(", ")) + QStringLiteral(" +%1").arg(left);
    }
    return parts.join(QStringLiteral(", "));
}

DashboardCurrent dashboard_current(const TradeRecord& trade)
{
    if (trade.is_closed()) {
        return {em_dash(), std::nullopt};
    }
    DashboardCurrent current;
    // The card's stock text reads the live snapshot directly and has no fallback, so it can show a
    // dash while the spot row below shows a price from entry.
    current.current_text = trade.is_stock()
                               ? price_text(base::safe_float(base::json_member(trade.live_snapshot, "spot_price")))
                               : leg_marks_text(trade, 3);
    current.current_spot = journal::stock_live_spot(trade);
    // Entry prices are tried in this order until one can be read, and just when no live spot was
    // found.
    for (const char* key : {"spot_price", "last_close", "previous_close"}) {
        if (current.current_spot) {
            break;
        }
        current.current_spot = base::safe_float(base::json_member(trade.entry_snapshot, key));
    }
    return current;
}

}  // namespace kestrava::records
