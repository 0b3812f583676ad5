// Journal store throughput on journals of 500, 5,000 and 50,000 realistic trades
// (support/bench_trades.h). Nothing in them is due for settlement, so the numbers are reading,
// building, serialising and writing. When python3 is present, its json.load and
// json.dump(indent=2) of the same files are timed too and the store's times are printed as
// ratios of them (load against json.load; save and upsert
// against json.load + json.dump, the least a store in Python pays per write).
//
// Run: make bench   (or build/bin/journal_bench after a build)
#include "support/bench_trades.h"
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
#include <cstdio>
#include <string>
#include <vector>

using kestrava::TradeRecord;
using kestrava::TradeStore;

namespace {

const QDateTime kNow(QDate(2025, 6, 2), QTime(15, 0), Qt::UTC);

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
        slot->trades = kestrava::bench::make_bench_trades(count);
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
