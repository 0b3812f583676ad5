#pragma once
// The realistic "What IF?" scenarios the benches store (about 5.75 KB each: a stock lane and a
// two-leg option lane with their snapshots, a third of them in a market basket), all still open:
// each opened before `newest` and aimed four weeks past its opening.
#include "kestrava/scenarios/dual_path_models.h"
#include "kestrava/scenarios/dual_path_store.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <cmath>
#include <iterator>
#include <utility>
#include <vector>

namespace kestrava::bench {

inline const char* const kScenarioSymbols[] = {"AAPL", "MSFT", "NVDA", "AMZN", "META", "GOOGL", "TSLA",
                                               "AMD",  "NFLX", "JPM",  "KO",   "PEP",  "XOM",   "CVX",
                                               "WMT",  "COST", "DIS",  "BA",   "INTC", "CRM"};

inline Json scenario_market_snapshot(const QString& symbol, double spot, QDate as_of)
{
    return Json{{"symbol", symbol.toStdString()},
                {"company_name", (symbol + QStringLiteral(" Holdings Inc.")).toStdString()},
                {"as_of", as_of.toString(Qt::ISODate).toStdString()},
                {"spot_price", spot},
                {"previous_close", spot * 0.992},
                {"day_change_pct", 0.81},
                {"volume", 41235800 + as_of.day()},
                {"avg_volume", 52311000},
                {"fifty_two_week_high", spot * 1.31},
                {"fifty_two_week_low", spot * 0.72},
                {"trend_90d_pct", 7.25 + as_of.day() * 0.01},
                {"implied_volatility", 0.2875},
                {"market_flag", "green"},
                {"gauge_score", 63.5},
                {"sector", "Technology"},
                {"next_earnings", "2026-04-28"}};
}

inline Json scenario_live_snapshot(const QString& symbol, double spot, QDate as_of)
{
    Json live = scenario_market_snapshot(symbol, spot, as_of);
    live["option_marks"] = Json::array({3.45, 1.2});
    live["option_mark_details"] = Json::array(
        {Json{{"mark", 3.45}, {"source", "quote"}, {"detail", "Live option quote"}, {"bid", 3.4}, {"ask", 3.5}},
         Json{{"mark", 1.2}, {"source", "quote"}, {"detail", "Live option quote"}, {"bid", 1.15}, {"ask", 1.25}}});
    return live;
}

// Scenario `i`, opened `i` times 2,000 seconds before `newest`, its target four weeks after it.
inline DualPathScenarioRecord bench_scenario(int i, const QDateTime& newest)
{
    const QString symbol = QString::fromLatin1(kScenarioSymbols[i % std::size(kScenarioSymbols)]);
    const double spot = 50.0 + (i % 37) * 11.25;
    const QDateTime opened = newest.addSecs(-static_cast<qint64>(i) * 2000);
    DualPathScenarioRecord s;
    s.created_at = opened.toString(Qt::ISODateWithMs);
    s.updated_at = opened.addDays(3).toString(Qt::ISODateWithMs);
    s.collection_key = i % 3 == 0 ? QStringLiteral("market_basket") : QStringLiteral("my_trades");
    s.symbol = symbol;
    s.company_name = symbol + QStringLiteral(" Holdings Inc.");
    s.budget = 2500.0 + (i % 8) * 500.0;
    s.direction = i % 4 == 0 ? QStringLiteral("down") : QStringLiteral("up");
    s.thesis_text = QStringLiteral("Earnings momentum and a clean break above the 50-day average.");
    s.move_value = 5.0 + i % 6;
    s.timeframe_mode = QStringLiteral("weeks");
    s.timeframe_weeks = 4;
    s.timeframe_label = QStringLiteral("4 weeks");
    s.target_date = opened.date().addDays(28).toString(Qt::ISODate);
    s.horizon_days = 28;
    s.conviction_label = QStringLiteral("Balanced");
    s.entry_spot_price = spot;
    s.spot_price = spot * 1.02;
    s.previous_close = spot * 1.01;
    if (s.collection_key == QLatin1String("market_basket")) {
        s.basket_window_id = QStringLiteral("%1").arg(i / 60, 32, 16, QLatin1Char('0'));
        s.basket_window_label = QStringLiteral("Basket of ") + opened.date().toString(Qt::ISODate);
    }
    s.entry_snapshot = scenario_market_snapshot(symbol, spot, opened.date());
    s.live_snapshot = scenario_live_snapshot(symbol, spot * 1.02, newest.date());
    for (int day = 1; day <= 1; ++day) {
        s.snapshot_history.push_back(Json{{"as_of", newest.date().toString(Qt::ISODate).toStdString()},
                                          {"captured_at", s.updated_at.toStdString()},
                                          {"target_date", s.target_date.toStdString()},
                                          {"spot_price", spot * (1.0 + day * 0.005)},
                                          {"stock_pnl", 12.5 * day},
                                          {"option_pnl", -20.0 + 31.0 * day},
                                          {"leader", day == 1 ? "stock" : "option"},
                                          {"live_snapshot", scenario_market_snapshot(symbol, spot, newest.date())}});
    }
    DualPathStockLaneRecord& stock = s.stock_lane;
    stock.budget = s.budget;
    stock.entry_price = spot;
    stock.current_price = spot * 1.02;
    stock.share_quantity = std::floor(s.budget / spot);
    stock.target_price = spot * 1.06;
    stock.target_move_value = s.move_value;
    stock.target_move_pct = s.move_value;
    stock.current_pnl = *stock.share_quantity * spot * 0.02;
    stock.thesis_pnl = *stock.share_quantity * spot * 0.06;
    stock.max_loss_text = QStringLiteral("Full budget if the stock goes to zero");
    stock.summary = QStringLiteral("Buy shares with the whole budget and hold them to the target date.");
    stock.pros = {QStringLiteral("No expiration"), QStringLiteral("Simple to follow")};
    stock.cons = {QStringLiteral("Ties up the whole budget")};
    DualPathOptionLaneRecord& option = s.option_lane;
    option.strategy_key = QStringLiteral("bull_call_spread");
    option.strategy_code = QStringLiteral("BCS");
    option.label = QStringLiteral("Bull Call Spread");
    option.conviction_profile = QStringLiteral("balanced");
    option.conviction_label = QStringLiteral("Balanced");
    option.entry_type = QStringLiteral("debit");
    option.contracts = 3;
    option.expiration = s.target_date;
    option.entry_net_price = 2.25;
    option.current_net_price = 2.5;
    option.max_risk = 675.0;
    option.target_pnl = 825.0;
    option.current_pnl = 75.0;
    option.profit_window = QStringLiteral("Above the break-even at expiration");
    option.max_risk_text = QStringLiteral("$675.00 net debit");
    option.max_profit_text = QStringLiteral("$825.00 at or above the short strike");
    option.summary = QStringLiteral("A defined-risk call spread sized to the same budget.");
    option.reasons = {QStringLiteral("Fits a moderate bullish move"), QStringLiteral("Caps the premium at risk")};
    option.pros = {QStringLiteral("Defined risk"), QStringLiteral("Less capital")};
    option.cons = {QStringLiteral("Capped upside"), QStringLiteral("Time decay")};
    for (const auto& [side, strike] : {std::pair{"buy", spot}, std::pair{"sell", spot * 1.06}}) {
        trade::OptionLegRecord leg;
        leg.side = QString::fromLatin1(side);
        leg.contracts = 3;
        leg.right = QStringLiteral("call");
        leg.strike = std::round(strike);
        leg.expiration = s.target_date;
        leg.entry_price = leg.side == QLatin1String("buy") ? 3.45 : 1.2;
        option.legs.push_back(leg);
    }
    return s;
}

// `count` scenarios, newest first as the store keeps them, written to `path`.
inline void write_bench_scenarios(const QString& path, int count, const QDateTime& newest)
{
    std::vector<DualPathScenarioRecord> scenarios;
    for (int i = 0; i < count; ++i) {
        scenarios.push_back(bench_scenario(i, newest));
    }
    sort_scenarios_newest_first(scenarios);
    DualPathStore(path).save_scenarios(scenarios);
}

}  // namespace kestrava::bench
