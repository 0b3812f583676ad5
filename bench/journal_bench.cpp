// Journal store throughput on journals of 500, 5,000 and 50,000 realistic trades (2-4 KB each:
// stock and multi-leg option trades with filled snapshots and journal entries). Nothing in them
// is due for settlement, so the numbers are reading, building, serialising and writing. When
// python3 is present, its json.load and json.dump(indent=2) of the same files are timed too and
// the store's times are printed as ratios of them (load against json.load; save and upsert
// against json.load + json.dump, the least a store in Python pays per write).
//
// Run: make bench   (or build/bin/journal_bench after a build)
#include "trade/trade_pl.h"
#include "kestrava/app/allocator_tuning.h"
#include "kestrava/journal/journal_cache.h"
#include "kestrava/journal/trade_store.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <optional>
#include <random>
#include <cstdio>
#include <string>
#include <vector>

using kestrava::JournalEntryRecord;
using kestrava::OptionLegRecord;
using kestrava::TradeRecord;
using kestrava::TradeStore;

namespace {

const QDateTime kNow(QDate(2025, 6, 2), QTime(15, 0), Qt::UTC);

const char* const kSymbols[] = {"AAPL", "MSFT", "NVDA", "AMZN", "META", "TSLA", "SPY", "QQQ", "AMD", "JPM"};
const char* const kWords[] = {"breakout", "support", "earnings", "momentum", "pullback", "volume", "trend",
                              "resistance", "gap", "fade", "range", "catalyst", "guidance", "rotation"};

QString sentence(std::mt19937& rng, int words)
{
    QStringList out;
    for (int i = 0; i < words; ++i) {
        out << QString::fromLatin1(kWords[rng() % std::size(kWords)]);
    }
    return out.join(QLatin1Char(' ')) + QLatin1Char('.');
}

Json market_snapshot(std::mt19937& rng, const char* symbol, double spot)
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

TradeRecord make_trade(std::mt19937& rng, int index)
{
    const char* symbol = kSymbols[rng() % std::size(kSymbols)];
    std::uniform_real_distribution<double> price(20.0, 600.0);
    const double spot = price(rng);
    TradeRecord t;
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
    t.live_snapshot = {{"symbol", symbol},           {"as_of", "2025-05-30"},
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
            OptionLegRecord leg;
            leg.side = i % 2 ? "sell" : "buy";
            leg.contracts = 1 + static_cast<int>(rng() % 4);
            leg.right = i < 2 ? "call" : "put";
            leg.strike = std::round(spot) + 5.0 * (i - 1);
            leg.expiration = "2026-01-16";  // nothing to settle
            leg.entry_price = 1.0 + (rng() % 500) / 100.0;
            t.option_legs.push_back(leg);
            marks.push_back(*leg.entry_price * 1.1);
            leg_marks.push_back({{"index", i}, {"key", kestrava::option_leg_key(leg).toStdString()}, {"label", "Leg"}, {"mark", *leg.entry_price * 1.1},
                                 {"source", "live"}, {"detail", "mid"}, {"closed", false}});
        }
        t.live_snapshot["option_marks"] = marks;
        if (index % 2 == 0) {  // refreshed trades carry per-leg marks
            t.live_snapshot["option_leg_marks"] = leg_marks;
        }
    }
    for (int e = 0; e < 2; ++e) {
        JournalEntryRecord entry;
        entry.created_at = t.created_at;
        entry.kind = e == 0 ? "journal_plan" : "journal_review";
        entry.title = QStringLiteral("Review %1").arg(e + 1);
        entry.note = sentence(rng, 8);
        entry.payload = {{"quick_entries", Json::array({"Followed the plan."})}};
        t.journal_entries.push_back(entry);
    }
    return t;
}

// One journal file per size, written once with the store.
struct Journal {
    QTemporaryDir dir;
    QString path;
    std::vector<TradeRecord> trades;
    qint64 bytes = 0;
};

Journal& journal(int count)
{
    static std::map<int, std::unique_ptr<Journal>> cache;
    auto& slot = cache[count];
    if (!slot) {
        slot = std::make_unique<Journal>();
        slot->path = slot->dir.filePath(QStringLiteral("trade_journal.json"));
        std::mt19937 rng(static_cast<unsigned>(count));
        for (int i = 0; i < count; ++i) {
            slot->trades.push_back(make_trade(rng, i));
        }
        TradeStore store(slot->path, [] { return kNow; });
        store.save_trades(slot->trades);
        slot->bytes = QFileInfo(slot->path).size();
    }
    return *slot;
}

void report(benchmark::State& state, const Journal& j)
{
    const double bytes = static_cast<double>(j.bytes) * static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.counters["MB"] = benchmark::Counter(bytes / 1e6, benchmark::Counter::kIsRate);
    state.counters["KB/trade"] = static_cast<double>(j.bytes) / 1024.0 / static_cast<double>(j.trades.size());
}

void BM_LoadTrades(benchmark::State& state)
{
    Journal& j = journal(static_cast<int>(state.range(0)));
    TradeStore store(j.path, [] { return kNow; });
    for (auto _ : state) {
        auto trades = store.load_trades();
        benchmark::DoNotOptimize(trades.data());
    }
    report(state, j);
}

// Every iteration parses the file: what the first read of a journal costs.
void BM_LoadTradesCold(benchmark::State& state)
{
    Journal& j = journal(static_cast<int>(state.range(0)));
    TradeStore store(j.path, [] { return kNow; });
    for (auto _ : state) {
        kestrava::JournalCache::instance().clear();
        auto trades = store.load_trades();
        benchmark::DoNotOptimize(trades.data());
    }
    report(state, j);
}

void BM_SaveTrades(benchmark::State& state)
{
    Journal& j = journal(static_cast<int>(state.range(0)));
    TradeStore store(j.path, [] { return kNow; });
    // The first write after a fresh parse serialises every trade (what BM_LoadTradesCold pays
    // for parsing); the loop measures the writes after it, which serialise what changed.
    store.save_trades(j.trades);
    for (auto _ : state) {
        store.save_trades(j.trades);
    }
    report(state, j);
}

void BM_UpsertTrade(benchmark::State& state)
{
    Journal& j = journal(static_cast<int>(state.range(0)));
    TradeStore store(j.path, [] { return kNow; });
    TradeRecord trade = j.trades[j.trades.size() / 2];
    store.upsert_trade(trade);  // as above: the first write after a fresh parse
    for (auto _ : state) {
        trade.notes = QStringLiteral("edited %1").arg(state.iterations());
        store.upsert_trade(trade);
    }
    report(state, j);
}

}  // namespace

BENCHMARK(BM_LoadTrades)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadTradesCold)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveTrades)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpsertTrade)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadTrades)->Arg(50000)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadTradesCold)->Arg(50000)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveTrades)->Arg(50000)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpsertTrade)->Arg(50000)->Iterations(5)->Unit(benchmark::kMillisecond);

namespace {

// Keeps each run's mean wall time per iteration (ms) by benchmark name, and prints as usual.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
                ms_[run.benchmark_name()] =
                    run.real_accumulated_time * 1e3 / static_cast<double>(run.iterations);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::optional<double> ms(const std::string& name) const
    {
        const auto found = ms_.find(name);
        return found == ms_.end() ? std::nullopt : std::optional<double>(found->second);
    }

private:
    std::map<std::string, double> ms_;
};

struct PythonTimes {
    double load_ms = 0.0;
    double dump_ms = 0.0;
};

// The fastest of a few runs of python3's json.load and json.dump(indent=2) on `path`.
std::optional<PythonTimes> python_times(const QString& python, const QString& path, int runs)
{
    const QString script = QStringLiteral(
        "import json, sys, time, os, tempfile\n"
        "path, runs = sys.argv[1], int(sys.argv[2])\n"
        "load = dump = float('inf')\n"
        "out = os.path.join(tempfile.gettempdir(), 'journal_bench_dump_%d.json' % os.getpid())\n"
        "for _ in range(runs):\n"
        "    t = time.perf_counter()\n"
        "    with open(path, encoding='utf-8') as f:\n"
        "        doc = json.load(f)\n"
        "    load = min(load, time.perf_counter() - t)\n"
        "    t = time.perf_counter()\n"
        "    with open(out, 'w', encoding='utf-8') as f:\n"
        "        json.dump(doc, f, indent=2)\n"
        "    dump = min(dump, time.perf_counter() - t)\n"
        "os.remove(out)\n"
        "print(load * 1e3, dump * 1e3)\n");
    QProcess process;
    process.start(python, {QStringLiteral("-c"), script, path, QString::number(runs)});
    if (!process.waitForFinished(600000) || process.exitCode() != 0) {
        return std::nullopt;
    }
    const QStringList parts = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char(' '));
    if (parts.size() != 2) {
        return std::nullopt;
    }
    return PythonTimes{parts[0].toDouble(), parts[1].trimmed().toDouble()};
}

void print_ratios(const RecordingReporter& reporter)
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty()) {
        std::printf("\npython3 not found: no ratios against Python's json module.\n");
        return;
    }
    std::printf("\nAgainst python3's json module on the same files (fastest of its runs; goal <= 0.15):\n");
    std::printf("%8s %8s %11s %11s %9s %9s %10s %10s %10s\n", "trades", "MB", "py load ms", "py dump ms",
                "load ms", "load/py", "cold/py", "save/py", "upsert/py");
    for (const int count : {500, 5000, 50000}) {
        const auto find = [&](const char* name) {
            const std::string base = std::string(name) + "/" + std::to_string(count);
            for (const char* suffix : {"", "/iterations:5", "/iterations:2"}) {
                if (const auto ms = reporter.ms(base + suffix)) {
                    return ms;
                }
            }
            return std::optional<double>();
        };
        const auto load_any = find("BM_LoadTrades");
        const auto cold_any = find("BM_LoadTradesCold");
        const auto save_any = find("BM_SaveTrades");
        const auto upsert_any = find("BM_UpsertTrade");
        if (!load_any || !cold_any || !save_any || !upsert_any) {
            continue;
        }
        const Journal& j = journal(count);
        const auto py = python_times(python, j.path, count >= 50000 ? 1 : 3);
        if (!py) {
            std::printf("%8d  python3 failed on the file\n", count);
            continue;
        }
        const double round_trip = py->load_ms + py->dump_ms;
        std::printf("%8d %8.1f %11.1f %11.1f %9.2f %9.3f %10.3f %10.3f %10.3f\n", count,
                    static_cast<double>(j.bytes) / 1e6, py->load_ms, py->dump_ms, *load_any,
                    *load_any / py->load_ms, *cold_any / py->load_ms, *save_any / round_trip,
                    *upsert_any / round_trip);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // Keep the store's log out of the user's data folder.
    QTemporaryDir data_home;
    qputenv("KESTRAVA_DATA_DIR", data_home.filePath(QStringLiteral("data")).toUtf8());
    qputenv("VANTRELAPP_DATA_DIR", data_home.filePath(QStringLiteral("data")).toUtf8());
    kestrava::tune_allocator();  // as the program does at start
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    print_ratios(reporter);
    benchmark::Shutdown();
    return 0;
}
