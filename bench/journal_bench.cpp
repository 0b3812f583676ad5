// The journal store against Python's json module on the same files, on journals of 5,000 and
// 50,000 realistic trades (support/bench_trades.h). Every measurement of ours runs in a fresh
// process (this program started again as a child), so a first read is a first read and not a hit
// of the process-wide journal cache. Each round times our runs and a Python run (json.load, then
// json.dump(indent=2), of the same files) back to back, alternating which goes first; a goal's
// ratio is the median of the rounds' ratios, so both sides see the same machine load.
//
//   first read      TradeStore::load_shared_trades() of a journal nothing is due in (the read the
//                   program's start makes for its home screen), against json.load; beside it, as
//                   information, the same read through load_trades(), which copies every record
//   first edit      upsert_trade() of one edited trade right after that read (the first write
//                   after a parse), against json.load + json.dump
//   settlement      load_trades() of a journal with a third of its option legs expired (settled
//                   with prices from an in-memory quote service and written back), against
//                   json.load + json.dump of that journal
//   later read      a second load_trades() in the same process, against json.load
//   later write     a second upsert_trade() in the same process, against json.load + json.dump
//   memory          VmHWM (/proc/self/status) of a process holding the loaded journal, against
//                   the file's size (goal at 50,000 trades)
//
// As information, the whole-journal work of "Imports & Tools" after the store's read, in one fresh
// process: the JSON backup written (against json.dump), that backup checked for a restore and
// read for an import, the journal's check before a merge or cleanup rewrites it (each against
// json.load; the check after the store's read, as the dialog makes it, and before any read in the
// process), and a cleanup of every record (against json.load + json.dump).
//
// Run: make bench   (or build/bin/journal_bench [--sizes 5000,50000] [--rounds N])
#include "kestrava/app/allocator_tuning.h"
#include "kestrava/journal/journal_readability.h"
#include "kestrava/journal/trade_store.h"
#include "kestrava/reports/journal_backup.h"
#include "kestrava/reports/trade_import.h"
#include "quote/quote_client.h"
#include "support/bench_quotes.h"
#include "support/bench_trades.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

using kestrava::TradeStore;
using trade::TradeRecord;

namespace {

const QDateTime kNow(QDate(2025, 6, 2), QTime(15, 0), Qt::UTC);

TradeStore bench_store(const QString& path)
{
    return TradeStore(path, [] { return kNow; });
}

double ms_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double time_ms(const std::function<void()>& run)
{
    const auto start = std::chrono::steady_clock::now();
    run();
    return ms_since(start);
}

// Peak resident memory of this process in bytes (VmHWM), or 0.
double peak_resident_bytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stod(line.substr(6)) * 1024.0;
        }
    }
    return 0.0;
}

TradeRecord edited_middle(const std::vector<TradeRecord>& trades, int n)
{
    TradeRecord t = trades.at(trades.size() / 2);
    t.notes = QStringLiteral("edited %1").arg(n);
    return t;
}

// ---- the child: one measurement in a fresh process, printed as numbers ----------------------

// Times one read of the journal by `read` and prints its milliseconds and trade count; 1 when it
// read no trade.
template <typename Read>
int print_first_read(Read read)
{
    decltype(read()) trades;
    const double ms = time_ms([&] { trades = read(); });
    std::printf("%.4f %zu\n", ms, trades.size());
    return trades.empty() ? 1 : 0;
}

int run_child(const QString& mode, const QString& path)
{
    quote::set_default_client(std::make_shared<kestrava::bench::BenchQuoteClient>());
    if (mode == QLatin1String("first-read")) {
        return print_first_read([&] { return bench_store(path).load_shared_trades(); });
    }
    if (mode == QLatin1String("first-read-copies")) {
        return print_first_read([&] { return bench_store(path).load_trades(); });
    }
    if (mode == QLatin1String("first-edit")) {
        TradeStore store = bench_store(path);
        const std::vector<TradeRecord> trades = store.load_trades();
        TradeRecord t = edited_middle(trades, 1);
        const double ms = time_ms([&] { store.upsert_trade(t); });
        std::printf("%.4f\n", ms);
        return trades.empty() ? 1 : 0;
    }
    if (mode == QLatin1String("settle")) {
        const qint64 before = QFileInfo(path).size();
        std::vector<TradeRecord> trades;
        const double ms = time_ms([&] { trades = bench_store(path).load_trades(); });
        // The pass must have settled and written: the file grows by the expiration entries.
        const bool settled = QFileInfo(path).size() > before;
        std::printf("%.4f\n", ms);
        return trades.empty() || !settled ? 1 : 0;
    }
    if (mode == QLatin1String("later")) {
        TradeStore store = bench_store(path);
        std::vector<TradeRecord> trades = store.load_trades();
        TradeRecord t = edited_middle(trades, 1);
        store.upsert_trade(t);
        std::vector<double> reads;
        std::vector<double> writes;
        for (int i = 0; i < 5; ++i) {
            reads.push_back(time_ms([&] { trades = store.load_trades(); }));
            t.notes = QStringLiteral("edited again %1").arg(i);
            writes.push_back(time_ms([&] { store.upsert_trade(t); }));
        }
        std::sort(reads.begin(), reads.end());
        std::sort(writes.begin(), writes.end());
        std::printf("%.4f %.4f\n", reads[2], writes[2]);
        return 0;
    }
    if (mode == QLatin1String("tools")) {
        bool readable_cold = false;
        const double readable_cold_ms =
            time_ms([&] { readable_cold = !kestrava::journal_read_problem(path).has_value(); });
        TradeStore store = bench_store(path);
        const std::vector<TradeRecord> trades = store.read_trades();
        const QString backup = path + QStringLiteral(".backup.json");
        int written = 0;
        const double backup_ms =
            time_ms([&] { written = kestrava::export_json_backup(trades, backup, store.unreadable_trades()); });
        const double check_ms = time_ms([&] { (void)kestrava::verified_store_backup(backup, path); });
        std::vector<TradeRecord> imported;
        const double import_ms = time_ms([&] { imported = kestrava::load_trades_from_json(backup); });
        bool readable = false;
        const double readable_ms = time_ms([&] { readable = !kestrava::journal_read_problem(path).has_value(); });
        kestrava::CleanupResult cleaned;
        const double cleanup_ms = time_ms([&] { cleaned = kestrava::cleanup_normalize_trades(store.read_trades()); });
        QFile::remove(backup);
        std::printf("%.4f %.4f %.4f %.4f %.4f %.4f\n", backup_ms, check_ms, import_ms, readable_ms, readable_cold_ms,
                    cleanup_ms);
        const size_t count = trades.size();
        return count == 0 || !readable || !readable_cold || static_cast<size_t>(written) != count ||
                       imported.size() != count || static_cast<size_t>(cleaned.total) != count
                   ? 1
                   : 0;
    }
    if (mode == QLatin1String("hold")) {
        const std::vector<TradeRecord> trades = bench_store(path).load_trades();
        std::printf("%.0f %zu\n", peak_resident_bytes(), trades.size());
        return trades.empty() ? 1 : 0;
    }
    std::fprintf(stderr, "unknown mode\n");
    return 2;
}

// ---- the parent ----------------------------------------------------------------------------

struct Files {
    QString plain;  // nothing due
    QString due;    // a third of the option legs expired
    double plain_bytes = 0;
    double due_bytes = 0;
};

// A run of another program; its standard output split in numbers, or none when it failed.
std::optional<std::vector<double>> run_numbers(const QString& program, const QStringList& args)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(900000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "%s %s failed: %s\n", qPrintable(program), qPrintable(args.join(QLatin1Char(' '))),
                     process.readAllStandardError().constData());
        return std::nullopt;
    }
    std::vector<double> numbers;
    for (const QString& part :
         QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        numbers.push_back(part.trimmed().toDouble());
    }
    return numbers;
}

const char* const kPythonScript =
    "import json, sys, time, os, tempfile\n"
    "out = os.path.join(tempfile.gettempdir(), 'journal_bench_dump_%d.json' % os.getpid())\n"
    "times = []\n"
    "for path in sys.argv[1:]:\n"
    "    t = time.perf_counter()\n"
    "    with open(path, encoding='utf-8') as f:\n"
    "        doc = json.load(f)\n"
    "    times.append(time.perf_counter() - t)\n"
    "    t = time.perf_counter()\n"
    "    with open(out, 'w', encoding='utf-8') as f:\n"
    "        json.dump(doc, f, indent=2)\n"
    "    times.append(time.perf_counter() - t)\n"
    "    del doc\n"
    "os.remove(out)\n"
    "print(' '.join('%.4f' % (x * 1e3) for x in times))\n";

// A fresh copy of `source` to work on, dated an hour back like a journal last written earlier.
bool fresh_copy(const QString& source, const QString& target)
{
    QFile::remove(target);
    if (!QFile::copy(source, target)) {
        return false;
    }
    QFile f(target);
    return f.open(QIODevice::ReadWrite) &&
           f.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3600), QFileDevice::FileModificationTime);
}

double median(std::vector<double> v)
{
    if (v.empty()) {
        return 0.0;
    }
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

struct Goal {
    const char* name;
    const char* against;
    double limit;
    std::vector<double> ours_ms;
    std::vector<double> reference_ms;
    std::vector<double> ratios;
};

int run_size(int count, int rounds, const QString& python, const QString& self, const QString& folder)
{
    Files files;
    files.plain = QDir(folder).filePath(QStringLiteral("plain_%1.json").arg(count));
    files.due = QDir(folder).filePath(QStringLiteral("due_%1.json").arg(count));
    std::printf("\n%d trades: writing the journals...\n", count);
    std::fflush(stdout);
    bench_store(files.plain).save_trades(kestrava::bench::make_bench_trades(count));
    bench_store(files.due).save_trades(kestrava::bench::make_bench_trades(count, true));
    files.plain_bytes = static_cast<double>(QFileInfo(files.plain).size());
    files.due_bytes = static_cast<double>(QFileInfo(files.due).size());
    std::printf("  journal %.1f MB (%.2f KB a trade), with due legs %.1f MB; %d rounds\n", files.plain_bytes / 1e6,
                files.plain_bytes / 1024.0 / count, files.due_bytes / 1e6, rounds);
    std::fflush(stdout);
    const QString work = QDir(folder).filePath(QStringLiteral("work_%1.json").arg(count));

    std::vector<Goal> goals = {
        {"first read", "json.load", 0.15, {}, {}, {}},      {"first edit", "load+dump", 0.15, {}, {}, {}},
        {"settlement pass", "load+dump", 0.30, {}, {}, {}}, {"later read", "json.load", 0.07, {}, {}, {}},
        {"later write", "load+dump", 0.07, {}, {}, {}},
    };
    std::vector<double> memory_ratio;
    std::vector<double> copies_ms;
    std::vector<double> copies_ratio;
    // The tools' work: backup, restore check, import read, the journal's check after the store's
    // read and before it, cleanup; their references are json.dump, json.load (four times) and
    // load+dump.
    constexpr size_t kToolSteps = 6;
    std::vector<double> tool_ms[kToolSteps];
    std::vector<double> tool_ratio[kToolSteps];
    bool failed = false;

    const auto ours = [&](const char* mode, const QString& source) -> std::optional<std::vector<double>> {
        if (!fresh_copy(source, work)) {
            std::fprintf(stderr, "cannot copy %s\n", qPrintable(source));
            return std::nullopt;
        }
        return run_numbers(self, {QStringLiteral("--child"), QString::fromLatin1(mode), work});
    };
    for (int round = 0; round < rounds && !failed; ++round) {
        std::optional<std::vector<double>> py;
        std::optional<std::vector<double>> first_read, first_copies, first_edit, settle, later, hold, tools;
        const auto run_ours = [&] {
            first_read = ours("first-read", files.plain);
            first_copies = ours("first-read-copies", files.plain);
            first_edit = ours("first-edit", files.plain);
            settle = ours("settle", files.due);
            later = ours("later", files.plain);
            hold = ours("hold", files.plain);
            tools = ours("tools", files.plain);
        };
        const auto run_python = [&] {
            py =
                run_numbers(python, {QStringLiteral("-c"), QString::fromLatin1(kPythonScript), files.plain, files.due});
        };
        if (round % 2 == 0) {
            run_ours();
            run_python();
        } else {
            run_python();
            run_ours();
        }
        if (!py || py->size() != 4 || !first_read || !first_copies || !first_edit || !settle || !later ||
            later->size() != 2 || !hold || !tools || tools->size() != kToolSteps) {
            failed = true;
            break;
        }
        const double py_load = (*py)[0];
        const double py_round_trip = (*py)[0] + (*py)[1];
        const double py_due_round_trip = (*py)[2] + (*py)[3];
        const double measured[][2] = {
            {(*first_read)[0], py_load}, {(*first_edit)[0], py_round_trip}, {(*settle)[0], py_due_round_trip},
            {(*later)[0], py_load},      {(*later)[1], py_round_trip},
        };
        for (size_t g = 0; g < goals.size(); ++g) {
            goals[g].ours_ms.push_back(measured[g][0]);
            goals[g].reference_ms.push_back(measured[g][1]);
            goals[g].ratios.push_back(measured[g][0] / measured[g][1]);
        }
        memory_ratio.push_back((*hold)[0] / files.plain_bytes);
        copies_ms.push_back((*first_copies)[0]);
        copies_ratio.push_back((*first_copies)[0] / py_load);
        const double tool_reference[kToolSteps] = {(*py)[1], py_load, py_load, py_load, py_load, py_round_trip};
        for (size_t k = 0; k < kToolSteps; ++k) {
            tool_ms[k].push_back((*tools)[k]);
            tool_ratio[k].push_back((*tools)[k] / tool_reference[k]);
        }
        std::printf("  round %d (%s first): first read %.1f ms, json.load %.1f ms\n", round + 1,
                    round % 2 == 0 ? "ours" : "python", (*first_read)[0], py_load);
        std::fflush(stdout);
    }
    QFile::remove(work);
    if (failed) {
        std::printf("  a run failed; no results for %d trades\n", count);
        return 1;
    }
    int failures = 0;
    std::printf("  %-16s %10s %13s %10s %8s %6s\n", "goal", "ours ms", "reference ms", "ratio", "limit", "");
    for (const Goal& g : goals) {
        const double ratio = median(g.ratios);
        const bool pass = ratio <= g.limit;
        failures += pass ? 0 : 1;
        std::printf("  %-16s %10.2f %13.2f %10.3f %8.2f %6s  (against %s)\n", g.name, median(g.ours_ms),
                    median(g.reference_ms), ratio, g.limit, pass ? "PASS" : "FAIL", g.against);
    }
    std::printf("  information: the first read through load_trades(), a copy of every record: %.2f ms, ratio %.3f\n",
                median(copies_ms), median(copies_ratio));
    std::printf("  information, Imports & Tools over the journal: JSON backup %.0f ms (%.2fx json.dump), restore "
                "check %.0f ms (%.2fx json.load), import read %.0f ms (%.2fx json.load), the journal's check before "
                "a rewrite %.0f ms after the store's read (%.2fx json.load; %.0f ms, %.2fx, before any read), "
                "cleanup %.0f ms (%.2fx load+dump)\n",
                median(tool_ms[0]), median(tool_ratio[0]), median(tool_ms[1]), median(tool_ratio[1]),
                median(tool_ms[2]), median(tool_ratio[2]), median(tool_ms[3]), median(tool_ratio[3]),
                median(tool_ms[4]), median(tool_ratio[4]), median(tool_ms[5]), median(tool_ratio[5]));
    const double memory = median(memory_ratio);
    if (count >= 50000) {
        const bool pass = memory <= 2.0;
        failures += pass ? 0 : 1;
        std::printf("  %-16s %10.1f MB peak for a %.1f MB file: %.2fx, limit 2.00x %s\n", "memory",
                    memory * files.plain_bytes / 1e6, files.plain_bytes / 1e6, memory, pass ? "PASS" : "FAIL");
    } else {
        std::printf("  %-16s %10.1f MB peak for a %.1f MB file: %.2fx (goal set at 50,000 trades)\n", "memory",
                    memory * files.plain_bytes / 1e6, files.plain_bytes / 1e6, memory);
    }
    return failures;
}

}  // namespace

int main(int argc, char** argv)
{
    // Keep the store's log out of the user's data folder.
    QTemporaryDir data_home;
    qputenv("KESTRAVA_DATA_DIR", data_home.filePath(QStringLiteral("data")).toUtf8());
    qputenv("VANTRELAPP_DATA_DIR", data_home.filePath(QStringLiteral("data")).toUtf8());
    kestrava::tune_allocator();  // as the program does at start
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == QLatin1String("--child")) {
        return run_child(args[2], args[3]);
    }
    std::vector<int> sizes = {5000, 50000};
    int rounds = 0;
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--sizes")) {
            sizes.clear();
            for (const QString& s : args[i + 1].split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                sizes.push_back(s.toInt());
            }
        } else if (args[i] == QLatin1String("--rounds")) {
            rounds = args[i + 1].toInt();
        }
    }
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty()) {
        std::printf("python3 not found: the goals are ratios against its json module, so nothing is measured.\n");
        return 1;
    }
    QTemporaryDir folder;
    std::printf("Journal store against python3's json module; medians of paired rounds, each of ours in a fresh "
                "process.\n");
    int failures = 0;
    for (const int count : sizes) {
        // A round at 5,000 trades takes a few seconds, and its short times move with a busy moment
        // of the machine: more of them keep one such moment from deciding the median.
        failures += run_size(count, rounds > 0 ? rounds : (count >= 50000 ? 3 : 15), python, app.applicationFilePath(),
                             folder.path());
    }
    std::printf("\n%s\n", failures == 0 ? "All goals PASS." : "Some goals FAIL.");
    return failures == 0 ? 0 : 1;
}
