/*
 * Checks which option rows survive pruning when they share a bucket of right, expiration and
 * rounded strike. Impossible rows go in any case, weak rows go only when a viable row sits in the
 * same bucket, and the rest stay in their input order. The same rule is run over JSON rows, over a
 * mixed JSON array and over typed rows, and the variants are compared with each other. Without a
 * spot price the strike bucket is strike / 5, rounded half to even.
 */
#include <gtest/gtest.h>

#include "option_chain/row_pruning.h"

using namespace option_chain;

namespace {

// The fields are applied last, so they can replace the defaults, including the strike.
Json row(double strike, Json fields, const char* type = "C", const char* expiration = "2026-03-20")
{
    Json r = Json{{"type", type}, {"expiration", expiration}, {"strike", strike}, {"dte", 30}};
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        r[it.key()] = it.value();
    }
    return r;
}

const Json VIABLE = {{"bid", 1.00}, {"ask", 1.10}, {"volume", 10}, {"openInterest", 100}};
// Prices and liquidity equal those of VIABLE; the two estimated flags alone make the row weak.
const Json WEAK = {{"bid", 1.00},         {"ask", 1.10},           {"volume", 10},
                   {"openInterest", 100}, {"bid_estimated", true}, {"ask_estimated", true}};
const Json CROSSED = {{"bid", 1.2}, {"ask", 1.0}, {"volume", 10}, {"openInterest", 100}};

std::vector<double> strikes(const std::vector<Json>& rows)
{
    std::vector<double> out;
    for (const Json& r : rows) {
        out.push_back(r.value("strike", -1.0));
    }
    return out;
}

}  // namespace

TEST(RowPruning, WeakRowGoesOnlyBesideAViablePeer)
{
    // 100, 102 and 101 divided by 5 give 20, 20.4 and 20.2, so the three rows share bucket 20.
    const std::vector<Json> rows = {row(100, VIABLE), row(102, WEAK), row(101, CROSSED)};
    EXPECT_EQ(strikes(adaptive_prune_option_rows(rows)), std::vector<double>({100}));

    // 107.5 / 5 = 21.5 rounds to the even 22: another bucket, so the weak row stays.
    const std::vector<Json> apart = {row(107.5, VIABLE), row(102, WEAK), row(101, CROSSED)};
    EXPECT_EQ(strikes(adaptive_prune_option_rows(apart)), std::vector<double>({107.5, 102}));
}

TEST(RowPruning, BucketsSeparateRightsAndExpirations)
{
    // The strikes all fall into bucket 20, so only the right and the expiration keep the weak
    // calls away from the viable rows.
    const std::vector<Json> rows = {row(100, WEAK, "C"), row(100, VIABLE, "P"), row(101, WEAK, "C", "2026-03-27"),
                                    row(100, VIABLE, "C", "2026-04-17")};
    EXPECT_EQ(adaptive_prune_option_rows(rows).size(), 4u);
}

TEST(RowPruning, ThinStretchesKeepTheirBestRows)
{
    // Several weak rows without a viable peer all stay; a row without a bid is neither weak nor
    // viable and stays beside a viable peer.
    const std::vector<Json> weak_only = {row(100, WEAK), row(101, WEAK), row(99, WEAK)};
    EXPECT_EQ(adaptive_prune_option_rows(weak_only), weak_only);
    const std::vector<Json> no_bid = {row(100, VIABLE), row(101, {{"ask", 1.1}, {"volume", 5}})};
    EXPECT_EQ(adaptive_prune_option_rows(no_bid), no_bid);
    EXPECT_TRUE(adaptive_prune_option_rows(std::vector<Json>{}).empty());
}

TEST(RowPruning, ItemsKeepNonMappingsInPlace)
{
    // Entries that are not mappings belong to no bucket and keep their place among the surviving
    // rows.
    const Json items = Json::array({row(100, VIABLE), "marker", row(102, WEAK), 7, row(101, CROSSED)});
    const Json kept = adaptive_prune_option_row_items(items);
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[0]["strike"], 100.0);
    EXPECT_EQ(kept[1], "marker");
    EXPECT_EQ(kept[2], 7);
    // Mappings only: the same as the row pruning.
    const std::vector<Json> rows = {row(100, VIABLE), row(102, WEAK), row(101, CROSSED)};
    EXPECT_EQ(adaptive_prune_option_row_items(Json(rows)), Json(adaptive_prune_option_rows(rows)));
    EXPECT_EQ(adaptive_prune_option_row_items(Json()), Json::array());
    // The plain pruning drops what is not a mapping.
    EXPECT_EQ(adaptive_prune_option_rows(std::vector<Json>(items.begin(), items.end())).size(), 1u);
}

TEST(RowPruning, TypedRowsPruneLikeTheirMappings)
{
    std::vector<OptionChainRow> typed;
    std::vector<Json> dicts;
    // Strike 130 is alone in bucket 26, so its weak row stays. Strike 0 is rejected although its
    // quote is good, which leaves indices 0 and 3.
    const Json sources[] = {row(100, VIABLE), row(102, WEAK), row(101, CROSSED), row(130, WEAK), row(0, VIABLE)};
    for (const Json& source : sources) {
        typed.push_back(OptionChainRow::from_dict(source));
        dicts.push_back(typed.back().to_dict());
    }
    EXPECT_EQ(adaptive_prune_indices(typed), adaptive_prune_indices(dicts));
    EXPECT_EQ(adaptive_prune_indices(typed), std::vector<std::size_t>({0, 3}));
    const auto kept = adaptive_prune_option_rows(typed);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[1], typed[3]);
}

TEST(RowPruning, InfiniteStrikeIsDroppedWithoutFailing)
{
    // The text "inf" reads as an infinite strike and is rejected. 1e300 is finite, so that row is
    // merely weak, and with no viable peer in its saturated bucket it stays.
    const std::vector<Json> rows = {
        row(100, VIABLE),
        Json{{"type", "C"}, {"strike", "inf"}, {"bid", 1.0}, {"ask", 1.1}, {"volume", 0}, {"openInterest", 0}},
        Json{{"type", "C"}, {"strike", 1e300}, {"bid_estimated", true}, {"ask_estimated", true}}};
    const auto kept = adaptive_prune_option_rows(rows);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[1]["strike"], 1e300);
}
