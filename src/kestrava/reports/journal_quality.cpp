/*
 * Reduces the journal's trades to two digests: how many carry a thesis, journal entries or a
 * review, and a row per option trade with its legs tallied. Each is built in one pass that only
 * reads the trades and keeps no state between calls, so both can run at once over the same list.
 * The percentages derive from the counts, and the option rows take their P/L from a list the
 * caller has already computed, matched by position.
 */
#include "kestrava/reports/journal_quality.h"

#include <algorithm>

#include "base/report_math.h"

namespace kestrava {

using trade::TradeRecord;

namespace {

// The word may stand anywhere in the kind or the title, in either case, so an entry titled "Weekly
// Review" counts whatever its kind.
bool is_review_entry(const trade::JournalEntryRecord& entry)
{
    const QString needle = QStringLiteral("review");
    return entry.kind.toLower().contains(needle) || entry.title.toLower().contains(needle);
}

bool has_review(const TradeRecord& trade)
{
    return std::any_of(trade.journal_entries.begin(), trade.journal_entries.end(), is_review_entry);
}

// None, not 0, for an empty journal, which also avoids a division by zero; 3 of 4 trades gives
// 75.0.
std::optional<double> coverage(std::int64_t count, std::int64_t total)
{
    if (total == 0) {
        return std::nullopt;
    }
    return static_cast<double>(count) / static_cast<double>(total) * 100.0;
}

}  // namespace

bool has_thesis(const TradeRecord& trade)
{
    return !trade.thesis_summary.isEmpty() || !trade.thesis_notes.isEmpty() || !trade.thesis_tags.empty();
}

JournalQualitySummary journal_quality(const std::vector<TradeRecord>& trades)
{
    const auto total = static_cast<std::int64_t>(trades.size());
    std::int64_t with_thesis = 0;
    std::int64_t with_journal = 0;
    std::int64_t with_review = 0;
    for (const TradeRecord& trade : trades) {
        with_thesis += has_thesis(trade) ? 1 : 0;
        with_journal += trade.journal_entries.empty() ? 0 : 1;
        // A trade without entries has no review either, so it counts in both missing_journal and
        // missing_review.
        with_review += has_review(trade) ? 1 : 0;
    }
    JournalQualitySummary quality;
    quality.total = total;
    quality.with_thesis = with_thesis;
    quality.with_journal = with_journal;
    quality.with_review = with_review;
    quality.missing_thesis = total - with_thesis;
    quality.missing_journal = total - with_journal;
    quality.missing_review = total - with_review;
    quality.thesis_coverage_pct = coverage(with_thesis, total);
    quality.journal_coverage_pct = coverage(with_journal, total);
    quality.review_coverage_pct = coverage(with_review, total);
    return quality;
}

std::vector<OptionReportRow> option_report_rows(const std::vector<TradeRecord>& trades,
                                                const std::vector<std::optional<double>>& known)
{
    std::vector<OptionReportRow> rows;
    for (size_t i = 0; i < trades.size(); ++i) {
        const TradeRecord& trade = trades[i];
        if (!trade.is_option()) {
            continue;
        }
        std::int64_t open_legs = 0;
        std::int64_t closed_legs = 0;
        std::int64_t open_contracts = 0;
        std::int64_t all_contracts = 0;
        std::int64_t calls = 0;
        std::int64_t puts = 0;
        for (const trade::OptionLegRecord& leg : trade.option_legs) {
            const auto contracts = static_cast<std::int64_t>(leg.contracts);
            all_contracts += contracts;
            if (leg.exit_price.has_value()) {
                ++closed_legs;
            } else {
                ++open_legs;
                open_contracts += contracts;
            }
            calls += leg.right == QStringLiteral("call") ? 1 : 0;
            puts += leg.right == QStringLiteral("put") ? 1 : 0;
        }
        OptionReportRow row;
        row.trade_id = trade.trade_id;
        row.symbol = trade.symbol;
        row.status = trade::normalize_status(trade.status);
        row.strategy = trade.strategy_label();
        row.legs = static_cast<std::int64_t>(trade.option_legs.size());
        row.open_legs = open_legs;
        row.closed_legs = closed_legs;
        // While a leg is open only the open size shows: legs of 2 open and 3 closed contracts give
        // 2, and once both are closed 5.
        row.contracts = open_legs > 0 ? open_contracts : all_contracts;
        row.calls = calls;
        row.puts = puts;
        // `i` counts stock trades too, so `known` must run parallel to `trades`, not to the rows.
        row.known_pl = known.at(i);
        rows.push_back(std::move(row));
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const OptionReportRow& a, const OptionReportRow& b) { return a.symbol < b.symbol; });
    return rows;
}

}  // namespace kestrava
