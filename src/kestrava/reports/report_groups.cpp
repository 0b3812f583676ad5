/*
 * Sorts trades into named groups and sums up the results of each, for strategies and symbols
 * through a key function and for thesis tags directly. Both paths fill a Grouping, take the known
 * realized values of each group, and order the finished rows. Groups hold pointers into the
 * caller's trades, so they live only within one call. Open trades count towards a group's size but
 * not towards its P/L, win rate or average.
 */
#include "kestrava/reports/report_groups.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QHash>

#include "base/report_math.h"
#include "trade/trade_pl.h"

namespace kestrava {

using trade::TradeRecord;

namespace {

struct Group {
    QString key;
    std::vector<const TradeRecord*> trades;
};

// Groups in first-met order, each keeping its trades in input order.
class Grouping {
public:
    std::vector<Group>& groups() { return groups_; }
    // The hash stores positions, not pointers, because growing `groups_` moves the groups in
    // memory. The position is taken before the push: with two groups present, the new one is filed
    // under 2, where it then lands.
    void add(const QString& key, const TradeRecord* trade)
    {
        const auto found = index_.constFind(key);
        if (found != index_.constEnd()) {
            groups_[*found].trades.push_back(trade);
            return;
        }
        index_.insert(key, groups_.size());
        groups_.push_back(Group{key, {trade}});
    }

private:
    std::vector<Group> groups_;
    QHash<QString, std::size_t> index_;
};

// Can be shorter than the group, even empty, so averages and win rates divide by the number of
// these values and not by the number of trades.
std::vector<double> known_realized_values(const std::vector<const TradeRecord*>& trades)
{
    std::vector<double> values;
    for (const TradeRecord* trade : trades) {
        if (trade::normalize_status(trade->status) != trade::CLOSED_STATUS) {
            continue;
        }
        if (const std::optional<double> pl = trade::realized_pl(*trade)) {
            values.push_back(*pl);
        }
    }
    return values;
}

}  // namespace

// None for no values keeps "no known result" apart from an average of 0.
std::optional<double> mean_of(const std::vector<double>& values)
{
    if (values.empty()) {
        return std::nullopt;
    }
    return base::report_mean(values).get<double>();
}

QString strategy_group_key(const TradeRecord& trade)
{
    const QString label = trade.strategy_label();
    return label.isEmpty() ? QStringLiteral("Unlabeled") : label;
}

QString symbol_group_key(const TradeRecord& trade)
{
    return trade.symbol.isEmpty() ? QStringLiteral("Unknown") : trade.symbol;
}

std::vector<GroupRow> group_performance(const std::vector<TradeRecord>& trades,
                                        const std::function<QString(const TradeRecord&)>& key_fn)
{
    Grouping grouping;
    for (const TradeRecord& trade : trades) {
        QString key = key_fn(trade);
        // Neither key function above returns an empty key; this covers others passed in as
        // `key_fn`.
        if (key.isEmpty()) {
            key = QStringLiteral("Unknown");
        }
        grouping.add(key, &trade);
    }

    struct Ranked {
        double realized;
        GroupRow row;
    };
    std::vector<Ranked> ranked;
    for (const Group& group : grouping.groups()) {
        GroupRow row;
        row.name = group.key;
        row.trades = static_cast<std::int64_t>(group.trades.size());
        for (const TradeRecord* trade : group.trades) {
            const QString status = trade::normalize_status(trade->status);
            if (status == trade::ACTIVE_STATUS) {
                ++row.active;
            } else if (status == trade::WATCHLIST_STATUS) {
                ++row.watchlist;
            } else if (status == trade::CLOSED_STATUS) {
                ++row.closed;
            }
        }
        const std::vector<double> values = known_realized_values(group.trades);
        const auto wins = std::count_if(values.begin(), values.end(), [](double v) { return v > 0.0; });
        row.realized_pl = ReportSum::of(values);
        if (!values.empty()) {
            row.win_rate = static_cast<double>(wins) / static_cast<double>(values.size()) * 100.0;
        }
        row.avg_pl = mean_of(values);
        // NaN has no place in an order; it ranks with the lowest results.
        double realized = row.realized_pl.value;
        if (std::isnan(realized)) {
            // Only the sort key changes; the row keeps its NaN.
            realized = -std::numeric_limits<double>::infinity();
        }
        ranked.push_back(Ranked{realized, std::move(row)});
    }
    // Best realized P/L first, then the larger group, then first-met order: A with 200 from 3
    // trades, B with 200 from 5 and C with NaN come out as B, A, C.
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
        if (a.realized != b.realized) {
            return a.realized > b.realized;
        }
        return a.row.trades > b.row.trades;
    });
    std::vector<GroupRow> rows;
    rows.reserve(ranked.size());
    for (Ranked& item : ranked) {
        rows.push_back(std::move(item.row));
    }
    return rows;
}

std::vector<TagRow> tag_rows(const std::vector<TradeRecord>& trades)
{
    Grouping grouping;
    for (const TradeRecord& trade : trades) {
        // A trade joins the group of each of its tags, so rows overlap: one closed trade of +100
        // tagged "gap" and "news" adds 100 to both, and the rows must not be added up to a journal
        // total. Trimming merges " gap" with "gap", but "Gap" stays separate.
        for (const QString& tag : trade.thesis_tags) {
            const QString text = tag.trimmed();
            if (!text.isEmpty()) {
                grouping.add(text, &trade);
            }
        }
    }
    std::vector<TagRow> rows;
    for (const Group& group : grouping.groups()) {
        const std::vector<double> values = known_realized_values(group.trades);
        rows.push_back(
            TagRow{group.key, static_cast<std::int64_t>(group.trades.size()), ReportSum::of(values), mean_of(values)});
    }
    // Ordered by use, not by result; tags with equal counts stay in first-met order.
    std::stable_sort(rows.begin(), rows.end(), [](const TagRow& a, const TagRow& b) { return a.trades > b.trades; });
    return rows;
}

}  // namespace kestrava
