#include "kestrava/reports/report_groups.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QHash>

#include "base/report_math.h"
#include "trade/trade_pl.h"

namespace kestrava {
namespace {

struct Group {
    QString key;
    std::vector<const TradeRecord*> trades;
};

// Groups in first-met order, each keeping its trades in input order.
class Grouping {
public:
    std::vector<Group>& groups() { return groups_; }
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

std::vector<double> known_realized_values(const std::vector<const TradeRecord*>& trades)
{
    std::vector<double> values;
    for (const TradeRecord* trade : trades) {
        if (normalize_status(trade->status) != CLOSED_STATUS) {
            continue;
        }
        if (const std::optional<double> pl = realized_pl(*trade)) {
            values.push_back(*pl);
        }
    }
    return values;
}

}  // namespace

QString strategy_group_key(const TradeRecord& trade)
{
    const QString label = trade.strategy_label();
    return label.isEmpty() ? QStringLiteral("Unlabeled") : label;
}

QString symbol_group_key(const TradeRecord& trade)
{
    return trade.symbol.isEmpty() ? QStringLiteral("Unknown") : trade.symbol;
}

std::vector<Json> group_performance(const std::vector<TradeRecord>& trades,
                                    const std::function<QString(const TradeRecord&)>& key_fn)
{
    Grouping grouping;
    for (const TradeRecord& trade : trades) {
        QString key = key_fn(trade);
        if (key.isEmpty()) {
            key = QStringLiteral("Unknown");
        }
        grouping.add(key, &trade);
    }

    struct Ranked {
        double realized;
        std::int64_t trades;
        Json row;
    };
    std::vector<Ranked> ranked;
    for (const Group& group : grouping.groups()) {
        std::int64_t active = 0;
        std::int64_t watchlist = 0;
        std::int64_t closed = 0;
        for (const TradeRecord* trade : group.trades) {
            const QString status = normalize_status(trade->status);
            if (status == ACTIVE_STATUS) {
                ++active;
            } else if (status == WATCHLIST_STATUS) {
                ++watchlist;
            } else if (status == CLOSED_STATUS) {
                ++closed;
            }
        }
        const std::vector<double> values = known_realized_values(group.trades);
        const auto wins = std::count_if(values.begin(), values.end(), [](double v) { return v > 0.0; });
        Json row = Json::object();
        row["name"] = json_text(group.key);
        row["trades"] = static_cast<std::int64_t>(group.trades.size());
        row["active"] = active;
        row["watchlist"] = watchlist;
        row["closed"] = closed;
        row["realized_pl"] = report_sum(values);
        row["win_rate"] = values.empty()
                              ? Json(nullptr)
                              : Json(static_cast<double>(wins) / static_cast<double>(values.size()) * 100.0);
        row["avg_pl"] = report_mean(values);
        // NaN has no place in an order; it ranks with the lowest results.
        double realized = report_number(row["realized_pl"]);
        if (std::isnan(realized)) {
            realized = -std::numeric_limits<double>::infinity();
        }
        ranked.push_back(Ranked{realized, static_cast<std::int64_t>(group.trades.size()), std::move(row)});
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
        if (a.realized != b.realized) {
            return a.realized > b.realized;
        }
        return a.trades > b.trades;
    });
    std::vector<Json> rows;
    rows.reserve(ranked.size());
    for (Ranked& item : ranked) {
        rows.push_back(std::move(item.row));
    }
    return rows;
}

std::vector<Json> tag_rows(const std::vector<TradeRecord>& trades)
{
    Grouping grouping;
    for (const TradeRecord& trade : trades) {
        for (const QString& tag : trade.thesis_tags) {
            const QString text = tag.trimmed();
            if (!text.isEmpty()) {
                grouping.add(text, &trade);
            }
        }
    }
    std::vector<Json> rows;
    for (const Group& group : grouping.groups()) {
        const std::vector<double> values = known_realized_values(group.trades);
        Json row = Json::object();
        row["tag"] = json_text(group.key);
        row["trades"] = static_cast<std::int64_t>(group.trades.size());
        row["realized_pl"] = report_sum(values);
        row["avg_pl"] = report_mean(values);
        rows.push_back(std::move(row));
    }
    std::stable_sort(rows.begin(), rows.end(), [](const Json& a, const Json& b) {
        return a["trades"].get<std::int64_t>() > b["trades"].get<std::int64_t>();
    });
    return rows;
}

}  // namespace kestrava
