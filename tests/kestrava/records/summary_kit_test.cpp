/*
 * Checks the HTML fragments and short texts that make up a trade's summary, from single values
 * through grids and timeline details to the styled page. Expected markup is mostly written out in
 * full, so a change in spacing, attribute order or quoting fails here even if it would look the
 * same on the page. Two rules recur: stored text is escaped before it enters the markup, and a
 * missing value appears as an em dash. The tests build their own trades and share nothing.
 */
#include "kestrava/records/summary_kit.h"

#include <gtest/gtest.h>

#include <utility>

using namespace kestrava;

using trade::JournalEntryRecord;
using trade::TradeRecord;

using namespace kestrava::records;

TEST(SummaryKit, ScoreTextRoundsHalvesToEven)
{
    // Halves go to the even neighbour: 62.5 becomes 62 while 63.5 becomes 64. Rounding halves up
    // would give 63 for the first.
    EXPECT_EQ(score_text(Json(62.5)), QStringLiteral("62/100"));
    EXPECT_EQ(score_text(Json(63.5)), QStringLiteral("64/100"));
    EXPECT_EQ(score_text(Json(71.6)), QStringLiteral("72/100"));
    // A score stored as text is read as a number; empty or non-numeric text counts as no score.
    EXPECT_EQ(score_text(Json("55")), QStringLiteral("55/100"));
    for (const Json& none : {Json(), Json(""), Json("abc")}) {
        EXPECT_EQ(score_text(none), QStringLiteral("—"));
    }
}

TEST(SummaryKit, SectionsGridsAndPillsEscape)
{
    EXPECT_EQ(summary_section(QStringLiteral("Setup"), QStringLiteral("x")),
              QStringLiteral("<div class='section'><h2>Setup</h2>x</div>"));
    EXPECT_EQ(summary_section(QStringLiteral("S"), QStringLiteral("x"), QStringLiteral("a<b")),
              QStringLiteral("<div class='section'><h2>S</h2><div class='subtitle'>a&lt;b</div>x</div>"));
    // Entries are trimmed and empty ones dropped, so the blank string leaves neither a pill nor a
    // doubled space.
    EXPECT_EQ(pills({QStringLiteral(" alpha "), QString(), QStringLiteral("<beta>")}),
              QStringLiteral("<span class='pill'>alpha</span> <span class='pill'>&lt;beta&gt;</span>"));
    EXPECT_EQ(pills({}), QStringLiteral("<span class='muted'>—</span>"));
    // The fraction and the offset are cut from the text, and the T becomes a space.
    EXPECT_EQ(dt_value(QStringLiteral("2025-03-07T14:05:09.123456+00:00")), QStringLiteral("2025-03-07 14:05:09"));
    // The line break has to go in after escaping; the other way round, its own angle brackets
    // would be escaped and show up as text.
    EXPECT_EQ(multiline_value(QStringLiteral("  it's\nnext  ")), QStringLiteral("it&#x27;s<br>next"));

    const SummaryColours colours;
    // Tiles stand three to a row, so four make two rows, and the second is filled up with two
    // empty cells to keep the column widths. An empty value still gets its colour class around the
    // dash.
    const QString grid =
        metric_grid(colours, {{"A", "", "", "bad"}, {"B", "<i>", "", ""}, {"C", "1", "", ""}, {"D", "2", "", ""}});
    EXPECT_EQ(grid.count(QStringLiteral("<tr>")), 2);
    EXPECT_TRUE(grid.contains(QStringLiteral("<div class='value bad'>—</div>")));
    EXPECT_TRUE(grid.contains(QStringLiteral("&lt;i&gt;")));
    EXPECT_EQ(grid.count(QStringLiteral("<td width='33.3%' style='padding:5px;'></td>")), 2);
    // Two pairs share a row, so three pairs need two rows. The whole number 100.0 prints without
    // decimals.
    const QString kv = kv_grid(colours, {{"Company", Json("<script>")}, {"Shares", Json(100.0)}, {"None", Json()}});
    EXPECT_TRUE(kv.contains(QStringLiteral("&lt;script&gt;")));
    EXPECT_TRUE(kv.contains(QStringLiteral(">100<")));
    EXPECT_EQ(kv.count(QStringLiteral("<tr>")), 2);
}

TEST(SummaryKit, MarketFlagAndLatestEntry)
{
    TradeRecord trade;
    // A market flag can be stored in two forms: as separate prefixed keys, as here, or as one
    // nested object, as in the next snapshot.
    trade.entry_snapshot = Json{{"market_flag_regime", "Balanced"}, {"market_flag_composite_score", 55}};
    EXPECT_EQ(market_flag_label(saved_market_flag(trade)), QStringLiteral("Balanced / 55/100"));
    trade.entry_snapshot = Json{{"market_flag", Json{{"available", false}, {"error_text", "down"}}}};
    const Json flag = saved_market_flag(trade);
    // The nested object comes back with its own two keys and nothing added. As it is marked
    // unavailable, the label is a dash and the error text does not appear in it.
    EXPECT_EQ(flag.size(), 2u);
    EXPECT_EQ(market_flag_label(flag), QStringLiteral("—"));

    JournalEntryRecord a;
    a.created_at = QStringLiteral("2025-01-02T00:00:00Z");
    a.title = QStringLiteral("first");
    // A copy, so both entries have the same time and the tie has to be settled by their order in
    // the list: the later one wins.
    JournalEntryRecord b = a;
    b.title = QStringLiteral("second");
    JournalEntryRecord c;
    // Cleared explicitly so that the entry is undated whatever a new record starts with. It stands
    // last in the list and still must not be picked as the latest.
    c.created_at.clear();
    trade.journal_entries = {a, b, c};
    EXPECT_EQ(latest_journal_entry(trade)->title, QStringLiteral("second"));
}

TEST(SummaryKit, TimelineNewestFirstStableEmptyLast)
{
    TradeRecord trade;
    trade.opened_at = QStringLiteral("2025-01-01T10:00:00Z");
    trade.closed_at = QStringLiteral("2025-01-05T10:00:00Z");
    trade.status = QStringLiteral("closed");
    const auto entry = [](const char* at, const char* title) {
        JournalEntryRecord e;
        e.created_at = QString::fromLatin1(at);
        e.title = QString::fromLatin1(title);
        return e;
    };
    // The second entry has exactly the opening time, and two others share a time, so the expected
    // order depends on how ties are settled.
    trade.journal_entries = {entry("2025-01-03T10:00:00Z", "mid"), entry("2025-01-01T10:00:00Z", "same second"),
                             entry("", "undated"), entry("2025-01-03T10:00:00Z", "mid later")};
    QStringList order;
    for (const auto& event : journal_timeline(trade)) {
        order << event.title;
    }
    // Newest first, with ties left in the order the events were gathered: "mid" stays ahead of
    // "mid later", and the opening comes before the entry of the same second. An unstable sort
    // could swap them. This differs from the latest-entry lookup, where the later of two equals
    // wins.
    EXPECT_EQ(order, (QStringList{"Trade Closed", "mid", "mid later", "Trade Opened", "same second", "undated"}));
}

TEST(SummaryKit, EventDetailsAndThesisTexts)
{
    JournalEntryRecord stock;
    stock.kind = QStringLiteral("stock_transaction");
    // The share count prints without decimals and the price with two. Quick entries are user text,
    // so the angle brackets must come out escaped inside the pill.
    stock.payload =
        Json{{"action", "sell"}, {"shares", 40.0}, {"price", 12.0}, {"fees", 1.5}, {"quick_entries", {"<x>"}}};
    EXPECT_EQ(
        journal_event_detail(stock),
        QStringLiteral("<div class='muted small' style='margin-top:8px;'>Sell 40 shares @ 12.00 &nbsp;•&nbsp; Fees "
                       "$1.50 &nbsp;•&nbsp; <span class='pill'>&lt;x&gt;</span></div>"));
    JournalEntryRecord closed;
    closed.kind = QStringLiteral("option_leg_close");
    // The leg is described from the copy in the payload, as the function sees the entry and not
    // the trade. Index 0 is shown as Leg 1.
    closed.payload = Json{
        {"leg_index", 0},
        {"exit_price", 0.4},
        {"leg",
         Json{{"side", "sell"}, {"contracts", 1}, {"right", "call"}, {"strike", 160.0}, {"expiration", "2025-01-17"}}}};
    EXPECT_TRUE(
        journal_event_detail(closed).contains(QStringLiteral("Closed Leg 1: Sell 1 Call 160 exp 2025-01-17 @ 0.40")));
    JournalEntryRecord note;
    note.kind = QStringLiteral("journal_review");
    // An entry with nothing to add gives an empty string and not an empty div, so no stray margin
    // appears.
    EXPECT_EQ(journal_event_detail(note), QString());

    EXPECT_EQ(move_text(Json{{"move_low", 3}, {"move_high", 8}}), QStringLiteral("3.00% to 8.00%"));
    // A move needs both bounds; with one alone there is no range to show.
    EXPECT_EQ(move_text(Json{{"move_low", 3}}), QStringLiteral("—"));
    EXPECT_EQ(timeline_text(Json{{"timeline_low_days", 7}, {"timeline_high_days", 14}}), QStringLiteral("7-14 days"));
    // A timeline can do with its low bound alone, as the next check shows, but the text "7.0" is
    // not accepted as a day count.
    EXPECT_EQ(timeline_text(Json{{"timeline_low_days", "7.0"}}), QStringLiteral("—"));
    EXPECT_EQ(timeline_text(Json{{"timeline_low_days", 1}}), QStringLiteral("1 day"));
    // The mode alone is enough for a text when no day counts are stored.
    EXPECT_EQ(timeline_text(Json{{"timeline_mode", "Long Hold"}}), QStringLiteral("Long-hold"));
}

TEST(SummaryKit, FittedValuesCutOnlyOverlongWords)
{
    // Length is measured by the word and not over the whole text: this one has 34 characters, but
    // it can wrap at its spaces and stays whole.
    EXPECT_EQ(fitted_value(QStringLiteral("Iron Condor <wide> with many words")),
              QStringLiteral("Iron Condor &lt;wide&gt; with many words"));
    // One unbroken word of 44 characters, which cannot wrap. Its first 24 characters are shown
    // with an ellipsis, and the full amount moves to the title.
    const QString huge = QStringLiteral("$") + QString(40, QLatin1Char('9')) + QStringLiteral(".00");
    EXPECT_EQ(fitted_value(huge), QStringLiteral("<span title='") + huge + QStringLiteral("'>") + huge.left(24) +
                                      QStringLiteral("\u2026</span>"));
    // The whole text goes into the title escaped, quotes included.
    const QString odd = QStringLiteral("'") + QString(30, QLatin1Char('<'));
    // The title attribute is delimited by single quotes, so a raw apostrophe at the start of the
    // text would end it at once.
    EXPECT_TRUE(fitted_value(odd).startsWith(QStringLiteral("<span title='&#x27;&lt;&lt;")));
    // Tiles and grid cells use it.
    const SummaryColours colours;
    EXPECT_TRUE(metric_grid(colours, {{QStringLiteral("Fees"), huge, QString(), QString()}})
                    .contains(QStringLiteral("\u2026</span>")));
    EXPECT_TRUE(kv_grid(colours, {{QStringLiteral("Fees"), Json(huge.toStdString())}})
                    .contains(QStringLiteral("\u2026</span>")));
}

// The Dashboard's "Current" card and "Current Spot" row come from one rule: an open trade shows its
// stored values, a closed one neither, whatever its live snapshot still holds from before the close.
TEST(SummaryKit, DashboardCurrentOfOpenAndClosedTrades)
{
    // Trades built here differ in status, asset type and live snapshot alone. The stock quantity
    // and entry price are set for option trades too, while the two legs are added for options.
    const auto trade_of = [](const char* status, const char* asset, const Json& live) {
        Json legs = Json::array();
        if (QLatin1String(asset) == QLatin1String("option")) {
            legs.push_back(Json{{"side", "buy"},
                                {"contracts", 1},
                                {"right", "call"},
                                {"strike", 175.0},
                                {"expiration", "2030-01-18"},
                                {"entry_price", 6.2}});
            legs.push_back(Json{{"side", "sell"},
                                {"contracts", 1},
                                {"right", "call"},
                                {"strike", 190.0},
                                {"expiration", "2030-01-18"},
                                {"entry_price", 1.9}});
        }
        // The entry spot is always present, so a closed trade that gave way to the entry fallback
        // would show 160.0 and fail the check for no spot.
        return TradeRecord::from_dict(Json{{"symbol", "AAPL"},
                                           {"asset_type", asset},
                                           {"status", status},
                                           {"stock_quantity", 50.0},
                                           {"stock_entry_price", 160.0},
                                           {"entry_snapshot", Json{{"spot_price", 160.0}}},
                                           {"live_snapshot", live},
                                           {"option_legs", legs}});
    };
    struct Case {
        TradeRecord trade;
        QString current_text;
        std::optional<double> current_spot;
    };
    const Case cases[] = {
        {trade_of("active", "stock", Json{{"spot_price", 186.87}}), QStringLiteral("186.87"), 186.87},
        // Only "last_price" stored: the card reads "spot_price" alone, the row any live spot.
        {trade_of("active", "stock", Json{{"last_price", 181.0}}), QStringLiteral("—"), 181.0},
        // No live snapshot: the row falls back to the spot at entry.
        {trade_of("active", "stock", Json::object()), QStringLiteral("—"), 160.0},
        {trade_of("active", "option", Json{{"spot_price", 186.0}, {"option_marks", {9.5, 3.2}}}),
         QStringLiteral("L1 9.50, L2 3.20"), 186.0},
        {trade_of("closed", "stock", Json{{"spot_price", 186.87}}), QStringLiteral("—"), std::nullopt},
        {trade_of("closed", "option", Json{{"spot_price", 186.0}, {"option_marks", {9.5, 3.2}}}), QStringLiteral("—"),
         std::nullopt},
    };
    for (const Case& c : cases) {
        // Names the failing case by status and asset type, as the checks in the loop share the
        // same lines.
        SCOPED_TRACE(c.trade.status.toStdString() + " " + c.trade.asset_type.toStdString());
        const DashboardCurrent current = dashboard_current(c.trade);
        EXPECT_EQ(current.current_text, c.current_text);
        EXPECT_EQ(current.current_spot, c.current_spot);
    }
}

// The page's text follows the UI size as the windows' own text does: each size is the design size
// times the scale, truncated; at 1.0 the sheet is the design's.
TEST(SummaryKit, PageTextSizesFollowTheScale)
{
    const SummaryColours colours;
    const QString at_one = summary_page(colours, 1.0, QString());
    // Pins the very start of the sheet, colours and font included; the loop below looks at font
    // sizes alone.
    EXPECT_TRUE(at_one.startsWith(QStringLiteral("<html><head><style>body { background:#0f1216; color:#e7edf5; "
                                                 "font-family:'Segoe UI',Arial,sans-serif; font-size:13px; }h2 {")));
    struct Case {
        const char* rule;
        int at_one;
        int grown;  // at 1.4
    };
    // The grown sizes are the product cut down to a whole pixel. Most would come out the same with
    // rounding, but 12 x 1.4 = 16.8 must give 16 and 14 x 1.4 = 19.6 must give 19.
    for (const Case& c : {Case{"body {", 13, 18}, Case{"h2 {", 18, 25}, Case{"th {", 11, 15}, Case{".label {", 11, 15},
                          Case{".value {", 21, 29}, Case{".small {", 12, 16}, Case{".event-title {", 14, 19}}) {
        SCOPED_TRACE(c.rule);
        for (const auto& [scale, px] : {std::pair{1.0, c.at_one}, std::pair{1.4, c.grown}}) {
            const QString page = summary_page(colours, scale, QString());
            const qsizetype rule = page.indexOf(QString::fromLatin1(c.rule));
            // Stops the test if the selector is absent, since the position -1 would make the cut
            // below meaningless.
            ASSERT_GE(rule, 0);
            // Takes the text from the selector up to its closing brace, so that a matching size in
            // some other rule cannot satisfy the check.
            const QString declarations = page.mid(rule, page.indexOf(QLatin1Char('}'), rule) - rule);
            EXPECT_TRUE(declarations.contains(QStringLiteral("font-size:%1px;").arg(px)))
                << scale << ": " << declarations.toStdString();
        }
    }
}
