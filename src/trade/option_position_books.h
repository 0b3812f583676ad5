#pragma once
// Positions of a generic option trade (option_trade_model.h) from its flat leg list, in two
// independent views:
//  - close summaries: per exact position, plain totals opened and closed on each side, no lot
//    matching;
//  - FIFO books: per option series, the lots still open after each closing leg has eaten the
//    oldest open lots of the side it closes, in leg-list order.
// Prices are per-share premiums and quantities whole contracts; no multiplier, no rounding.
// Legs with a quantity of 0 or less, and side/open-close pairs outside the four known ones, are
// passed over silently.
#include "trade/option_trade_model.h"

#include <QDate>
#include <QString>

#include <deque>
#include <optional>
#include <utility>
#include <vector>

namespace trade {

// One exact position: the option symbol takes part, so differently spelled symbols of one
// series are different positions.
struct PositionKey {
    QString underlying;       // trimmed, upper case
    QString option_symbol;    // trimmed, case kept
    QString expiration_text;  // ISO date, empty without one
    double strike = 0.0;
    QString right;  // trimmed, upper case

    bool operator==(const PositionKey&) const = default;
};

struct OptionSeriesKey {
    QString underlying;  // the leg's, else the fallback; trimmed, upper case
    QDate expiration;    // null when absent
    double strike = 0.0;
    QString right;  // trimmed, upper case

    bool operator==(const OptionSeriesKey&) const = default;
};

struct CloseSummary {
    int opened_qty = 0;
    double opened_value = 0.0;
    int closed_qty = 0;
    double closed_value = 0.0;

    int remaining_qty() const;       // never below 0
    double avg_open_price() const;   // 0.0 without opened contracts
    double avg_close_price() const;  // 0.0 without closed contracts

    bool operator==(const CloseSummary&) const = default;
};

struct OptionLot {
    int quantity = 0;
    double open_price = 0.0;
    int leg_index = 0;
    QDate expiration;

    bool operator==(const OptionLot&) const = default;
};

using LotQueue = std::deque<OptionLot>;

// Mapping kept in the order keys were first touched.
template <typename Key, typename Value>
class OrderedMap {
public:
    using Entry = std::pair<Key, Value>;

    const Value* find(const Key& key) const
    {
        for (const Entry& e : entries_) {
            if (e.first == key) {
                return &e.second;
            }
        }
        return nullptr;
    }
    // The key's value, added default-constructed at the end when absent.
    Value& touch(const Key& key)
    {
        for (Entry& e : entries_) {
            if (e.first == key) {
                return e.second;
            }
        }
        entries_.emplace_back(key, Value{});
        return entries_.back().second;
    }
    const std::vector<Entry>& entries() const { return entries_; }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

private:
    std::vector<Entry> entries_;
};

using CloseSummaryMap = OrderedMap<PositionKey, CloseSummary>;
using OptionBook = OrderedMap<OptionSeriesKey, LotQueue>;

struct CloseSummaries {
    CloseSummaryMap long_map;   // bought to open, sold to close
    CloseSummaryMap short_map;  // sold to open, bought to close
};

struct OptionBooks {
    OptionBook long_open;
    OptionBook short_open;
};

struct OptionPositionSummary {
    OptionSeriesKey key;
    QString side;  // "BUY" long, "SELL" short
    int quantity = 0;
    double avg_open_price = 0.0;
    QString underlying_symbol;
    QDate expiration;
    double strike = 0.0;
    QString right;

    bool operator==(const OptionPositionSummary&) const = default;
};

PositionKey position_key_for_leg(const OptionLeg& leg);
CloseSummaries compute_close_summaries(const std::vector<OptionLeg>& legs);

OptionSeriesKey option_series_key_for_leg(const OptionLeg& leg, const QString& fallback_underlying = {});

// Takes `qty_to_close` contracts from the front of the queue; a partly used front lot keeps its
// rest. Closing more than is open empties the queue and the excess is dropped.
void consume_fifo(LotQueue& lots, int qty_to_close);

// Only rights "CALL"/"PUT" count; side and open/close are upper-cased but not trimmed.
OptionBooks build_remaining_option_books(const std::vector<OptionLeg>& legs, const QString& fallback_underlying = {});

// One entry per series and side still holding contracts, with the FIFO average open price,
// sorted by underlying, expiration text, right, strike, side. A `side_filter` of "BUY" or "SELL"
// (any case, blanks allowed) keeps that side; any other non-empty text keeps nothing.
std::vector<OptionPositionSummary>
list_remaining_option_positions(const std::vector<OptionLeg>& legs, const QString& fallback_underlying = {},
                                const std::optional<QString>& side_filter = std::nullopt);

struct OpenContractCounts {
    int long_contracts = 0;
    int short_contracts = 0;

    bool operator==(const OpenContractCounts&) const = default;
};

OpenContractCounts compute_open_contract_counts_from_legs(const std::vector<OptionLeg>& legs,
                                                          const QString& fallback_underlying = {});

// Premium per open contract, both sides counted together: received premium positive, paid
// premium negative. No value when nothing is open.
std::optional<double> compute_open_contract_avg_entry_from_legs(const std::vector<OptionLeg>& legs,
                                                                const QString& fallback_underlying = {});

}  // namespace trade
