/*
 * Runs audit_trades over hand-built trades and compares the issues it returns: their texts, their
 * order, and some of their categories, severities and ids. The helpers supply a leg and a journal
 * entry that raise no issue, so a test leaves out or spoils chosen fields and expects just the
 * messages those cause. Trades are built from JSON fields through journal_trade, and a date can be
 * passed to the audit when expiry matters. The last test takes one call per trade as the reference
 * for a single call over a long list, so splitting the work must not change the result.
 */
#include <gtest/gtest.h>

#include "kestrava/reports/trade_audit.h"
#include "report_test_fixtures.h"

using report_fixtures::journal_trade;
using trade::TradeRecord;

namespace {

// Reduces issues to their texts but keeps order and repeats, so one comparison also catches an
// extra, missing or misplaced issue.
std::vector<std::string> messages(const std::vector<Json>& issues)
{
    std::vector<std::string> out;
    for (const Json& issue : issues) {
        out.push_back(issue["message"].get<std::string>());
    }
    return out;
}

// Has an exit price, so the audit counts this leg as closed. Tests spoil a copy: a null exit_price
// makes it open, and a strike of 0.0 counts as missing.
Json complete_leg()
{
    return {{"side", "sell"},     {"contracts", 1},   {"right", "put"}, {"strike", 95.0}, {"expiration", "2024-06-21"},
            {"entry_price", 2.0}, {"exit_price", 0.5}};
}

// Keeps "Trade has no journal entries." out of the results of trades that are meant to fail on
// something else.
const Json one_entry = Json::array({{{"entry_id", "e1"}, {"kind", "note"}, {"note", "x"}}});

}  // namespace

TEST(TradeAudit, CompleteStockTradeIsCleanUntilClosedWithoutExit)
{
    TradeRecord stock = journal_trade({{"trade_id", "s1"},
                                       {"symbol", "AAPL"},
                                       {"thesis_summary", "Breakout"},
                                       {"journal_entries", one_entry},
                                       {"stock_quantity", 10},
                                       {"stock_entry_price", 0}});
    // An entry price of 0 counts as given; only an absent price would be an issue.
    EXPECT_TRUE(kestrava::audit_trades({stock}).empty());
    // The audit takes the status "done" as closed, and only then does the absent exit price
    // matter.
    stock.status = QStringLiteral("done");
    const std::vector<Json> issues = kestrava::audit_trades({stock});
    // Stops the test here on a wrong count, since issues[0] below must exist.
    ASSERT_EQ(issues.size(), 1u);
    // Comparing the dump pins the order of the keys as well as their values. That order is not
    // alphabetical, so it holds only while Json keeps keys in the order they were added.
    EXPECT_EQ(issues[0].dump(), R"({"category":"Position","severity":"High","trade_id":"s1","symbol":"AAPL",)"
                                R"("message":"Closed stock trade is missing exit price."})");
}

TEST(TradeAudit, IssuesComeTradeByTradeInCheckOrder)
{
    // Lacks a thesis, journal entries and legs at once, which gives the first three messages.
    const TradeRecord watch_option =
        journal_trade({{"trade_id", "w1"}, {"symbol", "SPY"}, {"status", "watchlist"}, {"asset_type", "option"}});
    Json bad_leg = complete_leg();
    // Two faults in the second leg. Messages number legs from one, so index 1 is reported as Leg
    // 2.
    bad_leg["strike"] = 0.0;
    bad_leg["exit_price"] = nullptr;
    const TradeRecord closed_option = journal_trade({{"trade_id", "c1"},
                                                     {"symbol", "QQQ"},
                                                     {"status", "closed"},
                                                     {"asset_type", "option"},
                                                     {"thesis_notes", "n"},
                                                     {"journal_entries", one_entry},
                                                     {"option_legs", {complete_leg(), bad_leg}}});
    // A tag alone is enough for a thesis: this trade gets no message about a missing one, though
    // it has neither summary nor notes.
    const TradeRecord odd =
        journal_trade({{"trade_id", "x1"}, {"status", "paused"}, {"asset_type", "future"}, {"thesis_tags", {"t"}}});
    // A quantity of 0 is reported as missing, while the entry price of 0.0 beside it is accepted.
    const TradeRecord zero_quantity = journal_trade({{"trade_id", "z1"},
                                                     {"symbol", "Z"},
                                                     {"thesis_summary", "s"},
                                                     {"journal_entries", one_entry},
                                                     {"stock_quantity", 0},
                                                     {"stock_entry_price", 0.0}});
    const std::vector<Json> issues = kestrava::audit_trades({watch_option, closed_option, odd, zero_quantity});
    // Three messages belong to w1, two to c1, four to x1 and one to z1. The indexes used below
    // depend on this split: 3 is the first issue of c1, and 5 to 7 are the first three of x1.
    EXPECT_EQ(messages(issues), (std::vector<std::string>{
                                    "Trade has no saved thesis.",
                                    "Trade has no journal entries.",
                                    "Option trade has no option legs.",
                                    "Leg 2 is missing strike.",
                                    "Closed trade has open Leg 2.",
                                    "Trade is missing ticker symbol.",
                                    "Unknown status: paused",
                                    "Trade has no journal entries.",
                                    "Unknown asset type: future",
                                    "Stock trade is missing share quantity.",
                                }));
    EXPECT_EQ(issues[3]["category"], "Option Leg");
    EXPECT_EQ(issues[3]["trade_id"], "c1");
    // A trade without a symbol still has the key in its issue, with an empty text.
    EXPECT_EQ(issues[5]["symbol"], "");
    EXPECT_EQ(issues[6]["severity"], "Medium");
    EXPECT_EQ(issues[7]["severity"], "Low");
    EXPECT_EQ(issues[0]["category"], "Journal Quality");
}

TEST(TradeAudit, ListsAnExpiredLegThatSettlementCouldNotClose)
{
    Json open_leg = complete_leg();
    open_leg["exit_price"] = nullptr;  // expired 2024-06-21, no close found for it
    const TradeRecord stuck = journal_trade({{"trade_id", "o1"},
                                             {"symbol", "ZZZZ"},
                                             {"asset_type", "option"},
                                             {"thesis_summary", "s"},
                                             {"journal_entries", one_entry},
                                             {"option_legs", {complete_leg(), open_leg}}});
    // Both legs expired on the same day, but Leg 1 has an exit price and is not named. The date
    // passed in decides: on 2024-07-01 the leg is overdue, while on 2024-06-21, its own last day,
    // it is not.
    EXPECT_EQ(
        messages(kestrava::audit_trades({stuck}, QDate(2024, 7, 1))),
        (std::vector<std::string>{"Leg 2 expired on 2024-06-21 and is still open: no close was found to settle it."}));
    // Not yet past its day, or on a trade closed by hand: nothing of that kind.
    EXPECT_TRUE(kestrava::audit_trades({stuck}, QDate(2024, 6, 21)).empty());
}

TEST(TradeAudit, ALongJournalListsItsIssuesInTradeOrderAsTradeByTrade)
{
    // Long enough to be audited in slices; trades with none, one and several issues.
    std::vector<TradeRecord> trades;
    for (int i = 0; i < 3210; ++i) {
        const QString id = QStringLiteral("t%1").arg(i);
        switch (i % 4) {
        case 0:
            trades.push_back(journal_trade({{"trade_id", id.toStdString()},
                                            {"symbol", "AAPL"},
                                            {"thesis_summary", "s"},
                                            {"journal_entries", one_entry},
                                            {"stock_quantity", 10},
                                            {"stock_entry_price", 1.0}}));  // clean
            break;
        case 1:
            trades.push_back(journal_trade({{"trade_id", id.toStdString()}, {"status", "paused"}}));
            break;
        case 2:
            trades.push_back(journal_trade({{"trade_id", id.toStdString()},
                                            {"symbol", "QQQ"},
                                            {"asset_type", "option"},
                                            {"option_legs", {complete_leg(), complete_leg()}}}));
            break;
        default:
            trades.push_back(
                journal_trade({{"trade_id", id.toStdString()}, {"symbol", "Z"}, {"asset_type", "future"}}));
            break;
        }
    }
    std::vector<Json> one_by_one;
    // Auditing each trade alone gives the reference, since a list of one leaves nothing to
    // reorder.
    for (const TradeRecord& t : trades) {
        // The loop keeps the returned vector alive until it ends, so its issues can be moved out.
        for (Json& issue : kestrava::audit_trades({t})) {
            one_by_one.push_back(std::move(issue));
        }
    }
    const std::vector<Json> issues = kestrava::audit_trades(trades);
    // The loop below indexes both lists with one counter, so the sizes have to agree first.
    ASSERT_EQ(issues.size(), one_by_one.size());
    for (size_t i = 0; i < issues.size(); ++i) {
        // Ends at the first difference, because one misplaced issue would make those after it
        // differ too.
        ASSERT_EQ(issues[i], one_by_one[i]) << "issue " << i;
    }
}
