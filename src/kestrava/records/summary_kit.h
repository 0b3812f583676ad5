#pragma once
// The pieces the trade summary writes its HTML pages with: the themed page, sections, metric
// tiles, label/value grids, pills and value texts, plus the summary's own readings of the stored
// trade (score, market flag, latest entry, expected move, timeline, journal timeline order).
// Every text taken from a record goes in escaped.
#include "base/json.h"
#include "trade/trade_models.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace kestrava::records {

struct SummaryColours {
    QString background = QStringLiteral("#0f1216");
    QString surface = QStringLiteral("#141a22");
    QString card = QStringLiteral("#18212b");
    QString border = QStringLiteral("#2a3442");
    QString accent = QStringLiteral("#5fa0ff");
    QString text = QStringLiteral("#e7edf5");
    QString muted = QStringLiteral("#95a3b6");
    QString good = QStringLiteral("#46d08f");
    QString bad = QStringLiteral("#ff6b7a");
    QString warn = QStringLiteral("#ffd166");
};

struct MetricCard {
    QString label;
    QString value;
    QString subtitle;
    QString tone;  // "", "good", "bad" or "warn"
};

struct KvRow {
    QString label;
    Json value;  // shown through plain_value
};

// The page's text sizes are the design sizes times the UI scale (scaled_px), as the application
// style sheet scales the windows' own text.
QString summary_page(const SummaryColours& colours, double scale, const QString& body);
QString summary_section(const QString& title, const QString& body, const QString& subtitle = QString());
// Display text of a stored value, escaped: "—" for none or empty, reals in general number form.
QString plain_value(const Json& value);
// Escaped text for a tile or a grid cell. A text holding a word too long for a tile (a huge stored
// number, a long unbroken name) shows its first characters and "…", with the whole text as the
// tool tip (title), so one stored value cannot stretch the page past its window.
QString fitted_value(const QString& text);
QString multiline_value(const QString& text);
QString dt_value(const QString& text);
QString metric_grid(const SummaryColours& colours, const std::vector<MetricCard>& cards);
QString kv_grid(const SummaryColours& colours, const std::vector<KvRow>& rows);
QString pills(const QStringList& labels);
QString pnl_tone(std::optional<double> value);
// Whole score, halves to even, "/100": 62.5 -> "62/100"; "—" without a number.
QString score_text(const Json& value);

// "L1 1.20, L2 —" over the stored marks of a trade's legs, at most `limit` of them then " +n";
// "—" without legs.
QString leg_marks_text(const trade::TradeRecord& trade, std::optional<int> limit);

// What the Dashboard shows of a trade's present value: the "Current" card (the stored spot of a
// stock trade, the first three leg marks of an option trade) and the "Current Spot" row (the
// stored live spot, else the spot at entry). A closed trade has neither: its last stored values
// are its close, which "Spot At Close" shows, so both read "—" instead of a close price beside a
// missing current spot.
struct DashboardCurrent {
    QString current_text;
    std::optional<double> current_spot;
};
DashboardCurrent dashboard_current(const trade::TradeRecord& trade);

// The market flag saved at entry: the stored flag, else the flattened copies; empty values dropped.
Json saved_market_flag(const trade::TradeRecord& trade);
QString market_flag_label(const Json& flag);
std::optional<trade::JournalEntryRecord> latest_journal_entry(const trade::TradeRecord& trade);
QString move_text(const Json& thesis_payload);
QString timeline_text(const Json& thesis_payload);

struct TimelineEvent {
    QString time;
    QString title;
    QString kind_label;
    QString note;
    QString detail;  // HTML
};

// The opening, every journal entry and the close, newest first by their time texts (stable,
// empty times last).
std::vector<TimelineEvent> journal_timeline(const trade::TradeRecord& trade);
// The readable line under one journal entry (HTML), or empty.
QString journal_event_detail(const trade::JournalEntryRecord& entry);

}  // namespace kestrava::records
