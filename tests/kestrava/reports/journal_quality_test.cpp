/*
 * Builds journal records from small JSON pieces and checks two reports on them: the coverage
 * counts for thesis, journal and review, and the rows made for option trades. The helpers in the
 * anonymous namespace fill in fixed fields, so a test names just what it varies. Results are read
 * after conversion to JSON, where null, integer zero and real zero stay distinct and a whole dump
 * also pins the key order.
 */
#include <gtest/gtest.h>

#include "kestrava/reports/journal_quality.h"
#include "trade/trade_pl.h"
#include "report_test_fixtures.h"

using report_fixtures::journal_trade;
using trade::TradeRecord;

namespace {

Json entry(const std::string& kind, const std::string& title)
{
    return {{"entry_id", "e"}, {"created_at", "2024-01-01T00:00:00Z"}, {"kind", kind}, {"title", title}, {"note", ""}};
}

TradeRecord option_trade(const std::string& symbol, const Json& legs, const std::string& status = "active")
{
    return journal_trade({{"trade_id", symbol + "-id"},
                          {"asset_type", "option"},
                          {"symbol", symbol},
                          {"status", status},
                          {"option_legs", legs}});
}

// The entry price is fixed at 1.0, so a leg given exit 1.0 is closed with zero P/L. Without an
// exit the price stays null and the leg counts as open.
Json leg(int contracts, const std::string& right, std::optional<double> exit = std::nullopt)
{
    Json value = {{"side", "buy"},        {"contracts", contracts},     {"right", right},
                  {"strike", 100.0},      {"expiration", "2030-01-18"}, {"entry_price", 1.0},
                  {"exit_price", nullptr}};
    if (exit) {
        value["exit_price"] = *exit;
    }
    return value;
}

}  // namespace

TEST(JournalQuality, EmptyJournalHasNoPercentages)
{
    EXPECT_EQ(kestrava::journal_quality({}).to_json().dump(),
              R"({"total":0,"with_thesis":0,"with_journal":0,"with_review":0,"missing_thesis":0,)"
              R"("missing_journal":0,"missing_review":0,"thesis_coverage_pct":null,)"
              R"("journal_coverage_pct":null,"review_coverage_pct":null})");
    EXPECT_TRUE(kestrava::option_report_rows({}, {}).empty());
}

TEST(JournalQuality, CoverageAndReviewDetection)
{
    // The thesis comes from a tag alone. The review is found in the title although the kind is
    // "note", and the upper-case text shows that the match ignores case.
    const TradeRecord tagged = journal_trade(
        {{"thesis_tags", {"momentum"}}, {"status", "watchlist"}, {"journal_entries", {entry("note", "Trade REVIEW")}}});
    const TradeRecord noted = journal_trade({{"status", "closed"}, {"journal_entries", {entry("note", "Entry plan")}}});
    const TradeRecord bare = journal_trade({{"asset_type", "option"}});
    const Json quality = kestrava::journal_quality({tagged, noted, bare}).to_json();
    EXPECT_EQ(quality["with_thesis"], 1);
    EXPECT_EQ(quality["with_journal"], 2);
    EXPECT_EQ(quality["with_review"], 1);
    EXPECT_EQ(quality["missing_review"], 2);
    // Exact equality pins the order of operations: 1.0 / 3.0 * 100.0 gives this double, while
    // 100.0 / 3.0 gives a slightly larger one.
    EXPECT_EQ(quality["thesis_coverage_pct"].get<double>(), 33.33333333333333);
    EXPECT_EQ(quality["journal_coverage_pct"].get<double>(), 2.0 / 3.0 * 100.0);

    // The counterpart of the tagged trade: the thesis comes from the summary text, and the review
    // from the entry's kind with an empty title.
    const TradeRecord review_kind =
        journal_trade({{"thesis_summary", "x"}, {"journal_entries", {entry("journal_review", "")}}});
    const Json full = kestrava::journal_quality({review_kind}).to_json();
    EXPECT_EQ(full["review_coverage_pct"].get<double>(), 100.0);
    EXPECT_TRUE(full["review_coverage_pct"].is_number_float());
}

TEST(OptionRows, LegCountsContractsAndSymbolOrder)
{
    const std::vector<TradeRecord> trades{
        option_trade("ZZZ", {leg(2, "call"), leg(3, "put"), leg(5, "call", 1.5)}),
        option_trade("AAA", Json::array(), "watchlist"),
        journal_trade({{"asset_type", "stock"}, {"symbol", "STK"}}),
        option_trade("ZZZ", {leg(2, "call", 1.0), leg(3, "put", 1.0), leg(5, "straddle", 1.0)}, "closed"),
        option_trade("", {leg(1, "put")}),
    };
    // Five trades give four rows, since the stock trade is skipped. The empty symbol sorts first,
    // and the two ZZZ trades keep their input order.
    const Json rows = kestrava::rows_to_json(kestrava::option_report_rows(trades, trade::known_pls(trades)));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0]["symbol"], "");
    EXPECT_EQ(rows[1].dump(),
              R"({"trade_id":"AAA-id","symbol":"AAA","status":"watchlist","strategy":"Trade","legs":0,"open_legs":0,)"
              R"("closed_legs":0,"contracts":0,"calls":0,"puts":0,"known_pl":null})");
    EXPECT_EQ(rows[2]["contracts"], 5);  // open legs only
    EXPECT_EQ(rows[2]["open_legs"], 2);
    // Calls count legs rather than contracts and include the closed one, unlike the contract
    // figure above.
    EXPECT_EQ(rows[2]["calls"], 2);
    EXPECT_EQ(rows[2]["strategy"], "3-Leg Options");
    EXPECT_EQ(rows[3]["contracts"], 10);  // every leg closed: all legs
    // The "straddle" leg is neither a call nor a put, yet its 5 contracts are part of the 10.
    EXPECT_EQ(rows[3]["calls"], 1);
    EXPECT_EQ(rows[3]["puts"], 1);
    EXPECT_EQ(rows[3]["status"], "closed");
    EXPECT_EQ(rows[3]["known_pl"].get<double>(), 0.0);
}
