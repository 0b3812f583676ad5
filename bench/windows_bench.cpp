// The main window and the reports window over journals of 5,000 and 50,000 trades
// (support/bench_trades.h), each timed in a fresh process from its start to its first paint
// (offscreen platform) and set against Python's json.load of the same file, timed alternately in
// the same run. The start of the main window over an empty journal is set against a bare Qt
// Widgets window in a program linked with Qt Widgets alone (bare_window), started the same way
// (and, as information, that window with one label, that window after the HTTP and TLS library's
// set-up (bare_window_http: the share of a start that loading libcurl and the libraries it needs
// takes), that window inside this program, and how much of the bare window's start and
// of the main window's is spent before main() runs), and the peak memory of the main window
// holding 50,000 trades against the file's size. Every goal prints PASS or FAIL.
//
// Run: make bench   (or build/bin/windows_bench; the bench re-executes itself for each round;
// build/bin/windows_bench --empty-start [rounds] times the empty start alone)
#include "kestrava/app/allocator_tuning.h"
#include "kestrava/journal/trade_store.h"
#include "kestrava/ui/reports/reports_dialog.h"
#include "kestrava/ui/shell/home_screen.h"
#include "kestrava/ui/shell/main_window.h"
#include "support/bench_program.h"
#include "support/bench_trades.h"
#include "support/first_paint.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QWidget>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace kestrava;

namespace {

using Clock = bench::PaintClock;
using bench::ms_between;
using bench::run_until;
using bench::show_until_painted;

long vm_hwm_kb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) {
            return line.mid(6).trimmed().split(' ').value(0).toLong();
        }
    }
    return -1;
}

// With WINDOWS_BENCH_SHOTS naming a folder, a child saves its window there once measured.
void save_shot(QWidget* window, const char* name)
{
    const QString folder = qEnvironmentVariable("WINDOWS_BENCH_SHOTS");
    if (!folder.isEmpty()) {
        window->grab().save(QDir(folder).filePath(QString::fromLatin1(name)));
    }
}

// ---- children: one measurement each, printed as "key=value" lines, then a quick exit ----

// The bare window of the bare_window program, here inside this program, which links every library
// of ours: set against the bare program, it shows what loading those libraries adds to a start.
int child_bare(int argc, char** argv)
{
    bench::run_bare_window(argc, argv, false);
}

int child_start_empty(int argc, char** argv)
{
    tune_allocator();  // as the program does at start
    const auto s = bench::start_bench_program(argc, argv);
    MainWindow window(s->settings);
    bench::show_painted_and_exit(&window);
}

int child_main(int argc, char** argv)
{
    tune_allocator();  // as the program does at start
    const auto s = bench::start_bench_program(argc, argv);
    const auto start = Clock::now();
    MainWindow window(s->settings);
    const auto painted = show_until_painted(&window);
    run_until([&] { return window.home_screen()->metrics_ready(); });
    const auto filled = Clock::now();
    std::printf("paint_ms=%.3f\nmetrics_ms=%.3f\nhwm_kb=%ld\n", ms_between(start, painted), ms_between(start, filled),
                vm_hwm_kb());
    save_shot(&window, "main_window.png");
    std::fflush(stdout);
    std::_Exit(0);
}

int child_reports(int argc, char** argv)
{
    tune_allocator();  // as the program does at start
    const auto s = bench::start_bench_program(argc, argv);
    MainWindow window(s->settings);
    show_until_painted(&window);
    run_until([&] { return window.home_screen()->metrics_ready(); });
    const auto start = Clock::now();  // the click on "Reports & Stats"
    ReportsDialog dialog(*window.store(), s->settings, &window);
    const auto painted = show_until_painted(&dialog);
    std::printf("paint_ms=%.3f\n", ms_between(start, painted));
    save_shot(&dialog, "reports_window.png");
    std::fflush(stdout);
    std::_Exit(0);
}

// ---- the parent ----

struct Run {
    Clock::time_point started;
    std::map<std::string, double> values;

    // From the start to the moment the child printed as `key`.
    double ms_to(const char* key) const
    {
        const auto at = Clock::time_point(std::chrono::nanoseconds(static_cast<long long>(values.at(key))));
        return ms_between(started, at);
    }
    double shown_ms() const { return ms_to("shown_at_ns"); }
};

// Runs `argv` with KESTRAVA_DATA_DIR set to `data_dir`, returning its wall time and its
// "key=value" lines.
Run run_child(const std::vector<std::string>& args, const QString& data_dir)
{
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) {
        std::perror("pipe");
        std::exit(1);
    }
    const QByteArray dir = data_dir.toUtf8();
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipe_fds[1], STDOUT_FILENO);
        close(pipe_fds[0]);
        close(pipe_fds[1]);
        setenv("KESTRAVA_DATA_DIR", dir.constData(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        std::vector<char*> argv;
        for (const std::string& a : args) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        std::_Exit(127);
    }
    close(pipe_fds[1]);
    std::string out;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = read(pipe_fds[0], buffer, sizeof buffer)) > 0) {
        out.append(buffer, static_cast<size_t>(n));
    }
    close(pipe_fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    Run run;
    run.started = start;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "child %s failed (status %d)\n%s\n", args.at(1).c_str(), status, out.c_str());
        std::exit(1);
    }
    size_t pos = 0;
    while (pos < out.size()) {
        const size_t end = out.find('\n', pos);
        const std::string line = out.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        const size_t eq = line.find('=');
        if (eq != std::string::npos) {
            run.values[line.substr(0, eq)] = std::atof(line.c_str() + eq + 1);
        }
        pos = end == std::string::npos ? out.size() : end + 1;
    }
    return run;
}

double python_load_ms(const QString& path)
{
    const std::string command = "python3 -c \"import json,sys,time; f=open(sys.argv[1]); t=time.perf_counter(); "
                                "json.load(f); print((time.perf_counter()-t)*1000)\" '" +
                                path.toStdString() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        std::perror("popen");
        std::exit(1);
    }
    double ms = -1.0;
    if (std::fscanf(pipe, "%lf", &ms) != 1) {
        ms = -1.0;
    }
    pclose(pipe);
    if (ms < 0) {
        std::fprintf(stderr, "python3 json.load failed\n");
        std::exit(1);
    }
    return ms;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

int failures = 0;

void verdict(const char* goal, double ratio, double limit, const std::string& detail)
{
    const bool pass = ratio <= limit;
    failures += pass ? 0 : 1;
    std::printf("%-58s %6.2fx (goal <= %.2fx)  %s   %s\n", goal, ratio, limit, pass ? "PASS" : "FAIL", detail.c_str());
    std::fflush(stdout);
}

// Lines beside the goals, as information: a ratio with the time it is of, or a time alone, in the
// goals' ratio column.
void information_ratio(const std::string& what, double ratio, double ms, const char* about)
{
    std::printf("%-58s %6.2fx                     %.0f ms (information: %s)\n", what.c_str(), ratio, ms, about);
}

void information_ms(const std::string& what, double ms, const char* about)
{
    std::printf("%-58s %6.0f ms                   (information: %s)\n", what.c_str(), ms, about);
}

void bench_journal(const std::string& self, int count, int rounds)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("trade_journal.json"));
    {
        TradeStore store(path);
        store.save_trades(bench::make_bench_trades(count));
    }
    // Megabytes of 10^6 bytes, as the journal bench prints them.
    const double file_mb = static_cast<double>(QFileInfo(path).size()) / 1e6;
    std::printf("\n%d trades: journal of %.1f MB, %d rounds (python, main window, python, reports window)\n", count,
                file_mb, rounds);
    std::vector<double> py_main, py_reports, paint, metrics, reports, hwm;
    for (int r = 0; r < rounds; ++r) {
        py_main.push_back(python_load_ms(path));
        const Run main_run = run_child({self, "--child=main"}, dir.path());
        paint.push_back(main_run.values.at("paint_ms"));
        metrics.push_back(main_run.values.at("metrics_ms"));
        hwm.push_back(main_run.values.at("hwm_kb"));
        py_reports.push_back(python_load_ms(path));
        reports.push_back(run_child({self, "--child=reports"}, dir.path()).values.at("paint_ms"));
    }
    const double py = median(py_main);
    const double py2 = median(py_reports);
    char detail[160];
    std::snprintf(detail, sizeof detail, "%.0f ms vs json.load %.0f ms", median(paint), py);
    verdict(("main window, start to first paint (" + std::to_string(count) + ")").c_str(), median(paint) / py, 0.25,
            detail);
    information_ratio("main window, start to filled metric cards (" + std::to_string(count) + ")", median(metrics) / py,
                      median(metrics), "store read + figures");
    std::snprintf(detail, sizeof detail, "%.0f ms vs json.load %.0f ms", median(reports), py2);
    verdict(("reports window, click to first paint (" + std::to_string(count) + ")").c_str(), median(reports) / py2,
            0.5, detail);
    if (count >= 50000) {
        const double peak_mb = median(hwm) * 1024.0 / 1e6;  // VmHWM counts kibibytes
        std::snprintf(detail, sizeof detail, "VmHWM %.0f MB, file %.0f MB", peak_mb, file_mb);
        verdict("main window holding the journal, peak memory / file size", peak_mb / file_mb, 2.0, detail);
    }
}

// The shortest figure here, so the one most moved by a busy moment: the most rounds.
constexpr int EMPTY_START_ROUNDS = 15;

void bench_empty_start(const std::string& self, int rounds)
{
    QTemporaryDir dir;
    TradeStore{QDir(dir.path()).filePath(QStringLiteral("trade_journal.json"))};
    // The bare windows are programs of their own, beside this one.
    const auto beside = [&self](const char* name) {
        return QFileInfo(QString::fromStdString(self)).dir().filePath(QString::fromLatin1(name)).toStdString();
    };
    const std::string bare_program = beside("bare_window");
    const std::string http_program = beside("bare_window_http");
    std::vector<double> bare, ours, text, http, inside, bare_main, ours_main;
    for (int r = 0; r < rounds; ++r) {
        const Run bare_run = run_child({bare_program, "--plain"}, dir.path());
        bare.push_back(bare_run.shown_ms());
        bare_main.push_back(bare_run.ms_to("main_at_ns"));
        const Run our_run = run_child({self, "--child=start-empty"}, dir.path());
        ours.push_back(our_run.shown_ms());
        ours_main.push_back(our_run.ms_to("main_at_ns"));
        text.push_back(run_child({bare_program, "--with-text"}, dir.path()).shown_ms());
        http.push_back(run_child({http_program, "--plain"}, dir.path()).shown_ms());
        inside.push_back(run_child({self, "--child=bare"}, dir.path()).shown_ms());
    }
    std::printf("\nEmpty journal: process start to the end of the first paint, %d rounds alternated\n", rounds);
    char detail[160];
    std::snprintf(detail, sizeof detail, "%.0f ms vs bare QWidget window %.0f ms", median(ours), median(bare));
    verdict("main window over an empty journal vs a bare window", median(ours) / median(bare), 1.3, detail);
    // What every Qt Widgets program pays before its main() runs, beside what the windows' own
    // starts add after it.
    information_ms("bare window, process start to main()", median(bare_main), "loading the program and Qt");
    information_ms("main window, process start to main()", median(ours_main), "loading it, Qt and our libraries");
    information_ratio("bare window with one label vs the bare window", median(text) / median(bare), median(text),
                      "the font system and a first text");
    information_ratio("bare window after the HTTP/TLS set-up vs the bare window", median(http) / median(bare),
                      median(http), "libcurl and what it loads");
    information_ratio("bare window inside this program vs the bare window", median(inside) / median(bare),
                      median(inside), "loading our libraries");
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode.rfind("--child=", 0) == 0) {
        bench::print_main_reached();
    }
    // --shots=<folder> <count>: one main window and one reports window over <count> trades,
    // saved as pictures in <folder>.
    if (mode.rfind("--shots=", 0) == 0 && argc > 2) {
        QCoreApplication app(argc, argv);
        const QString folder = QString::fromStdString(mode.substr(8));
        QTemporaryDir dir;
        TradeStore(QDir(dir.path()).filePath(QStringLiteral("trade_journal.json")))
            .save_trades(bench::make_bench_trades(std::atoi(argv[2])));
        qputenv("WINDOWS_BENCH_SHOTS", folder.toUtf8());
        const std::string self = QCoreApplication::applicationFilePath().toStdString();
        run_child({self, "--child=main"}, dir.path());
        run_child({self, "--child=reports"}, dir.path());
        return 0;
    }
    if (mode == "--child=bare") {
        return child_bare(argc, argv);
    }
    if (mode == "--child=start-empty") {
        return child_start_empty(argc, argv);
    }
    if (mode == "--child=main") {
        return child_main(argc, argv);
    }
    if (mode == "--child=reports") {
        return child_reports(argc, argv);
    }
    QCoreApplication app(argc, argv);  // for the generator's texts and the temporary folders
    const std::string self = QCoreApplication::applicationFilePath().toStdString();
    std::printf("Windows bench: fresh process per round, offscreen platform; ratios of medians\n");
    if (mode == "--empty-start") {
        bench_empty_start(self, argc > 2 ? std::max(1, std::atoi(argv[2])) : EMPTY_START_ROUNDS);
        return failures == 0 ? 0 : 1;
    }
    bench_empty_start(self, EMPTY_START_ROUNDS);
    bench_journal(self, 5000, 5);
    bench_journal(self, 50000, 3);
    std::printf("\n%s\n", failures == 0 ? "All goals PASS" : (std::to_string(failures) + " goal(s) FAIL").c_str());
    return 0;
}
