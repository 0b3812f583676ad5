// What a trader waits for, timed on the trader's own path: the real program (build/bin/kestrava)
// started as a process by fork/exec, under an X server of the run's own (Xvfb) on the xcb
// platform, its launch gate accepted with a synthetic Return key, with a data folder of its own
// holding a copy of a journal in the program's own layout (support/bench_trades.h: 5,000, 50,000
// and 100,000 trades, their open legs expiring a year from today, so that a read settles nothing)
// and its quote service a loopback one that answers after 300 ms (support/delayed_quote_service.h).
// The clicks and keys are real input events (xdotool, through the X server); the moments are the
// program's own, written by its bench hook (src/kestrava/ui/shell/bench_moments.h). Each figure is
// the median over rounds of fresh processes, and a ratio is taken against python3's json.load of
// the same file, timed in a fresh process of its own beside each of ours, the two alternating
// which goes first. The rows:
// - main window: process start to the home screen's metric cards filled and painted, less the
//   same start over an empty journal in the same round: what the journal adds to the start.
// - GUI thread blocked after the first paint: the longest gap of the program's event-loop probe
//   between the main window's first paint and the cards painted.
// - journal window: the click on the home screen's journal button to its table's rows painted.
// - reports window: the click on "Reports & Stats" to its first paint.
// - filter keystrokes while the journal window's open-time refresh runs: keys typed into its
//   search field from the moment its rows are painted until the refresh has ended (and a few
//   after), each from the key to the paint that followed it: the median and the longest.
// - peak memory at the home screen (cards painted) and with the journal window open after its
//   open-time refresh, against the journal file's size.
// - "What IF?" over 1,000 scenarios: the click on its button to its first paint, against json.load
//   of its file.
// The start's figures leave out the synthetic user's reaction at the launch gate: from the gate's
// first paint to xdotool's return with the Return key given (the key's way into the program
// counts). A click is given half a second after the cards are painted, as a trader looks before clicking,
// and its moment is the earlier of xdotool's return and the program's receipt of the button's
// release. As information: the start over an empty journal against a bare Qt window with a label
// and a 20-row table (bare_window), started the same way, and the open-time refresh's length.
// Every goal prints PASS or FAIL. The option chain's first load of a symbol is chain_load_bench's,
// which this program runs at the end, taking its figure into the table.
//
// Run: make bench   (or build/bin/trader_path_bench [--sizes 5000,50000] [--rounds N] [--displays 140-149]
// [--only memory|whatif]; with BENCH_TRACE set, each run's moments go to standard error). --only memory runs
// the home screen's and the journal window's runs alone, for their figures (the peaks of memory among them);
// --only whatif the "What IF?" window's alone.
#include "kestrava/journal/trade_store.h"
#include "support/bench_scenarios.h"
#include "support/bench_trades.h"
#include "support/delayed_quote_service.h"
#include "support/program_process.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace kestrava;
using bench::median_of;
using bench::Moment;
using bench::ms_of;
using bench::ProgramProcess;
using bench::steady_ns;

namespace {

constexpr int kServiceDelayMs = 300;
constexpr int kScenarios = 1000;
constexpr int kLookMs = 500;          // a trader's look at the home screen before a click
constexpr int kKeyIntervalMs = 120;   // a quick typist
constexpr int kKeysAfterRefresh = 5;  // keys typed once the refresh has ended, over its results
constexpr int kMostKeys = 400;        // 48 seconds of typing
constexpr int kStartTimeoutMs = 600000;

const char* const kJournalFile = "trade_journal.json";
const char* const kScenarioFile = "dual_path_trax.json";

struct Setup {
    std::string program;
    std::string bare;
    std::string display;
    std::string service_url;
    std::string log;
};

// A data folder of one run, holding a copy of each file (a read or a refresh may write it).
std::unique_ptr<QTemporaryDir> data_folder(const std::vector<std::pair<QString, QString>>& files)
{
    auto dir = std::make_unique<QTemporaryDir>();
    for (const auto& [from, name] : files) {
        if (!QFile::copy(from, dir->filePath(name))) {
            std::fprintf(stderr, "cannot copy %s\n", qPrintable(from));
            return nullptr;
        }
    }
    // On the disk, as a trader's journal is: the copy's writing-back would otherwise run beside the
    // start and slow its own writes.
    ::sync();
    return dir;
}

std::map<std::string, std::string> program_env(const Setup& setup, const QString& data_dir)
{
    return {{"KESTRAVA_DATA_DIR", data_dir.toStdString()},
            {"KESTRAVA_QUOTE_BASE_URL", setup.service_url},
            {"DISPLAY", setup.display},
            {"QT_QPA_PLATFORM", "xcb"}};
}

// A run of the program as far as its home screen with the cards painted.
struct HomeRun {
    std::unique_ptr<ProgramProcess> process;
    Moment gate_shown;
    Moment gate_key;
    Moment main_painted;
    Moment cards_painted;
    long long key_sent_ns = 0;  // xdotool's return with the key given to the X server

    // Process start to the cards painted, less the synthetic user's reaction at the gate (from
    // the gate on the screen until the key was given; the key's way into the program counts).
    double start_ms() const
    {
        const long long reaction = std::min(key_sent_ns, gate_key.ns) - gate_shown.ns;
        return ms_of(cards_painted.ns - process->started_ns() - reaction);
    }
};

std::string failure;        // the last run's reason for giving no figure
bool memory_only = false;   // --only memory
bool what_if_only = false;  // --only whatif

std::optional<HomeRun> start_to_home(const Setup& setup, const QString& data_dir)
{
    HomeRun run;
    run.process = std::make_unique<ProgramProcess>(std::vector<std::string>{setup.program},
                                                   program_env(setup, data_dir), setup.log);
    const auto gate = run.process->wait_for("gate_shown", 120000);
    if (!gate) {
        failure = "the launch gate was not shown";
        return std::nullopt;
    }
    run.gate_shown = *gate;
    // Return presses the gate's default button, "Agree"; the key goes to the window under the
    // pointer, which the X server gives the focus. Again should it not arrive.
    std::optional<Moment> key;
    for (int attempt = 0; attempt < 3 && !key; ++attempt) {
        run.key_sent_ns =
            bench::xdotool(setup.display, {"mousemove", gate->fields.at(0), gate->fields.at(1), "key", "Return"});
        key = run.process->wait_for("gate_key", 3000);
    }
    if (!key) {
        failure = "the launch gate took no key";
        return std::nullopt;
    }
    run.gate_key = *key;
    const auto cards = run.process->wait_for("cards_painted", kStartTimeoutMs);
    const auto main = run.process->find("main_painted");
    if (!cards || !main) {
        failure = "the home screen's cards were not painted";
        return std::nullopt;
    }
    run.cards_painted = *cards;
    run.main_painted = *main;
    return run;
}

// Clicks the home screen's button `target` after a trader's look; the click's moment.
std::optional<long long> click_home_button(const Setup& setup, HomeRun& run, const std::string& target)
{
    const auto button = run.process->wait_for_target(target, 10000);
    if (!button) {
        failure = "no " + target + " button";
        return std::nullopt;
    }
    while (steady_ns() < run.cards_painted.ns + kLookMs * 1000000LL) {
        run.process->read_some(10);
    }
    const long long sent = bench::click_at(setup.display, button->field_int(1), button->field_int(2));
    const auto received = run.process->wait_for("click", 5000, run.cards_painted.ns);
    return received ? std::min(sent, received->ns) : sent;
}

// ---- the figures of one size ----

// A window's times beside python's json.load in the same rounds, and their ratios.
struct AgainstPython {
    std::vector<double> ms, python, ratio;

    void add(double ours, double py)
    {
        ms.push_back(ours);
        python.push_back(py);
        ratio.push_back(ours / py);
    }
};

struct Samples {
    std::vector<double> main_ratio, main_ms, empty_ms, main_python;
    std::vector<double> stall_ms;
    AgainstPython journal, reports;
    std::vector<double> refresh_ms;
    std::vector<double> key_median, key_longest, key_counts, key_stall;
    std::vector<double> home_memory, journal_memory;
    std::vector<double> empty_start, bare_ms;
    int journal_refresh_unfinished = 0;
};

// python3's json.load, before or after `ours` as the round says.
std::optional<double> paired(int round, const std::string& file, const std::function<bool()>& ours)
{
    std::optional<double> python;
    if (round % 2 == 1) {
        python = bench::python_json_load_ms(file);
    }
    if (!ours()) {
        return std::nullopt;
    }
    if (round % 2 == 0) {
        python = bench::python_json_load_ms(file);
    }
    if (!python) {
        failure = "python3 json.load failed";
    }
    return python;
}

bool run_main(const Setup& setup, const QString& journal, const QString& empty_journal, double file_bytes, int round,
              Samples& s)
{
    std::optional<HomeRun> full;
    std::optional<HomeRun> empty;
    const auto python = paired(round, journal.toStdString(), [&] {
        const auto empty_data = data_folder({{empty_journal, kJournalFile}});
        empty = start_to_home(setup, empty_data->path());
        if (!empty) {
            return false;
        }
        empty->process->end();
        const auto data = data_folder({{journal, kJournalFile}});
        full = start_to_home(setup, data->path());
        if (!full) {
            return false;
        }
        s.home_memory.push_back(static_cast<double>(full->process->peak_rss_kb()) * 1024.0 / file_bytes);
        full->process->end();
        return true;
    });
    if (!python) {
        return false;
    }
    s.main_ms.push_back(full->start_ms());
    s.empty_ms.push_back(empty->start_ms());
    s.main_python.push_back(*python);
    s.main_ratio.push_back((full->start_ms() - empty->start_ms()) / *python);
    s.stall_ms.push_back(full->process->longest_stall_ms(full->main_painted.ns, full->cards_painted.ns));
    s.empty_start.push_back(empty->start_ms());
    return true;
}

bool run_bare(const Setup& setup, Samples& s)
{
    QTemporaryDir data;
    ProgramProcess bare({setup.bare}, program_env(setup, data.path()), setup.log);
    const auto painted = bare.wait_for("painted", 60000);
    if (!painted) {
        failure = "the bare window did not paint";
        return false;
    }
    s.bare_ms.push_back(ms_of(painted->ns - bare.started_ns()));
    return true;
}

bool run_journal(const Setup& setup, const QString& journal, double file_bytes, int round, Samples& s)
{
    double ms = 0.0;
    const auto python = paired(round, journal.toStdString(), [&] {
        const auto data = data_folder({{journal, kJournalFile}});
        auto run = start_to_home(setup, data->path());
        if (!run) {
            return false;
        }
        const auto click = click_home_button(setup, *run, "journal");
        const auto rows =
            click ? run->process->wait_for("journal_rows_painted", kStartTimeoutMs, *click) : std::nullopt;
        if (!rows) {
            failure = "the journal window painted no rows";
            return false;
        }
        ms = ms_of(rows->ns - *click);
        // Peak memory once the refresh it started at opening has ended and its results are in.
        const auto done = run->process->wait_for("journal_refresh_done", kStartTimeoutMs, rows->ns);
        if (done) {
            s.refresh_ms.push_back(ms_of(done->ns - *click));
        } else {
            ++s.journal_refresh_unfinished;
        }
        s.journal_memory.push_back(static_cast<double>(run->process->peak_rss_kb()) * 1024.0 / file_bytes);
        return true;
    });
    if (!python) {
        return false;
    }
    s.journal.add(ms, *python);
    return true;
}

bool run_reports(const Setup& setup, const QString& journal, int round, Samples& s)
{
    double ms = 0.0;
    const auto python = paired(round, journal.toStdString(), [&] {
        const auto data = data_folder({{journal, kJournalFile}});
        auto run = start_to_home(setup, data->path());
        if (!run) {
            return false;
        }
        const auto click = click_home_button(setup, *run, "reports");
        const auto painted = click ? run->process->wait_for("reports_painted", kStartTimeoutMs, *click) : std::nullopt;
        if (!painted) {
            failure = "the reports window did not paint";
            return false;
        }
        ms = ms_of(painted->ns - *click);
        return true;
    });
    if (!python) {
        return false;
    }
    s.reports.add(ms, *python);
    return true;
}

// What a trader types into the journal's search field: a ticker, a strategy and another ticker,
// each cleared again, so that the rows shown change with most keys.
std::vector<std::string> typed_keys()
{
    std::vector<std::string> keys;
    for (const std::string word : {"tsla", "iron", "jpm", "long", "qqq"}) {
        for (const char c : word) {
            keys.emplace_back(1, c);
        }
        keys.insert(keys.end(), word.size(), "BackSpace");
    }
    return keys;
}

bool run_keystrokes(const Setup& setup, const QString& journal, Samples& s)
{
    const auto data = data_folder({{journal, kJournalFile}});
    auto run = start_to_home(setup, data->path());
    if (!run) {
        return false;
    }
    ProgramProcess& p = *run->process;
    const auto click = click_home_button(setup, *run, "journal");
    if (!click) {
        return false;
    }
    const auto rows = p.wait_for("journal_rows_painted", kStartTimeoutMs, *click);
    const auto search = p.wait_for_target("search", 10000);
    if (!rows || !search) {
        failure = "the journal window painted no rows";
        return false;
    }
    bench::click_at(setup.display, search->field_int(1), search->field_int(2));
    const std::vector<std::string> keys = typed_keys();
    std::vector<long long> sent;
    int after_refresh = 0;
    while (static_cast<int>(sent.size()) < kMostKeys && after_refresh < kKeysAfterRefresh) {
        if (p.find("journal_refresh_done", rows->ns)) {
            ++after_refresh;
        }
        const std::string& key = keys[sent.size() % keys.size()];
        const long long at = bench::xdotool(setup.display, {"key", "--delay", "0", key});
        sent.push_back(at);
        while (steady_ns() < at + kKeyIntervalMs * 1000000LL) {
            p.read_some(5);
        }
    }
    // The last key's paint, and the refresh's end if it has not come yet.
    p.wait_for("key_painted", 30000, sent.back());
    const auto done = p.wait_for("journal_refresh_done", kStartTimeoutMs, rows->ns);
    std::vector<Moment> received;
    for (const Moment& m : p.moments()) {
        if (m.event == "key" && m.ns >= rows->ns) {
            received.push_back(m);
        }
    }
    if (received.size() != sent.size()) {
        failure =
            "the search field took " + std::to_string(received.size()) + " of " + std::to_string(sent.size()) + " keys";
        return false;
    }
    std::vector<double> latencies;
    long long first = 0;
    long long last = 0;
    for (size_t i = 0; i < sent.size(); ++i) {
        const long long pressed = std::min(sent[i], received[i].ns);
        // The keys typed while the refresh ran, and the first one after it, which meets its end.
        if (done && i > 0 && std::min(sent[i - 1], received[i - 1].ns) > done->ns) {
            break;
        }
        const auto painted = p.find("key_painted", received[i].ns);
        if (!painted) {
            failure = "a key was not painted";
            return false;
        }
        latencies.push_back(ms_of(painted->ns - pressed));
        first = first == 0 ? pressed : first;
        last = painted->ns;
    }
    s.key_median.push_back(median_of(latencies));
    s.key_longest.push_back(*std::max_element(latencies.begin(), latencies.end()));
    s.key_counts.push_back(static_cast<double>(latencies.size()));
    s.key_stall.push_back(p.longest_stall_ms(first, last));
    return true;
}

// ---- the report ----

struct Cell {
    std::string text;
    const char* verdict = "";
};

struct Row {
    std::string name;
    std::string goal;
    std::map<int, Cell> cells;
};

std::vector<Row> rows;
int failures = 0;

Row& row(const std::string& name, const std::string& goal)
{
    for (Row& r : rows) {
        if (r.name == name) {
            return r;
        }
    }
    rows.push_back({name, goal, {}});
    return rows.back();
}

std::string format(const char* pattern, double a, double b = 0.0)
{
    char text[96];
    std::snprintf(text, sizeof text, pattern, a, b);
    return text;
}

// A figure of `size` with its verdict (`judged` false: information), printed at once as well.
void figure(int size, const std::string& name, const std::string& goal, const std::string& text, bool judged, bool pass,
            const std::string& detail)
{
    const char* verdict = judged ? (pass ? "PASS" : "FAIL") : "info";
    failures += judged && !pass ? 1 : 0;
    row(name, goal).cells[size] = {text, verdict};
    std::printf("  %-66s %-18s %-26s %s   %s\n", name.c_str(), text.c_str(), goal.c_str(), verdict, detail.c_str());
    std::fflush(stdout);
}

void no_figure(int size, const std::string& name, const std::string& goal)
{
    ++failures;
    row(name, goal).cells[size] = {"no figure", "FAIL"};
    std::printf("  %-66s no figure (%s)   FAIL\n", name.c_str(), failure.c_str());
    std::fflush(stdout);
}

void bench_size(const Setup& setup, int count, int rounds, const QString& empty_journal, const char* expiration,
                Samples& all)
{
    QTemporaryDir dir;
    const QString journal = dir.filePath(QString::fromLatin1(kJournalFile));
    // Made by a process of its own: the trades' memory, held by this one, would make each fork of
    // a run copy its tables.
    const pid_t maker = bench::detail::spawn({QCoreApplication::applicationFilePath().toStdString(), "--make-journal",
                                              std::to_string(count), journal.toStdString(), expiration},
                                             {}, "", [] {});
    int status = 0;
    ::waitpid(maker, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !QFileInfo::exists(journal)) {
        std::printf("\n%d trades: the journal could not be made\n", count);
        ++failures;
        return;
    }
    ::sync();
    const double bytes = static_cast<double>(QFileInfo(journal).size());
    std::printf("\n%d trades: journal of %.1f MB, %d rounds\n", count, bytes / 1e6, rounds);
    std::fflush(stdout);
    Samples s;
    bool main_ok = true, journal_ok = true, reports_ok = true, keys_ok = true;
    for (int round = 0; round < rounds; ++round) {
        main_ok = main_ok && run_main(setup, journal, empty_journal, bytes, round, s);
        journal_ok = journal_ok && run_journal(setup, journal, bytes, round, s);
        if (memory_only) {
            continue;
        }
        reports_ok = reports_ok && run_reports(setup, journal, round, s);
        keys_ok = keys_ok && run_keystrokes(setup, journal, s);
        run_bare(setup, s);
    }
    const bool large = count >= 50000;
    const char* main_name = "main window: journal's part of start -> cards painted";
    if (main_ok) {
        const double r = median_of(s.main_ratio);
        figure(count, main_name, "<= 0.25x json.load", format("%.3fx json.load", r), true, r <= 0.25,
               format("start %.0f ms less empty %.0f ms", median_of(s.main_ms), median_of(s.empty_ms)) +
                   format(", json.load %.0f ms", median_of(s.main_python)));
        const double stall = median_of(s.stall_ms);
        figure(count, "GUI thread blocked after the first paint (longest)", "<= 50 ms", format("%.0f ms", stall), true,
               stall <= 50.0, "first paint -> cards painted");
        const double home = median_of(s.home_memory);
        figure(count, "peak memory: home screen / journal file", "<= 2x from 50,000", format("%.2fx", home), large,
               home <= 2.0, format("%.0f MB", home * bytes / 1e6));
    } else {
        no_figure(count, main_name, "<= 0.25x json.load");
    }
    const char* journal_name = "journal window: click -> rows painted";
    if (journal_ok) {
        const double r = median_of(s.journal.ratio);
        figure(count, journal_name, "<= 0.25x json.load", format("%.3fx json.load", r), true, r <= 0.25,
               format("%.0f ms vs json.load %.0f ms", median_of(s.journal.ms), median_of(s.journal.python)));
        const double memory = median_of(s.journal_memory);
        figure(count, "peak memory: journal window after its refresh / file", "<= 2.5x from 50,000",
               format("%.2fx", memory), large, memory <= 2.5,
               format("%.0f MB", memory * bytes / 1e6) +
                   (s.journal_refresh_unfinished > 0 ? " (a refresh did not end in time)" : ""));
        if (!s.refresh_ms.empty()) {
            figure(count, "journal window: click -> open-time refresh ended", "",
                   format("%.0f ms", median_of(s.refresh_ms)), false, true,
                   format("%.1fx json.load", median_of(s.refresh_ms) / median_of(s.journal.python)));
        }
    } else {
        no_figure(count, journal_name, "<= 0.25x json.load");
    }
    const char* reports_name = "reports window: click -> painted";
    if (memory_only) {
        return;
    }
    if (reports_ok) {
        const double r = median_of(s.reports.ratio);
        figure(count, reports_name, "<= 0.5x json.load", format("%.3fx json.load", r), true, r <= 0.5,
               format("%.0f ms vs json.load %.0f ms", median_of(s.reports.ms), median_of(s.reports.python)));
    } else {
        no_figure(count, reports_name, "<= 0.5x json.load");
    }
    const char* keys_name = "filter keystroke during the open-time refresh: median / longest";
    if (keys_ok) {
        const double med = median_of(s.key_median);
        const double longest = median_of(s.key_longest);
        figure(count, keys_name, "<= 30 / <= 100 ms", format("%.1f / %.0f ms", med, longest), true,
               med <= 30.0 && longest <= 100.0,
               format("%.0f keys a round; longest GUI stall while typing %.0f ms", median_of(s.key_counts),
                      median_of(s.key_stall)));
    } else {
        no_figure(count, keys_name, "<= 30 / <= 100 ms");
    }
    all.empty_start.insert(all.empty_start.end(), s.empty_start.begin(), s.empty_start.end());
    all.bare_ms.insert(all.bare_ms.end(), s.bare_ms.begin(), s.bare_ms.end());
}

void bench_what_if(const Setup& setup, int rounds, const QString& empty_journal)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QString::fromLatin1(kScenarioFile));
    bench::write_bench_scenarios(file, kScenarios, QDateTime::currentDateTimeUtc().addDays(-1));
    std::printf("\n\"What IF?\": %d scenarios, %.2f MB, an empty journal, %d rounds\n", kScenarios,
                static_cast<double>(QFileInfo(file).size()) / 1e6, rounds);
    AgainstPython times;
    bool ok = true;
    for (int round = 0; round < rounds && ok; ++round) {
        double one = 0.0;
        const auto py = paired(round, file.toStdString(), [&] {
            const auto data = data_folder({{empty_journal, kJournalFile}, {file, kScenarioFile}});
            auto run = start_to_home(setup, data->path());
            if (!run) {
                return false;
            }
            const auto click = click_home_button(setup, *run, "whatif");
            if (!click) {
                return false;
            }
            const auto painted = run->process->wait_for("whatif_painted", kStartTimeoutMs, *click);
            if (!painted) {
                failure = "the What IF? window did not paint";
                return false;
            }
            one = ms_of(painted->ns - *click);
            return true;
        });
        ok = py.has_value();
        if (ok) {
            times.add(one, *py);
        }
    }
    const char* name = "\"What IF?\" over 1,000 scenarios: click -> first paint";
    if (!ok) {
        no_figure(0, name, "<= 0.5x json.load");
        return;
    }
    const double r = median_of(times.ratio);
    figure(0, name, "<= 0.5x json.load", format("%.3fx json.load", r), true, r <= 0.5,
           format("%.0f ms vs json.load of its file %.0f ms", median_of(times.ms), median_of(times.python)));
}

// chain_load_bench, beside this program, run as it is on its own (its lines passed on), its figure
// taken into the table.
void bench_chain(const QDir& here)
{
    std::printf("\nOption chain (chain_load_bench):\n");
    std::fflush(stdout);
    const std::string command = "'" + here.filePath(QStringLiteral("chain_load_bench")).toStdString() + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    double ratio = -1.0;
    char line[1024];
    while (pipe != nullptr && std::fgets(line, sizeof line, pipe) != nullptr) {
        std::printf("  %s", line);
        if (const char* at = std::strstr(line, ": ratio ")) {
            ratio = std::atof(at + 8);
        }
    }
    if (pipe != nullptr) {
        ::pclose(pipe);
    }
    const char* name = "option chain, first load of a symbol in a fresh process (17 exp.)";
    const char* goal = "<= 0.5x Python keep-alive";
    if (ratio < 0.0) {
        failure = "chain_load_bench gave no ratio";
        no_figure(0, name, goal);
        return;
    }
    const bool pass = ratio <= 0.5;
    failures += pass ? 0 : 1;
    row(name, goal).cells[0] = {format("%.3fx Python", ratio), pass ? "PASS" : "FAIL"};
}

void print_table(const std::vector<int>& sizes)
{
    std::printf("\n%-68s", "what a trader waits for");
    for (const int size : sizes) {
        std::printf(" %-24s", (std::to_string(size) + " trades").c_str());
    }
    std::printf(" goal\n");
    for (const Row& r : rows) {
        std::printf("%-68s", r.name.c_str());
        // A figure of no journal size (key 0) stands in the first column.
        const auto alone = r.cells.find(0);
        for (size_t i = 0; i < sizes.size(); ++i) {
            const auto it = alone != r.cells.end() ? (i == 0 ? alone : r.cells.end()) : r.cells.find(sizes[i]);
            const std::string text = it != r.cells.end()      ? it->second.text + " " + it->second.verdict
                                     : alone != r.cells.end() ? ""
                                                              : "-";
            std::printf(" %-24s", text.c_str());
        }
        std::printf(" %s\n", r.goal.c_str());
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // --make-journal <count> <path> <expiration>: a bench journal, as each size's run makes it.
    if (argc == 5 && std::strcmp(argv[1], "--make-journal") == 0) {
        QCoreApplication app(argc, argv);
        TradeStore(QString::fromLocal8Bit(argv[3]))
            .save_trades(bench::make_bench_trades(std::atoi(argv[2]), false, argv[4]));
        return 0;
    }
    // --make-scenarios <count> <path>: the "What IF?" file of the bench, for profiling its window by hand.
    if (argc == 4 && std::strcmp(argv[1], "--make-scenarios") == 0) {
        QCoreApplication app(argc, argv);
        bench::write_bench_scenarios(QString::fromLocal8Bit(argv[3]), std::atoi(argv[2]),
                                     QDateTime::currentDateTimeUtc().addDays(-1));
        return 0;
    }
    std::vector<int> sizes = {5000, 50000, 100000};
    int rounds = 5;
    int first_display = 160;
    int last_display = 259;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--displays") {
            // first-last: the X display numbers the run may take, when others run X servers too
            const QStringList range = QString::fromLocal8Bit(argv[i + 1]).split(QLatin1Char('-'));
            first_display = range.value(0).toInt();
            last_display = range.size() > 1 ? range.value(1).toInt() : first_display;
        } else if (option == "--only") {
            memory_only = std::string(argv[i + 1]) == "memory";
            what_if_only = std::string(argv[i + 1]) == "whatif";
        } else if (option == "--rounds") {
            rounds = std::max(1, std::atoi(argv[i + 1]));
        } else if (option == "--sizes") {
            sizes.clear();
            for (const QString& size : QString::fromLocal8Bit(argv[i + 1]).split(QLatin1Char(','))) {
                sizes.push_back(size.toInt());
            }
        }
    }
    // A year ahead, a Friday: the journals' open legs expire after the run.
    QDate expiry = QDate::currentDate().addDays(365);
    while (expiry.dayOfWeek() != 5) {
        expiry = expiry.addDays(1);
    }
    const std::string expiration = expiry.toString(Qt::ISODate).toStdString();
    // Forked before this process starts any thread.
    bench::DelayedQuoteService service(kServiceDelayMs, expiry);
    QCoreApplication app(argc, argv);
    bench::XDisplay display(first_display, last_display);
    if (!service.running() || !display.running()) {
        std::printf("trader_path_bench: %s does not start\n", service.running() ? "Xvfb" : "the quote service");
        return 2;
    }
    const QDir here = QFileInfo(QCoreApplication::applicationFilePath()).dir();
    QTemporaryDir work;
    const Setup setup{here.filePath(QStringLiteral("kestrava")).toStdString(),
                      here.filePath(QStringLiteral("bare_window")).toStdString(), display.name(), service.base_url(),
                      work.filePath(QStringLiteral("program.log")).toStdString()};
    if (!QFileInfo(QString::fromStdString(setup.program)).isExecutable()) {
        std::printf("trader_path_bench: no program at %s\n", setup.program.c_str());
        return 2;
    }
    const QString empty_journal = work.filePath(QStringLiteral("empty.json"));
    TradeStore(empty_journal).save_trades({});
    std::printf("Trader's path bench: build/bin/kestrava in fresh processes on Xvfb %s (xcb), the launch gate\n"
                "accepted by a synthetic key, clicks and keys through the X server, the quote service on loopback\n"
                "answering after %d ms; medians of %d rounds, python3 json.load in fresh processes alternating\n",
                display.name().c_str(), kServiceDelayMs, rounds);
    Samples all;
    for (const int size : what_if_only ? std::vector<int>{} : sizes) {
        bench_size(setup, size, rounds, empty_journal, expiration.c_str(), all);
    }
    if (!memory_only) {
        bench_what_if(setup, rounds, empty_journal);
        if (!what_if_only) {
            bench_chain(here);
        }
    }
    if (!all.bare_ms.empty() && !all.empty_start.empty()) {
        const double ours = median_of(all.empty_start);
        const double bare = median_of(all.bare_ms);
        std::printf(
            "\nInformation: the start over an empty journal to the cards painted, less the synthetic user's reaction\n"
            "at the gate, %.0f ms; a bare Qt window with a label and a 20-row table to its first paint\n"
            "%.0f ms; %.2fx (over %zu rounds)\n",
            ours, bare, ours / bare, all.bare_ms.size());
    }
    print_table(sizes);
    std::printf("\n%s\n", failures == 0 ? "All goals PASS" : (std::to_string(failures) + " goal(s) FAIL").c_str());
    return failures == 0 ? 0 : 1;
}
