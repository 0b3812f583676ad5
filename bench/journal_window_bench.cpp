// The trade journal window over journals of 5,000 and 50,000 trades (support/bench_trades.h, as
// in journal_bench).
//
// First the Google Benchmark cases: opening the window (read, table rows, filters, first
// selection) and one keystroke in its search field. Then the goals, each with PASS or FAIL:
// - open: the path a user takes. A fresh process starts as the program does, shows the main
//   window and waits until its home screen has read the journal and filled its metric cards;
//   then the home screen's journal button is clicked and the time runs until the journal
//   window's table has painted its rows. Set as a ratio against Python's json.load of the same
//   file (timed inside python3, alternately with ours in the same run); goal <= 0.25.
//   Beside it, labelled as information, the cold figure: the window alone in a fresh process,
//   including the store's first read, and that read by itself.
// - keystroke: typing into the search field of an open window, each key timed until the table
//   has painted; goal: median <= 50 ms and no key over 100 ms.
// The market panels fetch from an in-memory quote service that answers after a delay, as over
// the network (a slow one while typing), so that work waiting on the network is not free.
//
// Run: make bench   (or QT_QPA_PLATFORM=offscreen build/bin/journal_window_bench; add
// --benchmark_filter=NONE for the goals alone)
// The child runs: journal_window_bench --click-once <journal>  /  --open-once <journal>  /
// --read-once <journal>; --make-journal <count> <path> writes a bench journal for profiling by hand,
// and --keystrokes <count> types the keystroke goal's keys alone.
#include "kestrava/app/allocator_tuning.h"
#include "kestrava/app/ui_settings.h"
#include "kestrava/journal/trade_store.h"
#include "kestrava/ui/journal/trade_journal_dialog.h"
#include "kestrava/ui/refresh/background_refresh_controller.h"
#include "kestrava/ui/shell/home_screen.h"
#include "quote/quote_client.h"
#include "support/bench_program.h"
#include "support/bench_quotes.h"
#include "support/bench_trades.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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

// Sees the first paint of a journal window's table with rows; the moment is taken once that
// paint pass is over, and the window is then closed.
class RowsPaintWatch : public QObject {
public:
    bool painted = false;
    int rows = 0;
    QElapsedTimer* timer = nullptr;
    double ms = 0.0;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || painted) {
            return false;
        }
        auto* widget = qobject_cast<QWidget*>(watched);
        auto* dialog = widget != nullptr ? qobject_cast<TradeJournalDialog*>(widget->window()) : nullptr;
        if (dialog == nullptr || watched != dialog->table()->viewport() || dialog->table()->model()->rowCount() == 0) {
            return false;
        }
        painted = true;
        rows = dialog->table()->model()->rowCount();
        QTimer::singleShot(0, dialog, [this, dialog] {
            ms = static_cast<double>(timer->nsecsElapsed()) / 1e6;
            dialog->reject();
        });
        return false;
    }
};

// The program's start as far as the main window, over a copy of `path` in a data folder of its
// own (a read may settle trades and write the file); then the click on the journal button.
int click_once(int& argc, char** argv, const QString& path)
{
    const auto round = bench::open_home_screen(argc, argv, path, QStringLiteral("trade_journal.json"),
                                               HomeAction::Journal, 600000);
    if (!round) {
        return 1;
    }
    RowsPaintWatch watch;
    QElapsedTimer timer;
    watch.timer = &timer;
    bench::click_watched(*round, &watch, timer);
    if (!watch.painted) {
        std::fprintf(stderr, "the journal window painted no rows\n");
        return 1;
    }
    std::printf("%.3f %d\n", watch.ms, watch.rows);
    std::fflush(stdout);
    // The quick exit below runs no destructor: the data folder (a journal copy) goes first.
    round->data.remove();
    std::_Exit(0);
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
    // At 5,000 trades a run takes a few seconds and the click about 60 ms, which a busy moment of
    // the machine moves by a third: more runs keep one such moment from deciding the median.
    const int runs = count >= 50000 ? 3 : 9;
    std::vector<double> clicks;
    std::vector<double> colds;
    std::vector<double> reads;
    std::vector<double> pythons;
    for (int run = 0; run < runs; ++run) {
        if (const auto ms = run_python_load(python, j.path)) {
            pythons.push_back(*ms);
        }
        if (const auto ms = run_child("--click-once", j.path)) {
            clicks.push_back(*ms);
        }
        if (const auto ms = run_python_load(python, j.path)) {
            pythons.push_back(*ms);
        }
        if (const auto ms = run_child("--open-once", j.path)) {
            colds.push_back(*ms);
        }
        if (const auto ms = run_child("--read-once", j.path)) {
            reads.push_back(*ms);
        }
    }
    if (clicks.empty() || pythons.empty()) {
        std::printf("open %6d trades: no measurement\n", count);
        return;
    }
    const double click_ms = median(clicks);
    const double python_ms = median(pythons);
    const double ratio = click_ms / python_ms;
    std::printf("open %6d trades (%.1f MB): click in the main window to the journal's first painted rows %.1f ms, "
                "python json.load %.1f ms, ratio %.3f (goal <= 0.25) %s\n",
                count, static_cast<double>(QFileInfo(j.path).size()) / 1e6, click_ms, python_ms, ratio,
                verdict(ratio <= 0.25));
    if (!colds.empty() && !reads.empty()) {
        const double cold_ms = median(colds);
        const double read_ms = median(reads);
        std::printf("     %6d trades, information: cold window in a fresh process including the store's first read "
                    "%.1f ms (ratio %.3f; the read alone %.1f ms, the window's part %.1f ms)\n",
                    count, cold_ms, cold_ms / python_ms, read_ms, cold_ms - read_ms);
    }
    std::fflush(stdout);
}

void report_keystrokes(int count)
{
    const Journal& j = journal_of(count);
    // The panels' fetches wait seconds, as over a slow network, while the keys go in.
    quote::set_default_client(std::make_shared<bench::DelayedQuoteClient>(2000));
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
    if (argc == 4 && std::strcmp(argv[1], "--make-journal") == 0) {
        // A bench journal of <count> trades at <path>, for profiling the child runs by hand.
        QCoreApplication core(argc, argv);
        bench_store(QString::fromLocal8Bit(argv[3])).save_trades(bench::make_bench_trades(std::atoi(argv[2])));
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--click-once") == 0) {
        return click_once(argc, argv, QString::fromLocal8Bit(argv[2]));
    }
    QApplication app(argc, argv);
    // Nothing goes to the internet: the panels ask the in-memory service.
    quote::set_default_client(std::make_shared<bench::DelayedQuoteClient>(300));
    if (argc == 3 && std::strcmp(argv[1], "--open-once") == 0) {
        return open_once(QString::fromLocal8Bit(argv[2]));
    }
    if (argc == 3 && std::strcmp(argv[1], "--read-once") == 0) {
        return read_once(QString::fromLocal8Bit(argv[2]));
    }
    if (argc == 3 && std::strcmp(argv[1], "--keystrokes") == 0) {
        report_keystrokes(std::atoi(argv[2]));
        return 0;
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
