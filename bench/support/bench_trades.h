#pragma once
// The realistic trades the journal benchmarks store, in two shapes:
// - heavy (3.68 KB a trade): stock and multi-leg option trades with filled snapshots and journal
//   entries, six of seven active, every seventh one closed;
// - trader (about 3.1 KB a trade), as a trader's journal holds them: a third each active, closed
//   and watchlist, two thirds option trades of two to four legs on the symbols of
//   bench_symbols.h, strikes about their prices, snapshots with the program's market snapshot
//   fields, a journal entry or two for a trade taken. A closed trade's legs are closed and
//   expired long ago.
// Nothing in them is due for settlement unless asked: then a third of the heavy shape's option
// legs expired on 2025-05-16.
#include "bench_symbols.h"
#include "trade/trade_models.h"
#include "trade/trade_pl.h"

#include <QStringList>

#include <cmath>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace kestrava::bench {

inline const char* const kSymbols[] = {"AAPL", "MSFT", "NVDA", "AMZN", "META", "TSLA", "SPY", "QQQ", "AMD", "JPM"};
inline const char* const kWords[] = {"breakout", "support",  "earnings",   "momentum", "pullback",
                                     "volume",   "trend",    "resistance", "gap",      "fade",
                                     "range",    "catalyst", "guidance",   "rotation"};

inline QString sentence(std::mt19937& rng, int words)
{
    QStringList out;
    for (int i = 0; i < words; ++i) {
        out << QString::fromLatin1(kWords[rng() % std::size(kWords)]);
    }
    return out.join(QLatin1Char(' ')) + QLatin1Char('.');
}

inline Json market_snapshot(std::mt19937& rng, const char* symbol, double spot)
{
    std::uniform_real_distribution<double> pct(-12.0, 12.0);
    Json s = Json::object();
    s["symbol"] = symbol;
    s["as_of"] = "2025-05-30";
    s["last_close"] = spot;
    for (const char* key : {"move_today_pct", "move_1d_pct", "move_5d_pct", "move_30d_pct", "move_90d_pct"}) {
        s[key] = pct(rng);
    }
    s["ma20"] = spot * 0.98;
    s["ma50"] = spot * 0.95;
    s["ma200"] = spot * 0.9;
    s["dist_ma20_pct"] = pct(rng);
    s["dist_ma50_pct"] = pct(rng);
    s["dist_ma200_pct"] = pct(rng);
    s["ma_regime"] = "bullish";
    s["ret_stdev_20d_pct"] = 1.8;
    s["earnings_date"] = "2025-07-24";
    s["earnings_text"] = "Earnings in 53 days (2025-07-24)";
    s["company_name"] = "Example Holdings Inc.";
    s["spot_price"] = spot;
    s["previous_close"] = spot * 0.99;
    return s;
}

// The expiration day of the legs that are due when settlement is asked for.
inline constexpr char kDueExpiration[] = "2025-05-16";
// The expiration day of the other legs, unless the caller names one: the benches that run the
// program on the system's clock name a day still ahead of it, so that reading the journal
// settles nothing.
inline constexpr char kOpenExpiration[] = "2026-01-16";

inline trade::TradeRecord make_bench_trade(std::mt19937& rng, int index, bool with_due = false,
                                           const char* open_expiration = kOpenExpiration)
{
    const char* symbol = kSymbols[rng() % std::size(kSymbols)];
    std::uniform_real_distribution<double> price(20.0, 600.0);
    const double spot = price(rng);
    trade::TradeRecord t;
    t.created_at = QStringLiteral("2025-0%1-%2T14:%3:00Z").arg(1 + index % 5).arg(10 + index % 18).arg(10 + index % 50);
    t.updated_at = t.created_at;
    t.opened_at = t.created_at;
    t.symbol = QString::fromLatin1(symbol);
    t.company_name = QStringLiteral("Example Holdings Inc.");
    t.strategy_template = index % 3 == 0 ? QStringLiteral("Long Stock") : QStringLiteral("Iron Condor");
    t.thesis_tags = {QStringLiteral("breakout"), QStringLiteral("earnings")};
    t.thesis_summary = sentence(rng, 8);
    t.thesis_payload = {{"tags", Json::array({"breakout", "earnings"})}, {"timeframe", "swing"}, {"conviction", 3}};
    t.thesis_notes = sentence(rng, 9);
    t.notes = sentence(rng, 8);
    t.entry_snapshot = market_snapshot(rng, symbol, spot);
    t.live_snapshot = {{"symbol", symbol},          {"as_of", "2025-05-30"},
                       {"last_close", spot * 1.03}, {"company_name", "Example Holdings Inc."},
                       {"spot_price", spot * 1.03}, {"previous_close", spot * 1.02}};
    t.fees = 1.3;
    if (index % 3 == 0) {
        t.asset_type = "stock";
        t.stock_quantity = 100.0;
        t.stock_entry_price = spot;
    } else {
        t.asset_type = "option";
        const int legs = index % 2 == 0 ? 2 : 3;  // the refreshed ones carry per-leg marks
        Json marks = Json::array();
        Json leg_marks = Json::array();
        for (int i = 0; i < legs; ++i) {
            trade::OptionLegRecord leg;
            leg.side = i % 2 ? "sell" : "buy";
            leg.contracts = 1 + static_cast<int>(rng() % 4);
            leg.right = i < 2 ? "call" : "put";
            leg.strike = std::round(spot) + 5.0 * (i - 1);
            leg.expiration = with_due && (index + i) % 3 == 0 ? kDueExpiration : open_expiration;
            leg.entry_price = 1.0 + (rng() % 500) / 100.0;
            t.option_legs.push_back(leg);
            marks.push_back(*leg.entry_price * 1.1);
            leg_marks.push_back({{"index", i},
                                 {"key", trade::option_leg_key(leg).toStdString()},
                                 {"label", "Leg"},
                                 {"mark", *leg.entry_price * 1.1},
                                 {"source", "live"},
                                 {"detail", "mid"},
                                 {"closed", false}});
        }
        t.live_snapshot["option_marks"] = marks;
        if (index % 2 == 0) {  // refreshed trades carry per-leg marks
            t.live_snapshot["option_leg_marks"] = leg_marks;
        }
    }
    if (index % 7 == 0) {
        t.status = QString::fromLatin1(trade::CLOSED_STATUS);
    }
    for (int e = 0; e < 2; ++e) {
        trade::JournalEntryRecord entry;
        entry.created_at = t.created_at;
        entry.kind = e == 0 ? "journal_plan" : "journal_review";
        entry.title = QStringLiteral("Review %1").arg(e + 1);
        entry.note = sentence(rng, 8);
        entry.payload = {{"quick_entries", Json::array({"Followed the plan."})}};
        t.journal_entries.push_back(entry);
    }
    return t;
}

// The program's market snapshot of `symbol` at `spot` (market/market_snapshot.cpp's fields, with
// the lookup's company and prices), as a trade's entry snapshot holds it.
inline Json trader_market_snapshot(std::mt19937& rng, const char* symbol, const char* company, double spot,
                                   const std::string& as_of)
{
    std::uniform_real_distribution<double> pct(-9.0, 9.0);
    Json s = Json::object();
    s["symbol"] = symbol;
    s["as_of"] = as_of;
    s["last_close"] = spot;
    for (const char* key : {"move_today_pct", "move_prev_pct", "move_1d_pct", "move_5d_pct", "move_7d_pct",
                            "move_15d_pct", "move_30d_pct", "move_60d_pct", "move_90d_pct"}) {
        s[key] = pct(rng);
    }
    s["range_90d_pct"] = 18.4 + pct(rng);
    s["ma20"] = spot * 0.98;
    s["ma50"] = spot * 0.96;
    s["ma200"] = spot * 0.91;
    s["dist_ma20_pct"] = pct(rng);
    s["dist_ma50_pct"] = pct(rng);
    s["dist_ma200_pct"] = pct(rng);
    s["ma50_slope_20d_pct"] = pct(rng) / 4.0;
    s["ma200_slope_20d_pct"] = pct(rng) / 8.0;
    s["ma_regime"] = "bullish";
    s["ret_stdev_20d_pct"] = 1.6;
    s["last_close_percentile_1y"] = 71.0;
    s["earnings_date"] = "2025-07-24";
    s["earnings_text"] = "Earnings in 53 days (2025-07-24)";
    s["company_name"] = company;
    s["spot_price"] = spot;
    s["previous_close"] = spot * 0.99;
    return s;
}

// Trade `index` of the trader's shape.
inline trade::TradeRecord make_trader_trade(std::mt19937& rng, int index, const char* open_expiration)
{
    const BenchSymbol& symbol = kBenchSymbols[rng() % std::size(kBenchSymbols)];
    std::uniform_real_distribution<double> around(0.9, 1.1);
    const double spot = std::round(symbol.price * around(rng) * 100.0) / 100.0;
    const int kind = index % 3;  // active, closed, watchlist
    const bool option = (index / 3) % 3 != 0;
    trade::TradeRecord t;
    t.created_at = QStringLiteral("2025-0%1-%2T15:%3:00Z").arg(1 + index % 5).arg(10 + index % 18).arg(10 + index % 50);
    t.updated_at = t.created_at;
    t.opened_at = t.created_at;
    t.symbol = QString::fromLatin1(symbol.name);
    t.company_name = QString::fromLatin1(symbol.company);
    t.status = QString::fromLatin1(kind == 0   ? trade::ACTIVE_STATUS
                                   : kind == 1 ? trade::CLOSED_STATUS
                                               : trade::WATCHLIST_STATUS);
    t.thesis_tags = {QStringLiteral("earnings")};
    t.thesis_summary = sentence(rng, 5);
    t.thesis_payload = {{"tags", Json::array({"earnings"})}, {"timeframe", "swing"}, {"conviction", 3}};
    if (kind == 0) {
        t.notes = sentence(rng, 3);
    }
    t.entry_snapshot = trader_market_snapshot(rng, symbol.name, symbol.company, spot, "2025-05-30");
    t.fees = option ? 2.6 : 0.0;
    const bool closed = kind == 1;
    if (closed) {
        t.closed_at = QStringLiteral("2025-0%1-%2T19:45:00Z").arg(1 + index % 5).arg(11 + index % 17);
    }
    Json live = {{"symbol", symbol.name},          {"as_of", "2025-06-02"},     {"last_close", spot * 1.01},
                 {"company_name", symbol.company}, {"spot_price", spot * 1.01}, {"previous_close", spot}};
    if (!option) {
        t.asset_type = "stock";
        t.strategy_template = QStringLiteral("Long Stock");
        t.stock_quantity = 10.0 * static_cast<double>(1 + rng() % 20);
        t.stock_entry_price = spot;
        if (closed) {
            t.stock_exit_price = spot * around(rng);
        }
    } else {
        t.asset_type = "option";
        static const std::pair<const char*, int> strategies[] = {
            {"Bull Call Spread", 2}, {"Iron Condor", 4}, {"Short Strangle", 2}, {"Bear Put Spread", 2}};
        const auto& [strategy, legs] = strategies[rng() % std::size(strategies)];
        t.strategy_template = QString::fromLatin1(strategy);
        Json marks = Json::array();
        Json leg_marks = Json::array();
        const double centre = std::round(spot / 5.0) * 5.0;
        for (int i = 0; i < legs; ++i) {
            trade::OptionLegRecord leg;
            leg.side = i % 2 ? "sell" : "buy";
            leg.contracts = 1 + static_cast<int>(rng() % 5);
            leg.right = legs == 4 ? (i < 2 ? "put" : "call") : (t.strategy_template.contains("Put") ? "put" : "call");
            leg.strike = centre + 5.0 * (i - legs / 2) + (legs == 4 ? 10.0 * (i < 2 ? -1 : 1) : 0.0);
            leg.expiration =
                closed ? QStringLiteral("2025-0%1-20").arg(2 + index % 4) : QString::fromLatin1(open_expiration);
            leg.entry_price = 0.5 + (rng() % 900) / 100.0;
            if (closed) {
                leg.exit_price = *leg.entry_price * around(rng);
            }
            t.option_legs.push_back(leg);
            marks.push_back(*leg.entry_price * 1.08);
            leg_marks.push_back({{"index", i},
                                 {"key", trade::option_leg_key(leg).toStdString()},
                                 {"mark", *leg.entry_price * 1.08},
                                 {"source", "quote"},
                                 {"detail", "Live option quote"}});
        }
        if (kind == 0) {  // an active trade's last refresh marked its legs
            live["option_marks"] = marks;
            live["option_leg_marks"] = leg_marks;
        }
    }
    t.live_snapshot = live;
    // A plan for a trade taken, and a review for every fourth; none yet for a watched one.
    const int entries = kind == 2 ? 0 : 1 + (index / 3) % 4 / 3;
    for (int e = 0; e < entries; ++e) {
        trade::JournalEntryRecord entry;
        entry.created_at = t.created_at;
        entry.kind = e == 0 ? "journal_plan" : "journal_review";
        entry.title = e == 0 ? QStringLiteral("Plan") : QStringLiteral("Review");
        entry.note = sentence(rng, 5);
        if (e == 1) {
            entry.payload = {{"quick_entries", Json::array({"Followed the plan."})}};
        }
        t.journal_entries.push_back(entry);
    }
    return t;
}

// The shapes of journal the benches store.
enum class JournalShape { Heavy, Trader };

inline const char* shape_name(JournalShape shape)
{
    return shape == JournalShape::Trader ? "trader" : "heavy";
}

// `count` trades of `shape`, the same ones for the same count (and `with_due` and
// `open_expiration`; `with_due` makes the heavy shape's due legs).
inline std::vector<trade::TradeRecord> make_bench_trades(int count, bool with_due = false,
                                                         const char* open_expiration = kOpenExpiration,
                                                         JournalShape shape = JournalShape::Heavy)
{
    std::mt19937 rng(static_cast<unsigned>(count));
    std::vector<trade::TradeRecord> trades;
    trades.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        trades.push_back(shape == JournalShape::Trader ? make_trader_trade(rng, i, open_expiration)
                                                       : make_bench_trade(rng, i, with_due, open_expiration));
    }
    return trades;
}

}  // namespace kestrava::bench
