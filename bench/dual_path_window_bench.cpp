// The "What IF?" window over 1,000 realistic scenarios (about 5.75 MB), against python3's
// `json.load` of the same file, each in a fresh process, the two alternating; the goal is that
// the window opens in at most half the time of `json.load`.
//
// The goal's figure is the path a user takes: a fresh process starts as the program does (logging,
// settings, the application style), shows the main window and waits until its home screen has
// filled its metric cards; then the home screen's "What IF?" button is clicked and the time runs
// until the window has painted. Its store is read for the first time in that process. The live
// services fetch from an in-memory quote service that answers after a delay, as over the network.
// Beside it, as information: the time on to the lane panes below the list filled (they follow
// the first paint), and the cold figure: the window alone in a fresh process with no style and
// nothing shown before, offline, which also pays for starting the font system.
//
// Run: make bench   (or build/bin/dual_path_window_bench [rounds])
// The same program, started with --click-once <file> [picture.png] or --open-once <file>
// [picture.png], is one round of either; it prints milliseconds (the click's round: to the first
// paint, then to the lane panes filled) and saves the window as it was first painted;
// --make-file <file> writes the bench's scenarios there, for profiling those rounds by hand.
#include "kestrava/scenarios/dual_path_market.h"
#include "kestrava/scenarios/dual_path_models.h"
#include "kestrava/scenarios/dual_path_store.h"
#include "kestrava/app/allocator_tuning.h"
#include "kestrava/ui/scenarios/dual_path_dialog.h"
#include "kestrava/ui/shell/home_screen.h"
#include "support/bench_program.h"
#include "support/first_paint.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileInfo>
#include <QPixmap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace kestrava;

namespace {

constexpr int kScenarios = 1000;
constexpr double kGoal = 0.5;

const char* const kSymbols[] = {"AAPL", "MSFT", "NVDA", "AMZN", "META", "GOOGL", "TSLA", "AMD", "NFLX", "JPM",
                                "KO",   "PEP",  "XOM",  "CVX",  "WMT",  "COST",  "DIS",  "BA",  "INTC", "CRM"};

Json market_snapshot(const QString& symbol, double spot, int day)
{
    return Json{{"symbol", symbol.toStdString()},
                {"company_name", (symbol + QStringLiteral(" Holdings Inc.")).toStdString()},
                {"as_of", QDate(2026, 1, 2).addDays(day).toString(Qt::ISODate).toStdString()},
                {"spot_price", spot},
                {"previous_close", spot * 0.992},
                {"day_change_pct", 0.81},
                {"volume", 41235800 + day},
                {"avg_volume", 52311000},
                {"fifty_two_week_high", spot * 1.31},
                {"fifty_two_week_low", spot * 0.72},
                {"trend_90d_pct", 7.25 + day * 0.01},
                {"implied_volatility", 0.2875},
                {"market_flag", "green"},
                {"gauge_score", 63.5},
                {"sector", "Technology"},
                {"next_earnings", "2026-04-28"}};
}

Json live_snapshot(const QString& symbol, double spot, int day)
{
    Json live = market_snapshot(symbol, spot, day);
    live["option_marks"] = Json::array({3.45, 1.2});
    live["option_mark_details"] = Json::array(
        {Json{{"mark", 3.45}, {"source", "quote"}, {"detail", "Live option quote"}, {"bid", 3.4}, {"ask", 3.5}},
         Json{{"mark", 1.2}, {"source", "quote"}, {"detail", "Live option quote"}, {"bid", 1.15}, {"ask", 1.25}}});
    return live;
}

DualPathScenarioRecord bench_scenario(int i)
{
    const QString symbol = QString::fromLatin1(kSymbols[i % std::size(kSymbols)]);
    const double spot = 50.0 + (i % 37) * 11.25;
    const QDateTime opened = QDateTime(QDate(2025, 1, 6), QTime(14, 30), Qt::UTC).addSecs(i * 7919);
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
    s.entry_snapshot = market_snapshot(symbol, spot, 0);
    s.live_snapshot = live_snapshot(symbol, spot * 1.02, 3);
    for (int day = 1; day <= 1; ++day) {
        s.snapshot_history.push_back(Json{{"as_of", QDate(2026, 1, 2).addDays(day).toString(Qt::ISODate).toStdString()},
                                          {"captured_at", s.updated_at.toStdString()},
                                          {"target_date", s.target_date.toStdString()},
                                          {"spot_price", spot * (1.0 + day * 0.005)},
                                          {"stock_pnl", 12.5 * day},
                                          {"option_pnl", -20.0 + 31.0 * day},
                                          {"leader", day == 1 ? "stock" : "option"},
                                          {"live_snapshot", market_snapshot(symbol, spot, day)}});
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
        OptionLegRecord leg;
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

// The window's own work only: every market request answers at once without data.
DualPathDialogServices offline_services()
{
    DualPathDialogServices services;
    services.show_sibling_card = false;
    dual_path::ScenarioMarket& m = services.build.market;
    m.lookup_symbol_context = [](const QString& symbol) {
        SymbolLookupResult r;
        r.symbol = symbol;
        r.error_text = QStringLiteral("offline");
        return r;
    };
    m.refresh_live_snapshot = [](const QString&) -> Json { throw std::runtime_error("offline"); };
    m.option_leg_mark_snapshot = [](const QString&, const Json&, const Json&, const Json&, bool) { return Json(); };
    m.underlying_close_on_date = [](const QString&, const QDate&) { return std::optional<double>(); };
    m.underlying_last = [](const QString&) { return std::optional<double>(); };
    return services;
}

// Notes the first paint of a "What IF?" window anywhere in the application, then the moment its
// lane panes below the list have their documents, which follow the first paint; then closes it.
class DialogPaintWatch : public QObject {
public:
    QElapsedTimer* timer = nullptr;
    bool keep_picture = false;
    QWidget* painted = nullptr;
    double ms = 0.0;        // to the end of the first paint
    double panes_ms = 0.0;  // to the lane panes filled
    QPixmap picture;        // the window as first painted

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* dialog = qobject_cast<DualPathDialog*>(watched);
        if (painted == nullptr && dialog != nullptr && event->type() == QEvent::Paint) {
            painted = dialog;
            QTimer::singleShot(0, dialog, [this, dialog] {
                ms = elapsed_ms();
                if (keep_picture) {
                    picture = dialog->grab();
                }
                wait_for_panes(dialog);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    double elapsed_ms() const { return static_cast<double>(timer->nsecsElapsed()) / 1e6; }

    void wait_for_panes(DualPathDialog* dialog)
    {
        const QList<QTextBrowser*> panes = dialog->findChildren<QTextBrowser*>();
        const bool filled = !panes.isEmpty() && std::all_of(panes.begin(), panes.end(), [](const QTextBrowser* pane) {
            return !pane->document()->isEmpty();
        });
        if (!filled) {
            QTimer::singleShot(0, dialog, [this, dialog] { wait_for_panes(dialog); });
            return;
        }
        panes_ms = elapsed_ms();
        dialog->reject();
    }
};

// One round of the user's path: the program's start as far as the main window, over a data folder
// holding a copy of `path`, then the click on the home screen's "What IF?" button. Prints the
// milliseconds from the click to the window's first paint, and to its lane panes filled.
int click_once(int& argc, char** argv, const QString& path, const QString& picture)
{
    tune_allocator();  // as the program does at start
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    const auto round = bench::open_home_screen(argc, argv, path, QStringLiteral("dual_path_trax.json"),
                                               HomeAction::DualPath, 60000);
    if (!round) {
        return 1;
    }
    DialogPaintWatch watch;
    QElapsedTimer timer;
    watch.timer = &timer;
    watch.keep_picture = !picture.isEmpty();
    bench::click_watched(*round, &watch, timer);
    if (watch.painted == nullptr) {
        std::fprintf(stderr, "the What IF? window did not paint\n");
        return 1;
    }
    std::printf("%.3f %.3f\n", watch.ms, watch.panes_ms);
    if (!picture.isEmpty()) {
        watch.picture.save(picture);
    }
    std::fflush(stdout);
    // The quick exit below runs no destructor: the data folder goes first.
    round->data.remove();
    std::_Exit(0);
}

// One round of the window alone; prints the milliseconds from construction to first paint.
int open_once(int argc, char** argv, const QString& path, const QString& picture)
{
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QApplication app(argc, argv);
    auto store = std::make_shared<DualPathStore>(path);
    shared::UiPrompts prompts;
    prompts.warning = [](QWidget*, const QString&, const QString&) {};
    prompts.information = prompts.warning;
    QElapsedTimer timer;
    timer.start();
    DualPathDialog dialog(store, UiSettings{}, nullptr, offline_services(), prompts);
    bench::PaintWatch watch(&dialog);
    dialog.show();
    bench::run_until([&] { return watch.painted; }, 60000);
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    std::printf("%.3f\n", ms);
    if (!picture.isEmpty()) {
        dialog.grab().save(picture);  // to look at the window, outside the timed part
    }
    return watch.painted ? 0 : 1;
}

// The numbers the program printed on one line.
std::optional<std::vector<double>> run_for_ms(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), process.readAllStandardError().constData());
        return std::nullopt;
    }
    std::vector<double> values;
    for (const QString& word :
         QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        bool ok = false;
        values.push_back(word.trimmed().toDouble(&ok));
        if (!ok) {
            return std::nullopt;
        }
    }
    return values.empty() ? std::nullopt : std::optional<std::vector<double>>(std::move(values));
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

const char* const kPythonLoad = "import json, sys, time\n"
                                "t = time.perf_counter()\n"
                                "with open(sys.argv[1], encoding='utf-8') as f:\n"
                                "    json.load(f)\n"
                                "print((time.perf_counter() - t) * 1000.0)\n";

void write_bench_scenarios(const QString& path)
{
    std::vector<DualPathScenarioRecord> scenarios;
    for (int i = 0; i < kScenarios; ++i) {
        scenarios.push_back(bench_scenario(i));
    }
    sort_scenarios_newest_first(scenarios);
    DualPathStore(path).save_scenarios(scenarios);
}

int compare(int argc, char** argv, int rounds)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("dual_path_trax.json"));
    write_bench_scenarios(path);
    std::printf("%d scenarios, %.2f MB; %d rounds of each, alternated\n", kScenarios,
                static_cast<double>(QFileInfo(path).size()) / 1e6, rounds);

    const QString self = QCoreApplication::applicationFilePath();
    std::vector<double> window;
    std::vector<double> panes;
    std::vector<double> alone;
    std::vector<double> python;
    std::vector<double> ratios;
    std::vector<double> alone_ratios;
    for (int round = 0; round < rounds; ++round) {
        // Which goes first alternates, so both sides see the same drift of the machine.
        const bool ours_first = round % 2 == 0;
        std::optional<std::vector<double>> p;
        if (!ours_first) {
            p = run_for_ms(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(kPythonLoad), path});
        }
        const std::optional<std::vector<double>> w = run_for_ms(self, {QStringLiteral("--click-once"), path});
        const std::optional<std::vector<double>> a = run_for_ms(self, {QStringLiteral("--open-once"), path});
        if (ours_first) {
            p = run_for_ms(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(kPythonLoad), path});
        }
        if (!w || w->size() != 2 || !a || !p) {
            std::printf("FAIL: a round did not finish\n");
            return 1;
        }
        window.push_back(w->front());
        panes.push_back(w->back());
        alone.push_back(a->front());
        python.push_back(p->front());
        ratios.push_back(w->front() / p->front());
        alone_ratios.push_back(a->front() / p->front());
    }
    const double ratio = median(ratios);
    std::printf("What IF? window, click on the home screen to first paint: median %.1f ms\n", median(window));
    std::printf("python3 json.load of the same file:                      median %.1f ms\n", median(python));
    std::printf("ratio %.2fx (goal <= %.2fx): %s\n", ratio, kGoal, ratio <= kGoal ? "PASS" : "FAIL");
    std::printf("information: to the lane panes below the list filled, which follow the first paint: median %.1f ms\n",
                median(panes));
    std::printf("information: the window alone in a fresh process (no style, fonts started cold): median %.1f ms, "
                "%.2fx\n",
                median(alone), median(alone_ratios));
    return ratio <= kGoal ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "--click-once") == 0) {
        return click_once(argc, argv, QString::fromLocal8Bit(argv[2]),
                          argc >= 4 ? QString::fromLocal8Bit(argv[3]) : QString());
    }
    if (argc >= 3 && std::strcmp(argv[1], "--open-once") == 0) {
        return open_once(argc, argv, QString::fromLocal8Bit(argv[2]),
                         argc >= 4 ? QString::fromLocal8Bit(argv[3]) : QString());
    }
    if (argc == 3 && std::strcmp(argv[1], "--make-file") == 0) {
        QCoreApplication app(argc, argv);
        write_bench_scenarios(QString::fromLocal8Bit(argv[2]));
        return 0;
    }
    const int rounds = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 9;
    return compare(argc, argv, rounds);
}
