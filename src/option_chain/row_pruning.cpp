/*
 * Filters option chain rows by quote quality. The public functions all end in prune, which works
 * on positions: a first pass judges the rows and counts viable peers per dominance bucket, a
 * second applies the verdicts against those counts. The passes cannot be merged, since a viable
 * peer may stand after the weak row it displaces.
 */
#include "option_chain/row_pruning.h"

#include <unordered_map>

#include "option_chain/row_quality.h"

namespace option_chain {

namespace {

using ViableCounts = std::unordered_map<DominanceBucket, int, DominanceBucketHash>;

// Judges every row once, counts viable peers per bucket, then keeps what the verdicts allow.
// `keep_other` decides for entries that are not rows (Json only).
template <typename Row, typename IsRow, typename KeepOther>
std::vector<std::size_t> prune(const std::vector<Row>& rows, IsRow is_row, KeepOther keep_other)
{
    std::vector<std::size_t> kept;
    if (rows.empty()) {
        return kept;
    }
    // Entries that are not rows keep a default verdict, so verdicts and rows share the same index.
    std::vector<RowQuality> verdicts(rows.size());
    ViableCounts viable;
    viable.reserve(rows.size() / 4 + 1);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!is_row(rows[i])) {
            continue;
        }
        verdicts[i] = classify_option_row_quality(rows[i]);
        if (verdicts[i].viable_peer) {
            ++viable[dominance_bucket(rows[i])];
        }
    }
    kept.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!is_row(rows[i])) {
            if (keep_other) {
                kept.push_back(i);
            }
            continue;
        }
        const RowQuality& verdict = verdicts[i];
        if (verdict.hard_reject) {
            continue;
        }
        // A weak row is never its own peer, because each condition that makes a row weak also
        // rules out viable_peer. Given a weak and a viable row in one bucket and a lone weak row
        // in another, the first is dropped and the other two stay.
        if (verdict.weak && !viable.empty()) {
            const auto it = viable.find(dominance_bucket(rows[i]));
            if (it != viable.end() && it->second >= 1) {
                continue;
            }
        }
        kept.push_back(i);
    }
    return kept;
}

bool is_mapping(const Json& row)
{
    return row.is_object();
}

}  // namespace

// No spot reaches dominance_bucket here, so typed rows are grouped by steps of strike, not of
// moneyness.
std::vector<std::size_t> adaptive_prune_indices(const std::vector<OptionChainRow>& rows)
{
    return prune(
        rows, [](const OptionChainRow&) { return true; }, false);
}

std::vector<std::size_t> adaptive_prune_indices(const std::vector<Json>& rows)
{
    return prune(rows, is_mapping, false);
}

std::vector<OptionChainRow> adaptive_prune_option_rows(const std::vector<OptionChainRow>& rows)
{
    std::vector<OptionChainRow> out;
    for (std::size_t i : adaptive_prune_indices(rows)) {
        out.push_back(rows[i]);
    }
    return out;
}

std::vector<Json> adaptive_prune_option_rows(const std::vector<Json>& rows)
{
    std::vector<Json> out;
    for (std::size_t i : adaptive_prune_indices(rows)) {
        out.push_back(rows[i]);
    }
    return out;
}

Json adaptive_prune_option_row_items(const Json& items)
{
    Json out = Json::array();
    if (!items.is_array() || items.empty()) {
        return out;
    }
    const std::vector<Json> entries(items.begin(), items.end());
    for (std::size_t i : prune(entries, is_mapping, true)) {
        out.push_back(entries[i]);
    }
    return out;
}

}  // namespace option_chain
