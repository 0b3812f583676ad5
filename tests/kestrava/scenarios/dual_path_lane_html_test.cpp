/*
 * Checks the text and HTML built from a scenario record, then how refreshed marks are written back
 * to a JSON store. The rendering tests start from sample(), change a few fields and render again,
 * so later assertions depend on the edits above them. The store test acts out a refresh that works
 * on cloned records while the stored ones are deleted or edited: save_tracked_refresh must merge
 * new marks by scenario id without bringing back a deleted record or undoing an edit.
 */
#include "kestrava/scenarios/dual_path_lane_html.h"
#include "kestrava/scenarios/dual_path_refresh_store.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

using namespace kestrava;
using namespace kestrava::dual_path;

namespace {

DualPathScenarioRecord sample()
{
    DualPathScenarioRecord s;
    s.symbol = "AAPL";
    s.budget = 5000;
    s.timeframe_label = "End of week";
    s.option_lane.label = "Bull Call Spread";
    s.updated_at = "2024-05-03T14:30:00Z";
    s.live_snapshot = Json::object();
    return s;
}

}  // namespace

TEST(DualPathLaneHtml, StatusLineStates)
{
    DualPathScenarioRecord s = sample();
    EXPECT_EQ(scenario_status_line(s),
              "AAPL | Budget $5,000.00 | Target window End of week | Live marks 2024-05-03 14:30 | Snapshots 0");
    // The time comes from updated_at first; once that is empty the snapshot's as_of takes over,
    // and its bare date is shown as 00:00.
    s.updated_at.clear();
    EXPECT_TRUE(scenario_status_line(s).contains("| Live marks pending |"));
    s.live_snapshot["as_of"] = "2024-05-03";
    EXPECT_TRUE(scenario_status_line(s).contains("| Live marks 2024-05-03 00:00 |"));
    s.live_snapshot = Json::object();
    // A closed scenario shows its close time in place of the live marks, and falls back to "at
    // expiration" when closed_at is empty.
    s.tracking_status = "closed";
    s.closed_at = "2024-06-21T20:30:00Z";
    EXPECT_TRUE(scenario_status_line(s).contains("| Closed 2024-06-21 20:30 |"));
    s.closed_at.clear();
    EXPECT_TRUE(scenario_status_line(s).contains("| Closed at expiration |"));
}

TEST(DualPathLaneHtml, SummaryLineAndBearishFallback)
{
    DualPathScenarioRecord s = sample();
    // An empty direction reads as Bearish, and the basket label replaces the "End of week"
    // timeframe.
    s.direction = "";
    s.basket_window_label = "4-week basket ending 2024-06-01";
    EXPECT_EQ(scenario_summary_line(s),
              "AAPL | Bearish | Bull Call Spread | 4-week basket ending 2024-06-01 | No live marks yet.");
}

TEST(DualPathLaneHtml, PanesToneEscapeAndMatchMarksByPosition)
{
    DualPathScenarioRecord s = sample();
    s.stock_lane.position_side = "short";
    s.stock_lane.max_loss_text = "Unlimited";
    s.stock_lane.pros = {"<b>cheap</b>"};
    s.option_lane.max_risk = 400.0;
    s.option_lane.max_risk_text = "$400";
    // The lanes are 0.004 apart, less than a cent. An exact comparison would put the stock lane
    // ahead and add a pill.
    s.stock_lane.current_pnl = 100.004;
    s.option_lane.current_pnl = 100.0;
    for (int i = 0; i < 3; ++i) {
        trade::OptionLegRecord leg;
        // Legs two and three are identical but there are only two marks. By position, leg two
        // takes 2.25 and leg three shows "-"; a lookup by strike would give both the same price.
        leg.strike = i == 0 ? 150.0 : 152.5;
        leg.expiration = "2024-06-21";
        s.option_lane.legs.push_back(leg);
    }
    s.live_snapshot["option_marks"] = Json::array({1.5, 2.25});

    const QString stock = stock_lane_html(s);
    const QString option = option_lane_html(s);
    EXPECT_TRUE(stock.contains("color:#991b1b; padding:2px 6px; border-radius:6px;'>Unlimited</span>"));
    EXPECT_TRUE(option.contains("color:#166534; padding:2px 6px; border-radius:6px;'>$400</span>"));
    EXPECT_TRUE(stock.contains("<b>Live P/L:</b> $100.00<br/>"));  // inside the tie: no pill
    EXPECT_TRUE(stock.contains("<li>&lt;b&gt;cheap&lt;/b&gt;</li>"));
    EXPECT_TRUE(option.contains("<li>Buy 1 CALL 150.0 exp 2024-06-21 | Entry - | Live $1.50</li>"));
    EXPECT_TRUE(option.contains("<li>Buy 1 CALL 152.5 exp 2024-06-21 | Entry - | Live -</li>"));
    EXPECT_FALSE(stock.contains("Close Spot"));
    s.tracking_status = "closed";
    s.close_spot_price = 151.0;
    EXPECT_TRUE(stock_lane_html(s).contains("<b>Close Spot:</b> $151.00<br/>"));
}

TEST(DualPathRefreshStore, DeletedScenariosStayDeletedAndOthersKeepTheirOwnFields)
{
    // Declared before the store so that the directory outlives it; QTemporaryDir removes the
    // folder when the test ends.
    QTemporaryDir dir;
    DualPathStore store(dir.filePath("dual_path_trax.json"));
    DualPathScenarioRecord kept = sample();
    DualPathScenarioRecord gone = sample();
    gone.symbol = "MSFT";
    store.upsert_scenario(kept);
    store.upsert_scenario(gone);

    DualPathScenarioRecord kept_copy = kept.clone();
    DualPathScenarioRecord gone_copy = gone.clone();
    kept_copy.stock_lane.current_pnl = 42.0;
    kept_copy.thesis_text = "stale text from the copy";
    gone_copy.stock_lane.current_pnl = 7.0;

    // The delete and the edit come after the clones were taken, so both clones are now out of
    // date.
    ASSERT_TRUE(store.delete_scenario(gone.scenario_id));
    DualPathScenarioRecord edited = *store.get_scenario(kept.scenario_id);
    edited.thesis_text = "written while the run was going";
    store.upsert_scenario(edited);

    const TrackedRefreshSave result = save_tracked_refresh(store, {kept_copy, gone_copy});
    EXPECT_EQ(result.saved_ids, std::vector<QString>{kept.scenario_id});
    EXPECT_EQ(result.skipped, 1);
    EXPECT_TRUE(result.error.isEmpty());
    EXPECT_FALSE(store.get_scenario(gone.scenario_id).has_value());
    const DualPathScenarioRecord after = *store.get_scenario(kept.scenario_id);
    EXPECT_EQ(after.stock_lane.current_pnl, 42.0);
    EXPECT_EQ(after.thesis_text, "written while the run was going");
}
