/*
 * Builds scenario records in memory and hands them to the scenario store to write as a file.
 * write_bench_scenarios drives the rest: it seeds one random generator, calls bench_scenario for
 * each index and saves the sorted list. Nearly all of a record follows from its index by
 * remainders, so symbols, prices, budgets and baskets repeat in fixed cycles. The generator feeds
 * only the percentages of the written shape's market snapshots, in the order the snapshots are
 * made. The light shape draws nothing from it.
 */
#pragma once
// The "What IF?" scenarios the benches store, as the program's builder writes them (a stock lane
// and a two-leg option lane with the builder's texts, a third of them in a market basket, one
// history entry), all still open: each opened before `newest` and aimed four weeks past its
// opening. In two shapes:
// - written (about 9.3 KB a scenario): the entry and live snapshots, and the history entry's, hold
//   the market snapshot a lookup over a year of closes gives (bench_trades.h), as a scenario the
//   program built over the recorded answers does;
// - light (about 4 KB, the lightest file such a list can be): the snapshots hold the symbol,
//   company and prices alone, as a lookup whose price history failed leaves them, and the lanes
//   their figures without the builder's texts.
#include "bench_trades.h"
#include "kestrava/scenarios/dual_path_models.h"
#include "kestrava/scenarios/dual_path_store.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <cmath>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace kestrava::bench {

// Taken in turn by index: scenario 20 is AAPL again. The price cycle has 37 steps against these 20
// symbols, so AAPL stands at 50.00 in scenario 0 and at 275.00 in scenario 20, and a symbol and
// price pair comes back only after 740 scenarios.
inline const char* const kScenarioSymbols[] = {"AAPL", "MSFT", "NVDA", "AMZN", "META", "GOOGL", "TSLA",
                                               "AMD",  "NFLX", "JPM",  "KO",   "PEP",  "XOM",   "CVX",
                                               "WMT",  "COST", "DIS",  "BA",   "INTC", "CRM"};

enum class ScenarioShape { Written, Light };

inline const char* scenario_shape_name(ScenarioShape shape)
{
    // A shape added to the enum would be called "written" here until it gets a branch of its own.
    return shape == ScenarioShape::Light ? "light" : "written";
}

// A scenario's snapshot of `symbol` on `as_of`.
inline Json scenario_snapshot(std::mt19937& rng, ScenarioShape shape, const QString& symbol, double spot, QDate as_of)
{
    const std::string name = symbol.toStdString();
    const std::string company = name + " Holdings Inc.";
    // Written snapshots advance the generator and light ones do not, so adding or reordering calls
    // changes the percentages of the snapshots made after them.
    if (shape == ScenarioShape::Written) {
        return trader_market_snapshot(rng, name.c_str(), company.c_str(), spot,
                                      as_of.toString(Qt::ISODate).toStdString());
    }
    return Json{{"symbol", name}, {"company_name", company}, {"spot_price", spot}, {"previous_close", spot * 0.992}};
}

// The live snapshot: the market's, with the legs' marks.
inline Json scenario_live_snapshot(std::mt19937& rng, ScenarioShape shape, const QString& symbol, double spot,
                                   QDate as_of)
{
    Json live = scenario_snapshot(rng, shape, symbol, spot, as_of);
    // One mark per leg, in the order bench_scenario adds the legs: the bought call at 3.45, then
    // the sold one at 1.2. They equal the legs' entry prices, so a change to either belongs in
    // both places.
    live["option_marks"] = Json::array({3.45, 1.2});
    live["option_mark_details"] =
        Json::array({Json{{"mark", 3.45}, {"source", "quote"}, {"detail", "Live option quote"}},
                     Json{{"mark", 1.2}, {"source", "quote"}, {"detail", "Live option quote"}}});
    return live;
}

// Scenario `i`, opened `i` times 2,000 seconds before `newest`, its target four weeks after it.
inline DualPathScenarioRecord bench_scenario(std::mt19937& rng, int i, const QDateTime& newest, ScenarioShape shape)
{
    // The index must not be negative: the remainder is taken against an unsigned size and the
    // result picks the array element.
    const QString symbol = QString::fromLatin1(kScenarioSymbols[i % std::size(kScenarioSymbols)]);
    // Runs from 50.00 to 455.00 in steps of 11.25; scenario 1 gets 61.25 and scenario 37 is back
    // at 50.00.
    const double spot = 50.0 + (i % 37) * 11.25;
    // Widened before multiplying, because an int product would overflow from index 1,073,742 on.
    // Up to index 1,200 the opening lies under 28 days back (2,400,000 seconds, about 27.8 days),
    // which keeps the target day from falling before the day of `newest`.
    const QDateTime opened = newest.addSecs(-static_cast<qint64>(i) * 2000);
    DualPathScenarioRecord s;
    s.created_at = opened.toString(Qt::ISODateWithMs);
    s.updated_at = opened.addDays(3).toString(Qt::ISODateWithMs);
    s.collection_key = i % 3 == 0 ? QStringLiteral("market_basket") : QStringLiteral("my_trades");
    s.symbol = symbol;
    s.company_name = symbol + QStringLiteral(" Holdings Inc.");
    s.budget = 2500.0 + (i % 8) * 500.0;
    s.direction = i % 4 == 0 ? QStringLiteral("down") : QStringLiteral("up");
    s.thesis_text =
        i % 2 == 0 ? QStringLiteral("Earnings momentum and a clean break above the 50-day average.") : QString();
    s.move_value = 5.0 + i % 6;
    s.timeframe_mode = QStringLiteral("weeks");
    // The weeks, the label, the target date and the horizon all state the same 28 days, so they
    // have to change together.
    s.timeframe_weeks = 4;
    s.timeframe_label = QStringLiteral("4 weeks (") + opened.date().addDays(28).toString(Qt::ISODate) + ')';
    s.target_date = opened.date().addDays(28).toString(Qt::ISODate);
    s.horizon_days = 28;
    s.conviction_label = QStringLiteral("Moderately confident, want balanced risk and return");
    s.entry_spot_price = spot;
    s.spot_price = spot * 1.02;
    s.previous_close = spot * 1.01;
    if (s.collection_key == QLatin1String("market_basket")) {
        // Sixty consecutive indexes share a window id, of which the twenty divisible by three are
        // basket scenarios. The id is the window's number in hexadecimal, padded with zeros to 32
        // digits: scenario 630 is in window 10, so its id is 31 zeros and an "a".
        s.basket_window_id = QStringLiteral("%1").arg(i / 60, 32, 16, QLatin1Char('0'));
        s.basket_window_label = QStringLiteral("Basket of ") + opened.date().toString(Qt::ISODate);
    }
    s.entry_snapshot = scenario_snapshot(rng, shape, symbol, spot, opened.date());
    s.live_snapshot = scenario_live_snapshot(rng, shape, symbol, spot * 1.02, newest.date());
    // Built after the live snapshot, target date and basket fields are set, since it takes their
    // values as they are at this point. Outside a basket the two window fields keep their
    // defaults.
    s.snapshot_history.push_back(Json{{"as_of", newest.date().toString(Qt::ISODate).toStdString()},
                                      {"captured_at", s.updated_at.toStdString()},
                                      {"target_date", s.target_date.toStdString()},
                                      {"basket_window_id", s.basket_window_id.toStdString()},
                                      {"basket_window_label", s.basket_window_label.toStdString()},
                                      {"spot_price", spot * 1.02},
                                      {"stock_pnl", 12.5},
                                      {"option_pnl", 11.0},
                                      {"leader", "Stock and options lanes are effectively tied."},
                                      {"live_snapshot", s.live_snapshot.get()}});
    DualPathStockLaneRecord& stock = s.stock_lane;
    stock.budget = s.budget;
    stock.entry_price = spot;
    stock.current_price = spot * 1.02;
    // Scenario 0 puts 2,500 into shares at 50.00 and so holds 50 of them.
    stock.share_quantity = s.budget / spot;  // fractional shares, as the builder sizes them
    stock.target_price = spot * 1.06;
    stock.target_move_value = s.move_value;
    stock.target_move_pct = s.move_value;
    // Quantity times entry price is the budget again, so these come to 2% and 6% of it: 50 and 150
    // for scenario 0. The quantity has to be set before it is dereferenced here.
    stock.current_pnl = *stock.share_quantity * spot * 0.02;
    stock.thesis_pnl = *stock.share_quantity * spot * 0.06;
    stock.max_loss_text =
        QStringLiteral("Maximum modeled loss is the full $%1 if the stock goes to zero.").arg(s.budget, 0, 'f', 2);
    stock.summary =
        QStringLiteral("Direct bullish stock exposure with no expiration and straightforward share sizing.");
    stock.pros = {QStringLiteral("Pure upside participation with no strike selection."),
                  QStringLiteral("Fractional shares make the budget easy to deploy precisely."),
                  QStringLiteral("No option decay or assignment risk.")};
    stock.cons = {QStringLiteral("Uses the most capital for the same directional thesis."),
                  QStringLiteral("Downside risk stays linear if the stock drops."),
                  QStringLiteral("Returns are less leveraged than the option lane when the thesis works quickly.")};
    DualPathOptionLaneRecord& option = s.option_lane;
    option.strategy_key = QStringLiteral("vertical_call");
    option.strategy_code = QStringLiteral("VERTICAL_CALL");
    option.label = QStringLiteral("Bull Call Spread");
    option.conviction_profile = QStringLiteral("balanced");
    option.conviction_label = s.conviction_label;
    option.entry_type = QStringLiteral("debit");
    option.contracts = 3;
    option.expiration = s.target_date;
    // The net price is the bought leg less the sold one, 3.45 - 1.2 = 2.25. With three contracts
    // of 100 shares the risk is 2.25 x 300 = 675, and the gain so far is (2.5 - 2.25) x 300 = 75.
    option.entry_net_price = 2.25;
    option.current_net_price = 2.5;
    option.max_risk = 675.0;
    option.target_pnl = 825.0;
    option.current_pnl = 75.0;
    option.profit_window = QStringLiteral("Best when the thesis reaches the expected move zone before expiration.");
    // The amounts in these texts are typed in, not formatted from the figures above, as is the
    // count of 3 spreads in the reasons below.
    option.max_risk_text = QStringLiteral("Maximum loss is the total debit paid: $675.00.");
    option.max_profit_text =
        QStringLiteral("Maximum profit is capped near $825.00 if the spread finishes fully in the money.");
    option.summary = QStringLiteral("Use a Bull Call Spread to define risk while targeting the forecast move with less "
                                    "premium than an outright long option.");
    option.reasons = {QStringLiteral("Matches the up thesis."), QStringLiteral("Uses defined-risk construction."),
                      QStringLiteral("Spread structure can lower entry cost versus outright long options."),
                      QStringLiteral("Keep risk defined and lower entry cost while still needing the thesis to work."),
                      QStringLiteral("Sized to 3 spreads to stay closer to the stock lane's directional exposure.")};
    option.pros = {QStringLiteral("Defined risk with lower cash outlay than an outright long option."),
                   QStringLiteral("Cleaner breakeven than a naked long option when the move target is known."),
                   QStringLiteral("Easy to compare against the stock lane on a dollar-at-risk basis.")};
    option.cons = {QStringLiteral("Maximum profit is capped."),
                   QStringLiteral("Still needs directional follow-through before expiration."),
                   QStringLiteral("If the move greatly exceeds the target, the stock lane may keep outperforming.")};
    // Both shapes are filled the same way and the light one is emptied afterwards, so a new
    // builder text must be added here too or it will stay in the light file. Labels, thesis and
    // figures are kept.
    if (shape == ScenarioShape::Light) {
        for (QString* text : {&stock.max_loss_text, &stock.summary, &option.profit_window, &option.max_risk_text,
                              &option.max_profit_text, &option.summary}) {
            text->clear();
        }
        stock.pros.clear();
        stock.cons.clear();
        option.reasons.clear();
        option.pros.clear();
        option.cons.clear();
    }
    for (const auto& [side, strike] : {std::pair{"buy", spot}, std::pair{"sell", spot * 1.06}}) {
        trade::OptionLegRecord leg;
        leg.side = QString::fromLatin1(side);
        leg.contracts = 3;
        leg.right = QStringLiteral("call");
        // Whole-dollar strikes: scenario 1 buys the 61 call and sells the 65 (61.25 and 64.925
        // rounded). At the lowest price, 50.00, they are 50 and 53, so rounding never brings the
        // two together.
        leg.strike = std::round(strike);
        leg.expiration = s.target_date;
        leg.entry_price = leg.side == QLatin1String("buy") ? 3.45 : 1.2;
        option.legs.push_back(leg);
    }
    return s;
}

// `count` scenarios of `shape`, newest first as the store keeps them, written to `path`.
inline void write_bench_scenarios(const QString& path, int count, const QDateTime& newest,
                                  ScenarioShape shape = ScenarioShape::Written)
{
    // Seeding with the count repeats the same percentages for the same count and shape. A written
    // list of 10 is not the start of a list of 20, as their seeds differ.
    std::mt19937 rng(static_cast<unsigned>(count));
    std::vector<DualPathScenarioRecord> scenarios;
    for (int i = 0; i < count; ++i) {
        scenarios.push_back(bench_scenario(rng, i, newest, shape));
    }
    // A higher index means an earlier opening, so the loop already runs from newest to oldest; the
    // sort applies the ordering function itself before saving. A count of zero or less saves an
    // empty list.
    sort_scenarios_newest_first(scenarios);
    DualPathStore(path).save_scenarios(scenarios);
}

}  // namespace kestrava::bench
