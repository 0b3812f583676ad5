// The trade journal window over journals of 5,000 and 50,000 trades (support/bench_trades.h, as
// in journal_bench).
//
// First the Google Benchmark cases: opening the window (read, table rows, filters, first
// selection) and one keystroke in its search field. Then the goals, each with PASS or FAIL:
// - open: from the window's construction to the first paint of its table with rows, in a fresh
//   process per run, as a ratio to Python's json.load of the same file (timed inside python3,
//   alternately with ours in the same run); goal <= 0.25. The store's own read, also in a fresh
//   process, is printed beside it, and the window's part (open minus read).
// - keystroke: typing into the search field of an open 50,000-trade window, each key timed
//   until the table has painted; goal: median <= 50 ms and no key over 100 ms.
//
// Run: make bench   (or QT_QPA_PLATFORM=offscreen build/bin/journal_window_bench; add
// --benchmark_filter=NONE for the goals alone)
// The child runs: journal_window_bench --open-once <journal>  /  --read-once <journal>
#include "kestrava/app/allocator_tuning.h"
#include "kestrava/journal/trade_store.h"
#include "kestrava/ui/journal/trade_journal_dialog.h"
#include "kestrava/ui/refresh/background_refresh_controller.h"
#include "support/bench_trades.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <vector>

using namespace kestrava;

namespace {

// Nothing in the bench journals is due for settlement at this moment, so no read writes.
const QDateTime kNow(QDate(2025, 6, 2), QTime(15, 0), Qt::UTC);

TradeStore bench_store(const QString& path)
{
    return TradeStore(path, [] { return kNow; });
}

struct Journal {
    QTemporaryDir dir;
    QString path;
};

Journal& journal_of(int count)
{
    static std::map<int, std::unique_ptr<Journal>> cache;
    auto& slot = cache[count];
    if (!slot) {
        slot = std::make_unique<Journal>();
        slot->path = slot->dir.filePath(QStringLiteral("trade_journal.json"));
        bench_store(slot->path).save_trades(bench::make_bench_trades(count));
    }
    return *slot;
}

// No dialogs; a market lookup takes a while, as over the network, and finds nothing. The window's
// own work is what is timed.
JournalDialogHooks quiet_hooks()
{
    JournalDialogHooks hooks;
    hooks.refresh_trade = [](TradeRecord&) {
        QThread::msleep(20);
        throw std::runtime_error("offline");
    };
    return hooks;
}

UiPrompts quiet_prompts()
{
    UiPrompts p;
    p.warning = [](QWidget*, const QString&, const QString&) {};
    p.information = p.warning;
    return p;
}

void BM_OpenJournalWindow(benchmark::State& state)
{
    Journal& j = journal_of(static_cast<int>(state.range(0)));
    TradeStore store = bench_store(j.path);
    UiSettings ui;
    for (auto _ : state) {
        TradeJournalDialog dialog(store, ui, QString(), nullptr, quiet_prompts(), quiet_hooks());
        benchmark::DoNotOptimize(dialog.table()->model()->rowCount());
        dialog.refresh_controller()->shutdown();
    }
}

void BM_FilterKeystroke(benchmark::State& state)
{
    Journal& j = journal_of(static_cast<int>(state.range(0)));
    TradeStore store = bench_store(j.path);
    UiSettings ui;
    TradeJournalDialog dialog(store, ui, QString(), nullptr, quiet_prompts(), quiet_hooks());
    dialog.refresh_controller()->shutdown();
    const QStringList texts = {QStringLiteral("a"), QStringLiteral("aa"), QStringLiteral("aap"), QStringLiteral("n"),
                               QString()};
    int i = 0;
    for (auto _ : state) {
        dialog.search_edit()->setText(texts[i++ % texts.size()]);
        benchmark::DoNotOptimize(dialog.table()->model()->rowCount());
    }
}

// ---- child runs: one measurement in a fresh process, printed as milliseconds ----

int open_once(const QString& path)
{
    TradeStore store = bench_store(path);
    UiSettings ui;
    QElapsedTimer timer;
    timer.start();
    TradeJournalDialog dialog(store, ui, QString(), nullptr, quiet_prompts(), quiet_hooks());
    dialog.show();
    QCoreApplication::processEvents();
    // The table's rows drawn now, whatever the platform's expose timing.
    dialog.table()->viewport()->repaint();
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    std::printf("%.3f %d\n", ms, dialog.table()->model()->rowCount());
    std::fflush(stdout);
    dialog.refresh_controller()->shutdown();
    return 0;
}

int read_once(const QString& path)
{
    TradeStore store = bench_store(path);
    QElapsedTimer timer;
    timer.start();
    const size_t count = store.load_trades().size();
    std::printf("%.3f %zu\n", static_cast<double>(timer.nsecsElapsed()) / 1e6, count);
    std::fflush(stdout);
    return 0;
}

// ---- the goal report ----

std::optional<double> first_number_of(QProcess& process, const QString& program, const QStringList& args)
{
    process.start(program, args);
    if (!process.waitForFinished(600000) || process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), process.readAllStandardError().constData());
        return std::nullopt;
    }
    bool ok = false;
    const double value =
        QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char(' ')).value(0).toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

std::optional<double> run_child(const char* mode, const QString& path)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    return first_number_of(process, QCoreApplication::applicationFilePath(), {QString::fromLatin1(mode), path});
}

std::optional<double> run_python_load(const QString& python, const QString& path)
{
    QProcess process;
    const QString script = QStringLiteral("import json, sys, time\n"
                                          "t = time.perf_counter()\n"
                                          "with open(sys.argv[1], encoding='utf-8') as f:\n"
                                          "    json.load(f)\n"
                                          "print((time.perf_counter() - t) * 1000.0)\n");
    return first_number_of(process, python, {QStringLiteral("-c"), script, path});
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0.0 : (n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0);
}

const char* verdict(bool pass)
{
    return pass ? "PASS" : "FAIL";
}

void report_open(int count, const QString& python)
{
    const Journal& j = journal_of(count);
    constexpr int kRuns = 3;
    std::vector<double> ours;
    std::vector<double> reads;
    std::vector<double> pythons;
    for (int run = 0; run < kRuns; ++run) {
        if (const auto ms = run_python_load(python, j.path)) {
            pythons.push_back(*ms);
        }
        if (const auto ms = run_child("--open-once", j.path)) {
            ours.push_back(*ms);
        }
        if (const auto ms = run_child("--read-once", j.path)) {
            reads.push_back(*ms);
        }
    }
    if (ours.empty() || pythons.empty()) {
        std::printf("open %6d trades: no measurement\n", count);
        return;
    }
    const double open_ms = median(ours);
    const double read_ms = median(reads);
    const double python_ms = median(pythons);
    const double ratio = open_ms / python_ms;
    std::printf("open %6d trades (%.1f MB): window open + first paint %.1f ms (store read %.1f ms, window's part "
                "%.1f ms), python json.load %.1f ms, ratio %.3f (goal <= 0.25) %s\n",
                count, static_cast<double>(QFileInfo(j.path).size()) / 1e6, open_ms, read_ms, open_ms - read_ms,
                python_ms, ratio, verdict(ratio <= 0.25));
    std::fflush(stdout);
}

void report_keystrokes(int count)
{
    const Journal& j = journal_of(count);
    TradeStore store = bench_store(j.path);
    UiSettings ui;
    TradeJournalDialog dialog(store, ui, QString(), nullptr, quiet_prompts(), quiet_hooks());
    dialog.refresh_controller()->shutdown();
    dialog.show();
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents();
    }
    // Typing a symbol, a strategy and a company name, with corrections, then clearing the field.
    QStringList keys;
    for (const QString& word : {QStringLiteral("nvda"), QStringLiteral("iron con"), QStringLiteral("example h")}) {
        for (int n = 1; n <= word.size(); ++n) {
            keys << word.left(n);
        }
        for (int n = word.size() - 1; n >= 0; --n) {
            keys << word.left(n);
        }
    }
    std::vector<double> times;
    for (const QString& text : keys) {
        QElapsedTimer timer;
        timer.start();
        dialog.search_edit()->setText(text);
        // The key is done when the table has drawn its new rows and nothing is left to do.
        QCoreApplication::processEvents();
        dialog.table()->viewport()->repaint();
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    const double med = median(times);
    const double worst = *std::max_element(times.begin(), times.end());
    std::printf("keystroke %6d trades: %zu keys, median %.1f ms (goal <= 50), max %.1f ms (goal <= 100) %s\n", count,
                times.size(), med, worst, verdict(med <= 50.0 && worst <= 100.0));
    std::fflush(stdout);
}

}  // namespace

BENCHMARK(BM_OpenJournalWindow)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterKeystroke)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    kestrava::tune_allocator();  // as the program does at start
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--open-once") == 0) {
        return open_once(QString::fromLocal8Bit(argv[2]));
    }
    if (argc == 3 && std::strcmp(argv[1], "--read-once") == 0) {
        return read_once(QString::fromLocal8Bit(argv[2]));
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\nJournal window goals\n");
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    for (const int count : {5000, 50000}) {
        if (python.isEmpty()) {
            std::printf("open %6d trades: python3 not found, no ratio\n", count);
        } else {
            report_open(count, python);
        }
        report_keystrokes(count);
    }
    return 0;
}
