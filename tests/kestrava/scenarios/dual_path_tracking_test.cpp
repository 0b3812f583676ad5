/*
 * Follows a stock lane and an option lane from open profit and loss through live refreshes to
 * settlement at expiration. The tests hand a scenario record to the refresh, settlement or history
 * functions, which change it in place, and then read its lanes, live snapshot and history. Prices
 * come from a fake market whose values a test may change between calls, and its counters show
 * which requests were made. Time comes from the fixture's clock unless a call is given its own, so
 * a test moves the day by assigning to it.
 */
#include "kestrava/scenarios/dual_path_pl.h"
#include "kestrava/scenarios/dual_path_settlement.h"
#include "kestrava/scenarios/dual_path_tracking.h"

#include "support/scoped_env.h"
#include "trade/expiry_settlement.h"
#include "support/option_leg_record.h"

#include <QTimeZone>
#include <gtest/gtest.h>

#include <ctime>
#include <limits>
#include <map>

using namespace kestrava;

using trade::expiration_close_timestamp;

using namespace kestrava::dual_path;

namespace {

// Defaults to one contract expiring on Friday 2024-05-17, the day most tests store a close for.
trade::OptionLegRecord leg(const char* side, const char* right, double strike, std::optional<double> premium,
                           const char* expiration = "2024-05-17", int contracts = 1)
{
    return test_support::option_leg(side, contracts, right, strike, expiration, premium);
}

// Builds the time in an explicit zone, so results don't hang on the machine's own; noon in May is
// 16:00 UTC.
QDateTime new_york(int y, int m, int d, int h, int min, int s = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s), QTimeZone("America/New_York"));
}

// Market data the test controls; counts the requests it answers.
struct FakeMarket {
    // A day missing here is answered with no close, which sends settlement on to its fallback
    // prices.
    std::map<QDate, double> closes;
    std::optional<double> last;
    Json live = {
        {"as_of", "2024-05-10"}, {"company_name", "Apple Inc."}, {"spot_price", 110.0}, {"previous_close", 108.0}};
    // Mark of a leg with a strike of 100 or less; when reset, the legs are answered as
    // "unavailable" with a null mark.
    std::optional<double> quote_mark = 3.5;
    QString company = QStringLiteral("Apple Inc.");
    int lookups = 0;
    int close_requests = 0;
    int mark_requests = 0;

    // The callbacks hold a pointer to this object, so it must outlive the market it returns. They
    // read the fields at call time, so a value changed after market() still takes effect.
    ScenarioMarket market()
    {
        ScenarioMarket m;
        m.lookup_symbol_context = [this](const QString& symbol) {
            ++lookups;
            SymbolLookupResult r;
            r.symbol = symbol;
            r.company_name = company;
            return r;
        };
        m.refresh_live_snapshot = [this](const QString&) { return live; };
        m.option_leg_mark_snapshot = [this](const QString&, const Json& leg_dict, const Json&, const Json&,
                                            bool allow) {
            ++mark_requests;
            // Checked on each mark request: the caller has to pass true for the last flag.
            EXPECT_TRUE(allow);
            Json d = Json::object();
            const double strike = leg_dict["strike"].get<double>();
            // Strikes above 100 are marked 2.3 lower: the 100 leg gets 3.5 and the 110 leg 1.2, a
            // net price of 2.3.
            d["mark"] = quote_mark ? Json(*quote_mark - (strike > 100.0 ? 2.3 : 0.0)) : Json(nullptr);
            d["source"] = quote_mark ? "quote" : "unavailable";
            d["detail"] = quote_mark ? "Live option quote" : "";
            return d;
        };
        m.underlying_close_on_date = [this](const QString&, const QDate& day) -> std::optional<double> {
            ++close_requests;
            const auto it = closes.find(day);
            return it == closes.end() ? std::nullopt : std::optional<double>(it->second);
        };
        m.underlying_last = [this](const QString&) { return last; };
        return m;
    }
};

// 50 shares at 100 beside two 100/110 call spreads bought for 2.0 - 0.8 = 1.2 each. Expected
// option figures scale by 200, two contracts of 100 shares.
DualPathScenarioRecord tracked_scenario()
{
    DualPathScenarioRecord s;
    s.scenario_id = "s1";
    s.symbol = "AAPL";
    s.created_at = "2024-05-01T00:00:00Z";
    s.updated_at = "2024-05-01T00:00:00Z";
    s.target_date = "2024-05-17";
    s.entry_spot_price = 100.0;
    s.spot_price = 100.0;
    s.stock_lane.entry_price = 100.0;
    s.stock_lane.current_price = 100.0;
    s.stock_lane.share_quantity = 50.0;
    s.option_lane.legs = {leg("buy", "call", 100.0, 2.0, "2024-05-17", 2),
                          leg("sell", "call", 110.0, 0.8, "2024-05-17", 2)};
    return s;
}

class DualPathTrackingTest : public ::testing::Test {
protected:
    QDateTime now = new_york(2024, 5, 10, 12, 0);
    FakeMarket fake;
    void SetUp() override
    {
        // The clock reads the member at each call, so assigning to it in a test takes effect at
        // once.
        trade::set_utc_clock([this] { return now; });
    }
    void TearDown() override
    {
        // The installed callback points at this fixture and must be removed before the fixture is
        // destroyed.
        trade::set_utc_clock({});
        tzset();  // a test may have changed TZ
    }
};

}  // namespace

TEST(DualPathPl, LaneOpenPl)
{
    DualPathStockLaneRecord stock;
    stock.entry_price = 100.0;
    stock.current_price = 110.0;
    stock.share_quantity = 50.0;
    // (110 - 100) * 50 = 500; any side other than the exact text "long" flips the sign.
    EXPECT_EQ(stock_open_pl(stock), 500.0);
    stock.position_side = "short";
    EXPECT_EQ(stock_open_pl(stock), -500.0);
    stock.position_side = "Long";  // only exactly "long" is long
    EXPECT_EQ(stock_open_pl(stock), -500.0);
    stock.share_quantity.reset();
    EXPECT_FALSE(stock_open_pl(stock).has_value());

    DualPathOptionLaneRecord lane;
    lane.legs = {leg("buy", "call", 100.0, 2.0, "2024-05-17", 2), leg("sell", "call", 110.0, 0.8, "2024-05-17", 2)};
    lane.current_net_price = 9.0;
    // The bought leg gains (3.5 - 2.0) * 200 = 300 and the sold leg loses (1.2 - 0.8) * 200 = 80,
    // leaving 220. The call also writes the net price, 3.5 - 1.2, into the lane, which is why 9.0
    // was put there first.
    EXPECT_DOUBLE_EQ(*option_open_pl(lane, {3.5, 1.2}), 220.0);
    EXPECT_DOUBLE_EQ(*lane.current_net_price, 2.3);
    lane.current_net_price = 9.0;
    // Too many marks or a missing one gives no result, and the stored net price has to survive
    // both calls.
    EXPECT_FALSE(option_open_pl(lane, {3.5, 1.2, 1.0}).has_value());
    EXPECT_FALSE(option_open_pl(lane, {3.5, std::nullopt}).has_value());
    EXPECT_EQ(lane.current_net_price, 9.0);
    DualPathOptionLaneRecord empty;
    EXPECT_FALSE(option_open_pl(empty, {}).has_value());
    DualPathOptionLaneRecord zero;
    zero.legs = {leg("buy", "call", 100.0, 2.0, "2024-05-17", 0)};
    // A contract count of 0 is reckoned as 1: (3.0 - 2.0) * 100 = 100.
    EXPECT_DOUBLE_EQ(*option_open_pl(zero, {3.0}), 100.0);
}

TEST(DualPathSettlement, CloseStampsAndReadiness)
{
    // The stamp is 16:30 in New York, so it is 20:30 UTC in summer time and 21:30 in winter.
    EXPECT_EQ(expiration_close_timestamp(QDate(2024, 5, 17)), "2024-05-17T20:30:00Z");
    EXPECT_EQ(expiration_close_timestamp(QDate(2024, 1, 19)), "2024-01-19T21:30:00Z");
    // Both daylight-saving edges: the Friday before and after each change.
    EXPECT_EQ(expiration_close_timestamp(QDate(2024, 3, 8)), "2024-03-08T21:30:00Z");
    EXPECT_EQ(expiration_close_timestamp(QDate(2024, 3, 15)), "2024-03-15T20:30:00Z");
    EXPECT_EQ(expiration_close_timestamp(QDate(2024, 11, 1)), "2024-11-01T20:30:00Z");
    EXPECT_EQ(expiration_close_timestamp(QDate(2024, 11, 8)), "2024-11-08T21:30:00Z");
    // The boundary is inclusive: one second before 16:30 is too early, 16:30:00 itself is ready.
    EXPECT_FALSE(trade::expiration_settlement_ready(QDate(2024, 5, 17), new_york(2024, 5, 17, 16, 29, 59)));
    EXPECT_TRUE(trade::expiration_settlement_ready(QDate(2024, 5, 17), new_york(2024, 5, 17, 16, 30, 0)));
    // The leading date alone counts. Midnight UTC is still the 16th in New York, so converting the
    // time would give the wrong day.
    for (const char* text : {"2024-05-17", "2024-05-17T00:00:00Z", "2024-05-17 and more"}) {
        EXPECT_EQ(trade::expiration_day(text), QDate(2024, 5, 17)) << text;
    }
    EXPECT_FALSE(trade::expiration_day("05/17/2024").has_value());
}

TEST_F(DualPathTrackingTest, SettlesAtFourThirtyNewYorkTime)
{
    fake.closes[QDate(2024, 5, 17)] = 105.0;
    DualPathScenarioRecord s = tracked_scenario();
    // One second early the call must return before it asks for a close, as the request counter
    // below shows.
    EXPECT_FALSE(finalize_expired_option_scenario(s, fake.market(), std::nullopt, new_york(2024, 5, 17, 16, 29, 59)));
    EXPECT_EQ(s.tracking_status, "open");
    EXPECT_EQ(fake.close_requests, 0);

    now = new_york(2024, 5, 17, 16, 30);
    ASSERT_TRUE(finalize_expired_option_scenario(s, fake.market()));
    EXPECT_EQ(s.tracking_status, "closed");
    EXPECT_EQ(s.closed_at, "2024-05-17T20:30:00Z");
    EXPECT_EQ(s.close_spot_price, 105.0);
    EXPECT_EQ(s.spot_price, 105.0);
    // At a close of 105 the 100 call is worth 5 and the 110 call nothing; these values become the
    // exit prices.
    EXPECT_EQ(s.option_lane.legs[0].exit_price, 5.0);
    EXPECT_EQ(s.option_lane.legs[1].exit_price, 0.0);
    // The bought leg makes 600 and the sold leg keeps its premium of 160, together 760.
    EXPECT_DOUBLE_EQ(*s.option_lane.current_pnl, (5.0 - 2.0) * 200 - (0.0 - 0.8) * 200);
    EXPECT_DOUBLE_EQ(*s.option_lane.current_net_price, 5.0);
    EXPECT_EQ(s.stock_lane.current_price, 105.0);
    EXPECT_EQ(s.stock_lane.current_pnl, 250.0);
    EXPECT_EQ(s.updated_at, "2024-05-17T20:30:00Z");
    EXPECT_EQ(s.live_snapshot["close_spot_price"], 105.0);
    EXPECT_EQ(s.live_snapshot["option_marks"], Json::array({5.0, 0.0}));
    EXPECT_EQ(s.live_snapshot["option_mark_details"][0],
              Json({{"mark", 5.0},
                    {"source", "expiration close"},
                    {"detail", "Expired option settled using expiration close."}}));

    // Settled before: nothing changes, nothing is asked.
    const Json before = s.to_dict();
    EXPECT_FALSE(finalize_expired_option_scenario(s, fake.market()));
    EXPECT_EQ(s.to_dict(), before);
}

TEST_F(DualPathTrackingTest, EastOfNewYorkWaitsForTheNewYorkClose)
{
    // 01:00 on Saturday in Tokyo is Friday noon in New York: the machine's date is past the
    // expiration, New York's is not yet past 16:30.
    ScopedEnv env;
    env.set("TZ", QByteArray("Asia/Tokyo"));
    // The C library picks up the changed TZ only when told to.
    tzset();
    fake.closes[QDate(2024, 5, 17)] = 105.0;
    now = QDateTime(QDate(2024, 5, 18), QTime(1, 0), QTimeZone("Asia/Tokyo"));
    DualPathScenarioRecord s = tracked_scenario();
    EXPECT_FALSE(finalize_expired_option_scenario(s, fake.market()));
    EXPECT_EQ(s.tracking_status, "open");
    now = QDateTime(QDate(2024, 5, 18), QTime(5, 30), QTimeZone("Asia/Tokyo"));  // 16:30 in New York
    EXPECT_TRUE(finalize_expired_option_scenario(s, fake.market()));
}

TEST_F(DualPathTrackingTest, PriceSourcesAndPartialSettlement)
{
    now = new_york(2024, 6, 1, 12, 0);
    // No close of the day: the live snapshot's previous close, then its spot, then the last price.
    const struct {
        // The fake has no closes yet, so each row drops one more source. Text that reads as a
        // number is accepted ("97"), while "n/a" and "" pass to the next source.
        Json live;
        std::optional<double> last;
        const char* source;
        std::optional<double> close;
    } cases[] = {
        {{{"previous_close", "97"}, {"spot_price", 99.0}}, 90.0, "stored previous close", 97.0},
        {{{"previous_close", "n/a"}, {"spot_price", 99.0}}, 90.0, "stored live spot", 99.0},
        {{{"previous_close", ""}}, 90.0, "current spot fallback", 90.0},
        {Json::object(), std::nullopt, "unavailable", std::nullopt},
    };
    for (const auto& c : cases) {
        DualPathScenarioRecord s = tracked_scenario();
        s.live_snapshot = c.live;
        fake.last = c.last;
        const LegSettlementPrice p =
            settlement_price_for_expired_leg(s, s.option_lane.legs[0], QDate(2024, 5, 17), fake.market());
        EXPECT_EQ(p.source, c.source);
        EXPECT_EQ(p.close, c.close);
    }

    // A credit put spread settles worthless at 97: the lane keeps the credit.
    DualPathScenarioRecord credit = tracked_scenario();
    // Sold at 1.5 and bought at 0.5, the spread took in 1.0, or 100 for one contract. At 97 both
    // puts are out of the money, and " Put " has to be read as a put despite its spaces and
    // capital.
    credit.option_lane.legs = {leg("sell", " Put ", 95.0, 1.5), leg("buy", "put", 90.0, 0.5)};
    fake.closes[QDate(2024, 5, 17)] = 97.0;
    ASSERT_TRUE(finalize_expired_option_scenario(credit, fake.market()));
    EXPECT_DOUBLE_EQ(*credit.option_lane.current_pnl, 100.0);

    // Legs a week apart: the first settles, the scenario stays open until the second is due.
    DualPathScenarioRecord two = tracked_scenario();
    two.option_lane.legs = {leg("buy", "call", 100.0, 2.0, "2024-05-17"),
                            leg("sell", "call", 110.0, 0.8, "2024-05-24")};
    fake.closes[QDate(2024, 5, 17)] = 103.0;
    fake.closes[QDate(2024, 5, 24)] = 112.0;
    // False means the scenario did not close, not that it is unchanged: the first leg's exit price
    // and the close are already written.
    EXPECT_FALSE(
        finalize_expired_option_scenario(two, fake.market(), QDate(2024, 5, 20), new_york(2024, 5, 20, 12, 0)));
    EXPECT_EQ(two.option_lane.legs[0].exit_price, 3.0);
    EXPECT_FALSE(two.option_lane.legs[1].exit_price.has_value());
    EXPECT_EQ(two.close_spot_price, 103.0);
    EXPECT_EQ(two.tracking_status, "open");
    // With a close stored, the first leg keeps its price; the second settles at its own day's close.
    ASSERT_TRUE(
        finalize_expired_option_scenario(two, fake.market(), QDate(2024, 5, 24), new_york(2024, 5, 24, 16, 30)));
    // The closing time and close price come from the last leg to settle, so 112 replaces the
    // earlier 103.
    EXPECT_EQ(two.closed_at, "2024-05-24T20:30:00Z");
    EXPECT_EQ(two.close_spot_price, 112.0);
    // Pricing this leg again at 112 would give 12; it must stay at 103 - 100 = 3.
    EXPECT_EQ(two.option_lane.legs[0].exit_price, 3.0);
    EXPECT_EQ(two.option_lane.legs[1].exit_price, 2.0);

    // Later leg first: nothing settles before the later expiration.
    DualPathScenarioRecord reversed = tracked_scenario();
    reversed.option_lane.legs = {leg("sell", "call", 110.0, 0.8, "2024-05-24"),
                                 leg("buy", "call", 100.0, 2.0, "2024-05-17")};
    EXPECT_FALSE(
        finalize_expired_option_scenario(reversed, fake.market(), QDate(2024, 5, 20), new_york(2024, 5, 20, 12, 0)));
    EXPECT_FALSE(reversed.option_lane.legs[1].exit_price.has_value());
}

TEST_F(DualPathTrackingTest, StoredCloseAndUnreadableExpiration)
{
    now = new_york(2024, 6, 1, 12, 0);
    DualPathScenarioRecord s = tracked_scenario();
    // A stored close together with exit prices is enough to finish without asking the market. The
    // closing time differs from the usual 20:30 stamp, so recomputing it would show.
    s.close_spot_price = 104.0;
    s.closed_at = "2024-05-18T00:00:00Z";
    for (auto& l : s.option_lane.legs) {
        l.exit_price = 1.0;
    }
    ASSERT_TRUE(finalize_expired_option_scenario(s, fake.market()));
    EXPECT_EQ(fake.close_requests, 0);
    EXPECT_EQ(s.closed_at, "2024-05-18T00:00:00Z");
    for (const Json& d : s.live_snapshot["option_mark_details"]) {
        EXPECT_EQ(d["source"], "stored expiration close");
    }

    // A leg with an exit price but no stored close gets a fresh one.
    DualPathScenarioRecord fresh = tracked_scenario();
    // 42 fits no close used here, so the result shows whether the old price was replaced by 103 -
    // 100 = 3.
    fresh.option_lane.legs[0].exit_price = 42.0;
    fake.closes[QDate(2024, 5, 17)] = 103.0;
    ASSERT_TRUE(finalize_expired_option_scenario(fresh, fake.market()));
    EXPECT_EQ(fresh.option_lane.legs[0].exit_price, 3.0);

    DualPathScenarioRecord odd = tracked_scenario();
    // One unreadable expiration does not stop the scenario from closing. That leg gets a null
    // mark, so the lane has no profit figure and its net price stays at 7.
    odd.option_lane.legs[1].expiration = "05/17/2024";
    odd.option_lane.current_net_price = 7.0;
    ASSERT_TRUE(finalize_expired_option_scenario(odd, fake.market()));
    EXPECT_EQ(odd.live_snapshot["option_marks"], Json::array({3.0, nullptr}));
    EXPECT_EQ(odd.live_snapshot["option_mark_details"][1]["detail"], "Option leg is missing expiration.");
    EXPECT_FALSE(odd.option_lane.current_pnl.has_value());
    EXPECT_EQ(odd.option_lane.current_net_price, 7.0);

    DualPathScenarioRecord unreadable = tracked_scenario();
    // With no readable expiration at all there is no day to settle on, so the scenario does not
    // close.
    for (auto& l : unreadable.option_lane.legs) {
        l.expiration = "soon";
    }
    EXPECT_FALSE(finalize_expired_option_scenario(unreadable, fake.market()));
}

TEST_F(DualPathTrackingTest, RefreshRemarksBothLanesAndKeepsOneEntryPerMarketDay)
{
    DualPathScenarioRecord s = tracked_scenario();
    s.company_name = "Old";
    refresh_dual_path_scenario_live(s, fake.market());
    EXPECT_EQ(s.company_name, "Apple Inc.");
    EXPECT_EQ(s.spot_price, 110.0);
    EXPECT_EQ(s.previous_close, 108.0);
    EXPECT_EQ(s.stock_lane.current_price, 110.0);
    // (110 - 100) * 50 = 500 for the shares, against 220 for the spreads as marked by the fake;
    // the leader text below reports the difference of 280.
    EXPECT_EQ(s.stock_lane.current_pnl, 500.0);
    EXPECT_DOUBLE_EQ(*s.option_lane.current_pnl, 220.0);
    EXPECT_DOUBLE_EQ(*s.option_lane.current_net_price, 2.3);
    EXPECT_EQ(s.live_snapshot["option_marks"].size(), 2u);
    EXPECT_EQ(s.live_snapshot["option_mark_details"][0]["source"], "quote");
    EXPECT_EQ(s.updated_at, "2024-05-01T00:00:00Z");  // the store stamps it on save
    ASSERT_EQ(s.snapshot_history.size(), 1u);
    const Json& entry = s.snapshot_history[0];
    std::vector<std::string> keys;
    for (auto it = entry.begin(); it != entry.end(); ++it) {
        keys.push_back(it.key());
    }
    // The comparison covers order as well as names, and the order is not alphabetical, so it also
    // relies on Json keeping insertion order.
    EXPECT_EQ(keys, (std::vector<std::string>{"as_of", "captured_at", "target_date", "basket_window_id",
                                              "basket_window_label", "spot_price", "stock_pnl", "option_pnl", "leader",
                                              "live_snapshot"}));
    EXPECT_EQ(entry["as_of"], "2024-05-10");
    EXPECT_EQ(entry["leader"], "Stock lane is ahead by $280.00.");

    // Same market date: the entry is replaced; a new date appends.
    now = now.addSecs(3600);
    fake.live["spot_price"] = 111.0;
    refresh_dual_path_scenario_live(s, fake.market());
    ASSERT_EQ(s.snapshot_history.size(), 1u);
    EXPECT_EQ(s.snapshot_history[0]["spot_price"], 111.0);
    // An hour after noon in New York is 17:00 UTC: the replacing entry carries the new capture
    // time.
    EXPECT_EQ(s.snapshot_history[0]["captured_at"], "2024-05-10T17:00:00Z");
    fake.live["as_of"] = "2024-05-13";
    refresh_dual_path_scenario_live(s, fake.market());
    EXPECT_EQ(s.snapshot_history.size(), 2u);

    // capture_history false leaves the history alone.
    fake.live["as_of"] = "2024-05-14";
    RefreshOptions quiet;
    quiet.capture_history = false;
    refresh_dual_path_scenario_live(s, fake.market(), quiet);
    EXPECT_EQ(s.snapshot_history.size(), 2u);

    // A given context without a company name keeps the name and saves the lookup.
    RefreshOptions with_context;
    // A default context still counts as given, so no lookup is made. The live data does carry a
    // company name, but the stored name is kept over it.
    with_context.symbol_context = SymbolLookupResult{};
    s.company_name = "Kept";
    const int lookups = fake.lookups;
    refresh_dual_path_scenario_live(s, fake.market(), with_context);
    EXPECT_EQ(s.company_name, "Kept");
    EXPECT_EQ(fake.lookups, lookups);
}

TEST_F(DualPathTrackingTest, HistoryIsCappedAtForty)
{
    DualPathScenarioRecord s = tracked_scenario();
    for (int i = 0; i < 40; ++i) {
        // The dates run from 2024-01-01 to 2024-02-09, filling the history exactly to its limit.
        s.snapshot_history.push_back(Json{{"as_of", QDate(2024, 1, 1).addDays(i).toString(Qt::ISODate).toStdString()}});
    }
    s.live_snapshot = {{"as_of", "2024-02-09"}};  // the last entry's date
    capture_snapshot_history(s);
    ASSERT_EQ(s.snapshot_history.size(), 40u);
    EXPECT_EQ(s.snapshot_history.front()["as_of"], "2024-01-01");
    EXPECT_EQ(s.snapshot_history.back()["leader"], "No live marks yet.");
    EXPECT_FALSE(s.snapshot_history.back().contains("basket_window_id"));  // kept from the old entry

    // A new date makes a 41st entry, so the oldest one is dropped from the front.
    s.live_snapshot = {{"as_of", "2024-02-10"}};
    capture_snapshot_history(s);
    ASSERT_EQ(s.snapshot_history.size(), 40u);
    EXPECT_EQ(s.snapshot_history.front()["as_of"], "2024-01-02");
    EXPECT_EQ(s.snapshot_history.back()["as_of"], "2024-02-10");

    // Without a market date: updated_at, then created_at, then the clock.
    DualPathScenarioRecord bare = tracked_scenario();
    bare.updated_at.clear();
    capture_snapshot_history(bare);
    EXPECT_EQ(bare.snapshot_history.back()["as_of"], "2024-05-01T00:00:00Z");
    bare.created_at.clear();
    capture_snapshot_history(bare);
    // With both stamps empty the clock is used: noon in New York is 16:00 UTC.
    EXPECT_EQ(bare.snapshot_history.back()["as_of"], "2024-05-10T16:00:00Z");
}

TEST_F(DualPathTrackingTest, RefreshWithoutAPriceFailsAndKeepsTheStoredValues)
{
    DualPathScenarioRecord s = tracked_scenario();
    refresh_dual_path_scenario_live(s, fake.market());
    // The whole record is kept for comparison, so a change to any serialised field before the
    // exception would show.
    const Json stored = s.to_dict();

    fake.live = {{"company_name", ""},
                 {"spot_price", nullptr},
                 {"previous_close", nullptr},
                 {"error_text", "Could not load market data for AAPL."}};
    try {
        refresh_dual_path_scenario_live(s, fake.market());
        ADD_FAILURE() << "a refresh without a price succeeded";
    } catch (const LiveSnapshotUnavailable& e) {
        EXPECT_STREQ(e.what(), "Could not load market data for AAPL.");
    }
    EXPECT_EQ(s.to_dict(), stored);

    // A new scenario's first marking does not insist: it keeps the stored spot and marks the legs.
    RefreshOptions first;
    first.require_live_price = false;
    refresh_dual_path_scenario_live(s, fake.market(), first);
    // 110 is the spot stored by the first refresh, not the original 100.
    EXPECT_EQ(s.spot_price, 110.0);
    EXPECT_EQ(s.stock_lane.current_price, 110.0);
    EXPECT_EQ(s.live_snapshot["error_text"], "Could not load market data for AAPL.");
}

TEST_F(DualPathTrackingTest, EntrySpotLegsAndMissingMarks)
{
    DualPathScenarioRecord s = tracked_scenario();
    // An entry spot of 0 counts as missing and is filled from the entry snapshot.
    s.entry_spot_price = 0.0;
    s.entry_snapshot = {{"spot_price", 101.5}};
    // Without marks the profit figure is cleared, while the last known net price of 4 is kept.
    fake.quote_mark.reset();
    s.option_lane.current_net_price = 4.0;
    refresh_dual_path_scenario_live(s, fake.market());
    EXPECT_EQ(s.entry_spot_price, 101.5);
    EXPECT_EQ(s.live_snapshot["option_marks"], Json::array({nullptr, nullptr}));
    EXPECT_FALSE(s.option_lane.current_pnl.has_value());
    EXPECT_EQ(s.option_lane.current_net_price, 4.0);

    DualPathScenarioRecord not_a_number = tracked_scenario();
    // NaN is treated as missing too, and the snapshot's price may be text.
    not_a_number.entry_spot_price = std::numeric_limits<double>::quiet_NaN();
    not_a_number.entry_snapshot = {{"spot_price", "99.5"}};
    refresh_dual_path_scenario_live(not_a_number, fake.market());
    EXPECT_EQ(not_a_number.entry_spot_price, 99.5);

    DualPathScenarioRecord bare = tracked_scenario();
    // Neither a stored entry spot nor a snapshot price is set here, so the old spot of 100 has to
    // be taken before the live 110 overwrites it.
    bare.entry_spot_price.reset();
    bare.option_lane.legs.clear();
    refresh_dual_path_scenario_live(bare, fake.market());
    EXPECT_EQ(bare.entry_spot_price, 100.0);  // the spot before this refresh
    EXPECT_EQ(bare.live_snapshot["option_marks"], Json::array());
    EXPECT_EQ(bare.live_snapshot["option_mark_details"], Json::array());
    EXPECT_FALSE(bare.option_lane.current_pnl.has_value());
}

TEST_F(DualPathTrackingTest, SettledScenarioKeepsItsFiguresOnLaterRefreshes)
{
    fake.closes[QDate(2024, 5, 17)] = 105.0;
    now = new_york(2024, 5, 20, 10, 0);
    DualPathScenarioRecord s = tracked_scenario();
    // The clock is past expiration, so this refresh settles the scenario; the history entry holds
    // the close of 105 and not the live 110.
    refresh_dual_path_scenario_live(s, fake.market());
    ASSERT_EQ(s.tracking_status, "closed");
    ASSERT_EQ(s.snapshot_history.size(), 1u);
    EXPECT_EQ(s.snapshot_history[0]["spot_price"], 105.0);
    const Json settled = s.to_dict();

    // A new price and a new market date would normally change the marks and add a history entry; a
    // closed scenario must ignore both and request no marks.
    fake.live["spot_price"] = 150.0;
    fake.live["as_of"] = "2024-05-21";
    const int marks = fake.mark_requests;
    refresh_dual_path_scenario_live(s, fake.market());
    EXPECT_EQ(s.to_dict(), settled);
    EXPECT_EQ(fake.mark_requests, marks);
}
