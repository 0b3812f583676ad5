// The journal window's "Refresh" of 200 active trades in a journal of 5,000 (support/bench_trades.h:
// stock and multi-leg option trades; the active ones on forty symbols, the others closed) against
// the loopback fake quote service: the window reloads, re-marks every active trade in the
// background and stores the results in one save. The goals are what a run asks of the service
// (each symbol's context once, each expiration's chain once) and how many requests it has out at
// once, with every answer held back a moment so that they overlap. Its time, set against
// python3's json.load of the same file, is information only: these are reruns in a warm process,
// after the refresh the window made at opening; the open-time refresh of a fresh program is
// trader_path_bench's.
//
// Run: make bench   (or QT_QPA_PLATFORM=offscreen build/bin/refresh_bench)
#include "kestrava/journal/trade_store.h"
#include "kestrava/ui/journal/journal_dialog_hooks.h"
#include "kestrava/ui/journal/trade_journal_dialog.h"
#include "kestrava/ui/refresh/background_refresh_controller.h"
#include "quote/http_quote_client.h"
#include "support/bench_trades.h"
#include "support/fake_quote_client.h"
#include "support/fake_quote_server.h"
#include "support/quote_answers.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

using namespace kestrava;

namespace {

constexpr int kTrades = 5000;
constexpr int kActive = 200;
constexpr int kRounds = 5;
// The tickers of the active trades.
constexpr const char* kActiveSymbols[] = {
    "AAPL", "MSFT", "NVDA", "AMZN", "META", "TSLA", "SPY", "QQQ",  "AMD",  "JPM",  "GOOGL", "NFLX", "INTC", "CSCO",
    "ORCL", "CRM",  "ADBE", "AVGO", "QCOM", "TXN",  "IBM", "UBER", "SHOP", "PYPL", "DIS",   "NKE",  "KO",   "PEP",
    "WMT",  "COST", "HD",   "LOW",  "BA",   "CAT",  "GE",  "XOM",  "CVX",  "BAC",  "WFC",   "GS"};
// Most requests a run may have out at once, and the hold on each answer while they are counted.
constexpr int kMostInFlight = 8;
constexpr int kHeldAnswerMs = 20;

// Quote, a year of closes and an option chain for every symbol of the journal.
void serve_symbols(test_support::FakeQuoteServer& server, const std::set<std::string>& symbols)
{
    const QDate expiration(2025, 6, 20);
    for (const std::string& symbol : symbols) {
        const Json quote = test_support::quote_answer(
            symbol,
            {{"shortName", symbol + " Corp"}, {"regularMarketPrice", 101.5}, {"regularMarketPreviousClose", 100.0}});
        server.add_recorded(test_support::recorded_answer(test_support::quote_url(symbol), quote),
                            "quote-" + symbol + ".json");
        const Json chain = test_support::options_answer(
            symbol, 101.5, {expiration}, {test_support::option_contract(symbol, expiration, 'C', 100, 4.0, 3.9, 4.1)},
            {});
        server.add_recorded(test_support::recorded_answer(test_support::options_url(symbol), chain),
                            "options-" + symbol + ".json");
        std::vector<double> closes;
        for (int i = 0; i < 260; ++i) {
            closes.push_back(80.0 + 20.0 * i / 259.0);
        }
        server.serve_history(symbol, test_support::make_daily_history(symbol, QDate(2025, 5, 30), closes));
    }
}

JournalDialogHooks refresh_only_hooks()
{
    JournalDialogHooks hooks;
    hooks.refresh_trade = &refresh_trade_live_snapshot;
    return hooks;
}

UiPrompts quiet_prompts()
{
    UiPrompts p;
    p.warning = [](QWidget*, const QString&, const QString&) {};
    p.information = p.warning;
    return p;
}

// Milliseconds until the window's run has ended (its results applied and saved).
std::optional<double> wait_for_run(TradeJournalDialog& dialog, const QElapsedTimer& clock)
{
    while (dialog.live_refresh_running()) {
        if (clock.elapsed() > 120000) {
            return std::nullopt;
        }
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

// python3's json.load of `path` in milliseconds (the fastest of three loads in one process).
std::optional<double> python_load_ms(const QString& python, const QString& path)
{
    const QString script = QStringLiteral("import json, sys, time\n"
                                          "best = float('inf')\n"
                                          "for _ in range(3):\n"
                                          "    t = time.perf_counter()\n"
                                          "    with open(sys.argv[1], encoding='utf-8') as f:\n"
                                          "        json.load(f)\n"
                                          "    best = min(best, time.perf_counter() - t)\n"
                                          "print(best * 1e3)\n");
    QProcess process;
    process.start(python, {QStringLiteral("-c"), script, path});
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        return std::nullopt;
    }
    bool ok = false;
    const double ms = QString::fromUtf8(process.readAllStandardOutput()).trimmed().toDouble(&ok);
    return ok ? std::optional<double>(ms) : std::nullopt;
}

using Request = test_support::FakeQuoteServer::Request;

struct RunRequests {
    std::size_t symbols = 0;  // symbols whose context was asked for
    int context = 0;          // their context's requests: history, quote, company, calendar
    int chains = 0;           // option requests (expiration lists, chains), for the legs' own quotes
    int most_alike = 0;       // the most times one and the same request was sent
};

RunRequests tally(const std::vector<Request>& requests)
{
    RunRequests out;
    std::set<std::string> symbols;
    std::map<std::string, int> alike;
    for (const Request& request : requests) {
        const std::string symbol = request.symbol();
        if (symbol.empty()) {
            continue;
        }
        if (request.path.rfind("/v7/finance/options/", 0) == 0) {
            ++out.chains;  // a leg's own quote
        } else {
            ++out.context;
            symbols.insert(symbol);
        }
        out.most_alike = std::max(out.most_alike, ++alike[request.asked()]);
    }
    out.symbols = symbols.size();
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QApplication app(argc, argv);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("trade_journal.json"));
    std::vector<trade::TradeRecord> trades = bench::make_bench_trades(kTrades);
    std::set<std::string> symbols;
    for (size_t i = 0; i < trades.size(); ++i) {
        trade::TradeRecord& trade = trades[i];
        if (i < kActive) {
            const char* symbol = kActiveSymbols[i % std::size(kActiveSymbols)];
            trade.symbol = QString::fromLatin1(symbol);
            trade.entry_snapshot["symbol"] = symbol;
            trade.live_snapshot["symbol"] = symbol;
        }
        trade.status = QString::fromLatin1(i < kActive ? trade::ACTIVE_STATUS : trade::CLOSED_STATUS);
        symbols.insert(trade.symbol.toStdString());
    }
    TradeStore store(path);
    store.save_trades(trades);

    test_support::FakeQuoteServer server;
    serve_symbols(server, symbols);
    quote::QuoteClientOptions options;
    options.base_url = server.base_url();
    options.connect_timeout_ms = 2000;
    options.total_timeout_ms = 5000;
    test_support::ScopedDefaultQuoteClient client(std::make_shared<quote::HttpQuoteClient>(options));

    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    UiSettings ui;
    // Opening the window starts the first refresh; it warms the session and the caches.
    TradeJournalDialog dialog(store, ui, QString(), nullptr, quiet_prompts(), refresh_only_hooks());
    QElapsedTimer clock;
    clock.start();
    if (!wait_for_run(dialog, clock)) {
        std::printf("FAIL: the first refresh did not end\n");
        return 1;
    }

    std::vector<double> refresh_ms;
    std::vector<double> python_ms;
    for (int round = 0; round < kRounds; ++round) {
        server.clear_requests();
        clock.restart();
        dialog.reload_trades(true);
        const auto ms = wait_for_run(dialog, clock);
        if (!ms) {
            std::printf("FAIL: refresh %d did not end\n", round + 1);
            return 1;
        }
        refresh_ms.push_back(*ms);
        if (!python.isEmpty()) {
            if (const auto py = python_load_ms(python, path)) {
                python_ms.push_back(*py);
            }
        }
    }
    const RunRequests requests = tally(server.requests());
    const double refresh_best = *std::min_element(refresh_ms.begin(), refresh_ms.end());
    const double refresh_median = [&] {
        std::vector<double> sorted = refresh_ms;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }();
    std::printf("Refresh of %d active trades (journal of %d) on %zu symbols against the loopback quote service\n",
                kActive, kTrades, std::size(kActiveSymbols));
    std::printf("  refresh: best %.1f ms, median %.1f ms over %d runs\n", refresh_best, refresh_median, kRounds);
    if (python_ms.empty()) {
        std::printf("  python3 not found or failed: no ratio against json.load.\n");
    } else {
        const double python_best = *std::min_element(python_ms.begin(), python_ms.end());
        const double ratio = refresh_best / python_best;
        std::printf("  python3 json.load of the same journal: best %.2f ms (timed alternately)\n", python_best);
        std::printf("  ratio refresh / json.load: %.1fx (median %.1fx); information: a warm process's rerun\n", ratio,
                    refresh_median / python_best);
    }

    const bool once_each = requests.symbols == std::size(kActiveSymbols) && requests.most_alike == 1;
    std::printf("  the last run asked for %zu symbols' context in %d requests (history, quote, company, calendar)\n"
                "  and made %d option requests for the legs; no request sent more than %d time(s) (goal: once): %s\n",
                requests.symbols, requests.context, requests.chains, requests.most_alike, once_each ? "PASS" : "FAIL");

    // Every answer held back a moment, so that the requests a run has out at once pile up to its
    // bound.
    server.set_handler([](const Request&) -> std::optional<test_support::FakeQuoteServer::Response> {
        QThread::msleep(kHeldAnswerMs);
        return std::nullopt;
    });
    server.clear_requests();
    clock.restart();
    dialog.reload_trades(true);
    const auto held_ms = wait_for_run(dialog, clock);
    server.set_handler({});
    const int in_flight = server.peak_requests_in_flight();
    const bool bounded = held_ms && in_flight >= 2 && in_flight <= kMostInFlight;
    std::printf("  each answer held %d ms: at most %d requests out at once (goal 2 to %d), the run %.0f ms: %s\n",
                kHeldAnswerMs, in_flight, kMostInFlight, held_ms.value_or(-1.0), bounded ? "PASS" : "FAIL");
    dialog.refresh_controller()->shutdown();
    return once_each && bounded ? 0 : 1;
}
