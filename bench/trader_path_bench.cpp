// What a trader waits for, timed on the trader's own path: the real program (build/bin/kestrava)
// started as a process by fork/exec, under an X server of the run's own (Xvfb, on a display it
// picks itself) on the xcb platform, its launch gate accepted with a synthetic Return key, with a
// data folder of its own holding a copy of a journal in the program's own layout
// (support/bench_trades.h, of each shape: "trader", as a trader's journal is, and "heavy"; 5,000,
// 50,000 and 100,000 trades, their open legs expiring a year from today, so that a read settles
// nothing), and its quote service a loopback one that answers every request after 300 ms with the
// recorded answers of tests/fixtures/quote for every symbol the journals hold, checking the
// session's crumb (support/recorded_quote_service.h). The clicks and keys are real input events
// (xdotool, through the X server); the moments are the program's own, written by its bench hook
// (src/kestrava/ui/shell/bench_moments.h). The program and python3 run pinned to the same cores,
// the least busy of those this process may use when it starts. Each figure is the median over
// rounds of fresh processes, and a ratio is taken against python3 on the same input, in a fresh
// process of its own beside each of ours, the two alternating which goes first. Each line of a
// journal size is judged on the shape least favourable to the program: its highest ratio, time or
// memory. The lines:
// - journal window: the click on the home screen's journal button to its table's rows painted,
//   against json.load of the journal; and the GUI thread's longest block in that time.
// - peak memory at the home screen (cards painted) and with the journal window open after its
//   open-time refresh, against the journal file's size.
// - "What IF?" over 1,000 scenarios: the click on its button to its scenario list's rows painted,
//   against json.load of its file.
// - the option chain's first load of a symbol in a fresh process: in "New Trade Entry", the
//   ticker typed (SPOT, whose recorded chain lists 17 expirations), "Option", and the first leg's
//   chain button clicked; from that click to Option Chain Lookup's rows painted, against python3
//   loading the same chain as a fresh client does, over one keep-alive connection: the session's
//   cookie and crumb, then the URLs the program asked, one after another.
// - keys typed into the journal window's search field from its rows painted until its open-time
//   refresh has ended (and a few after): the longest GUI-thread block while typing, and each key
//   from its press to the paint that followed it, in the worst round.
// - kept as they are: the journal's part of the start (process start to the home screen's cards
//   painted, less the same start over an empty journal in the same round) against json.load, the
//   GUI thread's longest block from the main window's first paint to the cards, and the reports
//   window's click to its first paint against json.load.
// The start's figures leave out the synthetic user's reaction at the launch gate: from the gate's
// first paint to xdotool's return with the Return key given (the key's way into the program
// counts). A click is given half a second after the cards are painted, as a trader looks before
// clicking, and its moment is the earlier of xdotool's return and the program's receipt of the
// button's release. As information: the start over an empty journal against a bare Qt window with
// a label and a 20-row table (bare_window), started the same way, the open-time refresh's length,
// and "What IF?"'s first paint. It prints a table of every line with its goal, and exits 1 when a
// goal fails.
#include "base/json.h"
#include "kestrava/journal/trade_store.h"
#include "support/bench_scenarios.h"
#include "support/bench_symbols.h"
#include "support/bench_trades.h"
#include "support/program_process.h"
#include "support/recorded_quote_service.h"
#include "support/request_log.h"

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
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace kestrava;
using bench::JournalShape;
using bench::median_of;
using bench::Moment;
using bench::ms_of;
using bench::ProgramProcess;
using bench::steady_ns;

namespace {

const char* const kUsage =
    "Usage: trader_path_bench [--sizes 5000,50000,100000] [--shapes trader,heavy] [--rounds N] [--cores N]\n"
    "                         [--only journal|memory|whatif|chain]\n"
    "Times the real build/bin/kestrava on a trader's path under an Xvfb of its own, against python3 on the\n"
    "same cores, and prints each goal as PASS or FAIL; exits 1 when one fails, 2 when it cannot run.\n"
    "  --sizes   the journal sizes (trades)          --shapes  the journal shapes, judged on the worst\n"
    "  --rounds  paired rounds (at least 5 judge)    --cores   how many cores to pin to (4)\n"
    "  --only    journal: the journal sizes alone; memory: their start and journal window alone;\n"
    "            whatif or chain: that line alone\n"
    "With BENCH_TRACE set, each run's moments go to standard error.\n";

constexpr int kServiceDelayMs = 300;
constexpr int kScenarios = 1000;
constexpr int kLookMs = 500;          // a trader's look at a window before a click
constexpr int kKeyIntervalMs = 120;   // a quick typist
constexpr int kKeysAfterRefresh = 5;  // keys typed once the refresh has ended, over its results
constexpr int kMostKeys = 600;        // 72 seconds of typing
constexpr int kStartTimeoutMs = 600000;

const char* const kJournalFile = "trade_journal.json";
const char* const kScenarioFile = "dual_path_trax.json";

struct Setup {
    std::string program;
    std::string bare;
    std::string display;
    std::string service_url;
    int service_port = 0;
    std::string request_log;  // the service's "<ns> <target>" lines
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

std::string failure;  // the last run's reason for giving no figure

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

// Waits until `ns` has passed, reading what the program writes meanwhile.
void wait_until(ProgramProcess& p, long long ns)
{
    while (steady_ns() < ns) {
        p.read_some(10);
    }
}

// A click on `target` (its latest place at or after `after_ns`) after a trader's look; the click's
// moment.
std::optional<long long> click_target(const Setup& setup, ProgramProcess& p, const std::string& target,
                                      long long after_ns)
{
    const long long deadline = steady_ns() + 10000LL * 1000000;
    while (!p.latest_target(target, after_ns) && steady_ns() < deadline && p.read_some(20)) {
    }
    const auto place = p.latest_target(target, after_ns);
    if (!place) {
        failure = "no " + target + " on the screen";
        return std::nullopt;
    }
    wait_until(p, std::max(place->ns, after_ns) + kLookMs * 1000000LL);
    const long long looked = steady_ns();
    const long long sent = bench::click_at(setup.display, place->field_int(1), place->field_int(2));
    const auto received = p.wait_for("click", 5000, looked);
    return received ? std::min(sent, received->ns) : sent;
}

std::optional<long long> click_home_button(const Setup& setup, HomeRun& run, const std::string& target)
{
    return click_target(setup, *run.process, target, run.cards_painted.ns);
}

// ---- the figures of one journal ----

// Times beside python's in the same rounds, and their ratios.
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
    std::vector<double> home_stall_ms;
    AgainstPython journal, reports;
    std::vector<double> journal_block_ms;
    std::vector<double> refresh_ms;
    std::vector<double> key_median, key_longest, key_counts, key_stall;
    std::vector<double> home_memory, journal_memory;
    std::vector<double> empty_start, bare_ms;
    int journal_refresh_unfinished = 0;
    bool main_ok = true, journal_ok = true, reports_ok = true;
    std::string main_failure, journal_failure, reports_failure;
};

// python3 (`python` gives its milliseconds), before or after `ours` as the round says.
std::optional<double> paired(int round, const std::function<std::optional<double>()>& python,
                             const std::function<bool()>& ours)
{
    std::optional<double> py;
    if (round % 2 == 1) {
        py = python();
    }
    if (!ours()) {
        return std::nullopt;
    }
    if (round % 2 == 0) {
        py = python();
    }
    if (!py) {
        failure = "python3 failed";
    }
    return py;
}

std::function<std::optional<double>()> json_load(const QString& file)
{
    return [path = file.toStdString()] { return bench::python_json_load_ms(path); };
}

bool run_main(const Setup& setup, const QString& journal, const QString& empty_journal, double file_bytes, int round,
              Samples& s)
{
    std::optional<HomeRun> full;
    std::optional<HomeRun> empty;
    const auto python = paired(round, json_load(journal), [&] {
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
    s.home_stall_ms.push_back(full->process->longest_stall_ms(full->main_painted.ns, full->cards_painted.ns));
    s.empty_start.push_back(empty->start_ms());
    return true;
}

bool run_bare(const Setup& setup, Samples& s)
{
    QTemporaryDir data;
    ProgramProcess bare({setup.bare}, program_env(setup, data.path()), setup.log);
    const auto painted = bare.wait_for("painted", 60000);
    if (!painted) {
        return false;
    }
    s.bare_ms.push_back(ms_of(painted->ns - bare.started_ns()));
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

// Keys typed into the search field from the rows painted until the refresh has ended and a few
// after, each from the key to the paint that followed it.
bool type_during_refresh(const Setup& setup, ProgramProcess& p, const Moment& rows, Samples& s)
{
    const auto search = p.wait_for_target("search", 10000);
    if (!search) {
        failure = "the journal window's search field was not shown";
        return false;
    }
    bench::click_at(setup.display, search->field_int(1), search->field_int(2));
    const std::vector<std::string> keys = typed_keys();
    std::vector<long long> sent;
    int after_refresh = 0;
    while (static_cast<int>(sent.size()) < kMostKeys && after_refresh < kKeysAfterRefresh) {
        if (p.find("journal_refresh_done", rows.ns)) {
            ++after_refresh;
        }
        const std::string& key = keys[sent.size() % keys.size()];
        const long long at = bench::xdotool(setup.display, {"key", "--delay", "0", key});
        sent.push_back(at);
        wait_until(p, at + kKeyIntervalMs * 1000000LL);
    }
    // The last key's paint, and the refresh's end if it has not come yet.
    p.wait_for("key_painted", 30000, sent.back());
    const auto done = p.wait_for("journal_refresh_done", kStartTimeoutMs, rows.ns);
    std::vector<Moment> received;
    for (const Moment& m : p.moments()) {
        if (m.event == "key" && m.ns >= rows.ns) {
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
    if (done) {
        s.refresh_ms.push_back(ms_of(done->ns - rows.ns));
    } else {
        ++s.journal_refresh_unfinished;
    }
    s.key_median.push_back(median_of(latencies));
    s.key_longest.push_back(*std::max_element(latencies.begin(), latencies.end()));
    s.key_counts.push_back(static_cast<double>(latencies.size()));
    s.key_stall.push_back(p.longest_stall_ms(first, last));
    return true;
}

// The journal window as a trader meets it: the click, its rows, then keys typed into its search
// field while its open-time refresh runs; the peak memory once the refresh has ended.
bool run_journal(const Setup& setup, const QString& journal, double file_bytes, int round, bool with_keys, Samples& s)
{
    double ms = 0.0;
    const auto python = paired(round, json_load(journal), [&] {
        const auto data = data_folder({{journal, kJournalFile}});
        auto run = start_to_home(setup, data->path());
        if (!run) {
            return false;
        }
        ProgramProcess& p = *run->process;
        const auto click = click_home_button(setup, *run, "journal");
        const auto rows = click ? p.wait_for("journal_rows_painted", kStartTimeoutMs, *click) : std::nullopt;
        if (!rows) {
            failure = "the journal window painted no rows";
            return false;
        }
        ms = ms_of(rows->ns - *click);
        s.journal_block_ms.push_back(p.longest_stall_ms(*click, rows->ns));
        if (with_keys) {
            if (!type_during_refresh(setup, p, *rows, s)) {
                return false;
            }
        } else if (const auto done = p.wait_for("journal_refresh_done", kStartTimeoutMs, rows->ns)) {
            s.refresh_ms.push_back(ms_of(done->ns - rows->ns));
        } else {
            ++s.journal_refresh_unfinished;
        }
        s.journal_memory.push_back(static_cast<double>(p.peak_rss_kb()) * 1024.0 / file_bytes);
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
    const auto python = paired(round, json_load(journal), [&] {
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

std::string format(const char* pattern, double a, double b = 0.0, double c = 0.0)
{
    char text[160];
    std::snprintf(text, sizeof text, pattern, a, b, c);
    return text;
}

// A figure of `size` (0: of no journal size) with its verdict (`judged` false: information),
// printed at once as well.
void figure(int size, const std::string& name, const std::string& goal, const std::string& text, bool judged, bool pass,
            const std::string& detail)
{
    const char* verdict = judged ? (pass ? "PASS" : "FAIL") : "info";
    failures += judged && !pass ? 1 : 0;
    row(name, goal).cells[size] = {text, verdict};
    std::printf("  %-58s %-22s %-24s %s   %s\n", name.c_str(), text.c_str(), goal.c_str(), verdict, detail.c_str());
    std::fflush(stdout);
}

void no_figure(int size, const std::string& name, const std::string& goal, const std::string& why)
{
    ++failures;
    row(name, goal).cells[size] = {"no figure", "FAIL"};
    std::printf("  %-58s FAIL: no figure, %s\n", name.c_str(), why.c_str());
    std::fflush(stdout);
}

// The figures of one shape at one size.
struct ShapeFigures {
    JournalShape shape;
    double bytes = 0.0;
    Samples s;
};

// The line of `size` judged on its least favourable shape: `value` of each shape (none: that
// shape gave no figure), the highest counted.
void worst_line(int size, const std::vector<ShapeFigures>& shapes, const std::string& name, const std::string& goal,
                bool judged, const std::function<std::optional<double>(const ShapeFigures&)>& value,
                const std::function<std::string(double)>& text, const std::function<bool(double)>& pass,
                const std::function<std::string(const ShapeFigures&)>& detail)
{
    const ShapeFigures* worst = nullptr;
    double worst_value = 0.0;
    std::string details;
    for (const ShapeFigures& f : shapes) {
        const auto v = value(f);
        if (!v) {
            no_figure(size, name, goal, std::string(bench::shape_name(f.shape)) + " shape: " + failure);
            return;
        }
        if (!details.empty()) {
            details += "; ";
        }
        details += bench::shape_name(f.shape);
        details += ": " + text(*v) + " " + detail(f);
        if (worst == nullptr || *v > worst_value) {
            worst = &f;
            worst_value = *v;
        }
    }
    if (worst == nullptr) {
        return;
    }
    figure(size, name, goal, text(worst_value) + " (" + bench::shape_name(worst->shape) + ")", judged,
           pass(worst_value), details);
}

void journal_lines(int size, const std::vector<ShapeFigures>& shapes, bool memory_only)
{
    const bool large = size >= 50000;
    using F = ShapeFigures;
    const auto main_ok = [](const F& f) { return f.s.main_ok && !f.s.main_ratio.empty(); };
    const auto journal_ok = [](const F& f) { return f.s.journal_ok && !f.s.journal.ratio.empty(); };
    const auto ms = [](double v) { return format("%.0f ms", v); };
    const auto times = [](double v) { return format("%.3fx", v); };
    const auto none = [](const F&) { return std::string(); };
    worst_line(
        size, shapes, "journal window: click -> rows painted", "<= 0.25x json.load", true,
        [&](const F& f) { return journal_ok(f) ? std::optional(median_of(f.s.journal.ratio)) : std::nullopt; }, times,
        [](double v) { return v <= 0.25; },
        [](const F& f) {
            return format("(%.0f ms vs %.0f ms)", median_of(f.s.journal.ms), median_of(f.s.journal.python));
        });
    worst_line(
        size, shapes, "GUI thread blocked while the journal window opens", "<= 100 ms at any size", true,
        [&](const F& f) { return journal_ok(f) ? std::optional(median_of(f.s.journal_block_ms)) : std::nullopt; }, ms,
        [](double v) { return v <= 100.0; },
        [](const F& f) {
            return format("(rounds' worst %.0f ms)",
                          *std::max_element(f.s.journal_block_ms.begin(), f.s.journal_block_ms.end()));
        });
    worst_line(
        size, shapes, "peak memory at the home screen / file", "<= 2x from 50,000", large,
        [&](const F& f) { return main_ok(f) ? std::optional(median_of(f.s.home_memory)) : std::nullopt; },
        [](double v) { return format("%.2fx", v); }, [](double v) { return v <= 2.0; },
        [](const F& f) {
            return format("(%.0f MB of %.0f MB)", median_of(f.s.home_memory) * f.bytes / 1e6, f.bytes / 1e6);
        });
    worst_line(
        size, shapes, "peak memory, journal window open after its refresh / file", "<= 2.5x from 50,000", large,
        [&](const F& f) { return journal_ok(f) ? std::optional(median_of(f.s.journal_memory)) : std::nullopt; },
        [](double v) { return format("%.2fx", v); }, [](double v) { return v <= 2.5; },
        [](const F& f) {
            return format("(%.0f MB)", median_of(f.s.journal_memory) * f.bytes / 1e6) +
                   (f.s.journal_refresh_unfinished > 0 ? " (a refresh did not end in time)" : "");
        });
    worst_line(
        size, shapes, "journal window: rows painted -> open-time refresh ended", "", false,
        [&](const F& f) {
            return journal_ok(f) && !f.s.refresh_ms.empty() ? std::optional(median_of(f.s.refresh_ms)) : std::nullopt;
        },
        ms, [](double) { return true; }, none);
    if (!memory_only) {
        worst_line(
            size, shapes, "keys typed during the refresh: worst round's longest stall", "<= 100 ms in every round",
            true,
            [&](const F& f) {
                return journal_ok(f) && !f.s.key_stall.empty()
                           ? std::optional(std::max(*std::max_element(f.s.key_stall.begin(), f.s.key_stall.end()),
                                                    *std::max_element(f.s.key_longest.begin(), f.s.key_longest.end())))
                           : std::nullopt;
            },
            ms, [](double v) { return v <= 100.0; },
            [](const F& f) {
                return format("(longest stall %.0f ms, a key %.0f ms; median key %.1f ms",
                              *std::max_element(f.s.key_stall.begin(), f.s.key_stall.end()),
                              *std::max_element(f.s.key_longest.begin(), f.s.key_longest.end()),
                              median_of(f.s.key_median)) +
                       format(", %.0f keys a round)", median_of(f.s.key_counts));
            });
    }
    // Kept as they are, their goals today's figures with a margin: the journal's share of the start
    // 0.03x to 0.22x json.load, goal 0.3x; the home stall 15 to 105 ms, goal 100 ms in every round, as the keys';
    // the reports window up to 0.45x, goal 0.6x.
    worst_line(
        size, shapes, "keep: journal's part of the start -> cards painted", "<= 0.3x json.load", true,
        [&](const F& f) { return main_ok(f) ? std::optional(median_of(f.s.main_ratio)) : std::nullopt; }, times,
        [](double v) { return v <= 0.3; },
        [](const F& f) {
            return format("(start %.0f ms less empty %.0f ms, json.load %.0f ms)", median_of(f.s.main_ms),
                          median_of(f.s.empty_ms), median_of(f.s.main_python));
        });
    worst_line(
        size, shapes, "keep: GUI stall at home, first paint -> cards (worst round)", "<= 100 ms in every round", true,
        [&](const F& f) {
            return main_ok(f) ? std::optional(*std::max_element(f.s.home_stall_ms.begin(), f.s.home_stall_ms.end()))
                              : std::nullopt;
        },
        ms, [](double v) { return v <= 100.0; },
        [](const F& f) { return format("(median %.0f ms)", median_of(f.s.home_stall_ms)); });
    if (!memory_only) {
        worst_line(
            size, shapes, "keep: reports window: click -> painted", "<= 0.6x json.load", true,
            [&](const F& f) {
                return f.s.reports_ok && !f.s.reports.ratio.empty() ? std::optional(median_of(f.s.reports.ratio))
                                                                    : std::nullopt;
            },
            times, [](double v) { return v <= 0.6; },
            [](const F& f) {
                return format("(%.0f ms vs %.0f ms)", median_of(f.s.reports.ms), median_of(f.s.reports.python));
            });
    }
}

std::optional<ShapeFigures> bench_shape(const Setup& setup, int count, JournalShape shape, int rounds,
                                        const QString& empty_journal, const char* expiration, bool memory_only,
                                        Samples& all)
{
    QTemporaryDir dir;
    const QString journal = dir.filePath(QString::fromLatin1(kJournalFile));
    // Made by a process of its own: the trades' memory, held by this one, would make each fork of
    // a run copy its tables.
    const pid_t maker =
        bench::detail::spawn({QCoreApplication::applicationFilePath().toStdString(), "--make-journal",
                              std::to_string(count), journal.toStdString(), expiration, bench::shape_name(shape)},
                             {}, "", [] {});
    int status = 0;
    ::waitpid(maker, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !QFileInfo::exists(journal)) {
        std::printf("\n%d trades, %s shape: the journal could not be made\n", count, bench::shape_name(shape));
        ++failures;
        return std::nullopt;
    }
    ::sync();
    ShapeFigures f{shape, static_cast<double>(QFileInfo(journal).size()), {}};
    std::printf("%d trades, %s shape: journal of %.1f MB (%.2f KB a trade), %d rounds\n", count,
                bench::shape_name(shape), f.bytes / 1e6, f.bytes / 1024.0 / count, rounds);
    std::fflush(stdout);
    Samples& s = f.s;
    for (int round = 0; round < rounds; ++round) {
        if (s.main_ok && !(s.main_ok = run_main(setup, journal, empty_journal, f.bytes, round, s))) {
            s.main_failure = failure;
        }
        if (s.journal_ok && !(s.journal_ok = run_journal(setup, journal, f.bytes, round, !memory_only, s))) {
            s.journal_failure = failure;
        }
        if (memory_only) {
            continue;
        }
        if (s.reports_ok && !(s.reports_ok = run_reports(setup, journal, round, s))) {
            s.reports_failure = failure;
        }
        run_bare(setup, s);
    }
    all.empty_start.insert(all.empty_start.end(), s.empty_start.begin(), s.empty_start.end());
    all.bare_ms.insert(all.bare_ms.end(), s.bare_ms.begin(), s.bare_ms.end());
    return f;
}

void bench_size(const Setup& setup, int count, const std::vector<JournalShape>& shapes, int rounds,
                const QString& empty_journal, const char* expiration, bool memory_only, Samples& all)
{
    std::printf("\n");
    std::vector<ShapeFigures> figures;
    for (const JournalShape shape : shapes) {
        if (auto f = bench_shape(setup, count, shape, rounds, empty_journal, expiration, memory_only, all)) {
            figures.push_back(std::move(*f));
        }
    }
    // A run's failure names what it could not do.
    for (const ShapeFigures& f : figures) {
        for (const std::string* why : {&f.s.main_failure, &f.s.journal_failure, &f.s.reports_failure}) {
            if (!why->empty()) {
                std::printf("  %s shape: %s\n", bench::shape_name(f.shape), why->c_str());
            }
        }
    }
    std::printf("%d trades, each line on its least favourable shape:\n", count);
    failure = "a run failed (above)";
    journal_lines(count, figures, memory_only);
}

// "What IF?" over one scenario file of `shape`: click -> list painted beside json.load of the file.
std::optional<ShapeFigures> what_if_shape(const Setup& setup, int rounds, const QString& empty_journal,
                                          bench::ScenarioShape shape, std::vector<double>& first_paint)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QString::fromLatin1(kScenarioFile));
    bench::write_bench_scenarios(file, kScenarios, QDateTime::currentDateTimeUtc().addDays(-1), shape);
    ShapeFigures f{JournalShape::Trader, static_cast<double>(QFileInfo(file).size()), {}};
    std::printf("  %s shape: %.2f MB (%.2f KB a scenario)\n", bench::scenario_shape_name(shape), f.bytes / 1e6,
                f.bytes / 1024.0 / kScenarios);
    std::fflush(stdout);
    for (int round = 0; round < rounds; ++round) {
        double one = 0.0;
        const auto py = paired(round, json_load(file), [&] {
            const auto data = data_folder({{empty_journal, kJournalFile}, {file, kScenarioFile}});
            auto run = start_to_home(setup, data->path());
            if (!run) {
                return false;
            }
            const auto click = click_home_button(setup, *run, "whatif");
            if (!click) {
                return false;
            }
            const auto listed = run->process->wait_for("whatif_list_painted", kStartTimeoutMs, *click);
            if (!listed) {
                failure = "the What IF? window painted no list";
                return false;
            }
            one = ms_of(listed->ns - *click);
            if (const auto painted = run->process->find("whatif_painted", *click)) {
                first_paint.push_back(ms_of(painted->ns - *click));
            }
            return true;
        });
        if (!py) {
            return std::nullopt;
        }
        f.s.journal.add(one, *py);
    }
    return f;
}

void bench_what_if(const Setup& setup, int rounds, const QString& empty_journal)
{
    std::printf("\n\"What IF?\": %d scenarios in each shape, an empty journal, %d rounds\n", kScenarios, rounds);
    const char* name = "\"What IF?\" over 1,000 scenarios: click -> list painted";
    const char* goal = "<= 0.5x json.load";
    const ShapeFigures* worst = nullptr;
    std::vector<ShapeFigures> shapes;
    std::string details;
    std::vector<double> first_paint;
    for (const auto shape : {bench::ScenarioShape::Light, bench::ScenarioShape::Written}) {
        auto f = what_if_shape(setup, rounds, empty_journal, shape, first_paint);
        if (!f) {
            no_figure(0, name, goal, std::string(bench::scenario_shape_name(shape)) + " shape: " + failure);
            return;
        }
        if (!details.empty()) {
            details += "; ";
        }
        details += bench::scenario_shape_name(shape);
        details += format(": %.3fx (%.0f ms vs %.0f ms)", median_of(f->s.journal.ratio), median_of(f->s.journal.ms),
                          median_of(f->s.journal.python));
        shapes.push_back(std::move(*f));
    }
    size_t at = 0;
    for (size_t i = 0; i < shapes.size(); ++i) {
        at = median_of(shapes[i].s.journal.ratio) > median_of(shapes[at].s.journal.ratio) ? i : at;
    }
    worst = &shapes[at];
    const double r = median_of(worst->s.journal.ratio);
    const char* worst_name = at == 0 ? "light" : "written";
    figure(0, name, goal, format("%.3fx", r) + " (" + worst_name + ")", true, r <= 0.5,
           details + format("; the window's first paint %.0f ms after the click", median_of(first_paint)));
}

// ---- the option chain in the program ----

// Loads what the targets of the file it is given load, as a fresh client of the service must: the
// session's cookie and crumb first (unless the targets ask for them themselves), then the targets
// one after another over the same connection, each answer read whole and a JSON one parsed; prints
// the milliseconds from the first request to the last answer. The program in a fresh process made
// its session while the ticker was typed, before the click its clock starts at, and asks only the
// data; the reference is what loading that chain takes a client from nothing. Fails when the server
// did not keep the connection or refused a request.
const char* const kPythonClient = R"PY(
import http.client, json, sys, time
port = int(sys.argv[1])
with open(sys.argv[2]) as f:
    targets = json.load(f)
connection = http.client.HTTPConnection("127.0.0.1", port)
connection.connect()
first = connection.sock
cookie = None
def get(target):
    global cookie
    connection.request("GET", target, headers={"Cookie": cookie} if cookie else {})
    answer = connection.getresponse()
    body = answer.read()
    if answer.getheader("Set-Cookie"):
        cookie = answer.getheader("Set-Cookie").split(";")[0]
    if "json" in (answer.getheader("Content-Type") or ""):
        json.loads(body)
    if target != "/" and answer.status != 200:
        sys.exit("answered %d: %s" % (answer.status, target))
start = time.perf_counter()
if "/" not in targets:
    get("/")
if not any(t.startswith("/v1/test/getcrumb") for t in targets):
    get("/v1/test/getcrumb")
for target in targets:
    get(target)
elapsed = time.perf_counter() - start
if connection.sock is not first:
    sys.exit("the connection was not kept")
print(elapsed * 1000.0)
)PY";

// The service's requests that came in from `from_ns` through `to_ns`.
std::vector<std::string> requests_between(const std::string& log, long long from_ns, long long to_ns)
{
    std::vector<std::string> out;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) {
        const size_t space = line.find(' ');
        const long long at = std::atoll(line.substr(0, space).c_str());
        if (space != std::string::npos && at >= from_ns && at <= to_ns) {
            out.push_back(line.substr(space + 1));
        }
    }
    return out;
}

std::optional<double> python_fetch_ms(const Setup& setup, const std::vector<std::string>& targets,
                                      const QString& targets_file)
{
    Json list = Json::array();
    for (const std::string& t : targets) {
        list.push_back(t);
    }
    QFile out(targets_file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        out.write(QByteArray::fromStdString(list.dump())) < 0) {
        return std::nullopt;
    }
    out.close();
    const QString script = targets_file + QStringLiteral(".py");
    QFile code(script);
    if (!code.open(QIODevice::WriteOnly | QIODevice::Truncate) || code.write(kPythonClient) < 0) {
        return std::nullopt;
    }
    code.close();
    const std::string command = bench::pinned_python() + " '" + script.toStdString() + "' " +
                                std::to_string(setup.service_port) + " '" + targets_file.toStdString() + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return std::nullopt;
    }
    char text[512] = {};
    const size_t n = std::fread(text, 1, sizeof text - 1, pipe);
    text[n] = '\0';
    const int status = ::pclose(pipe);
    char* end = nullptr;
    const double ms = std::strtod(text, &end);
    if (status != 0 || end == text) {
        failure = std::string("python3 fetch: ") + text;
        return std::nullopt;
    }
    return ms;
}

// One fresh process to Option Chain Lookup's rows: its milliseconds from the click on the first
// leg's chain button, and the requests it made in that time.
std::optional<std::pair<double, std::vector<std::string>>> chain_in_program(const Setup& setup,
                                                                            const QString& empty_journal)
{
    const auto data = data_folder({{empty_journal, kJournalFile}});
    auto run = start_to_home(setup, data->path());
    if (!run) {
        return std::nullopt;
    }
    ProgramProcess& p = *run->process;
    const auto opened = click_home_button(setup, *run, "newtrade");
    if (!opened || !click_target(setup, p, "entry_symbol", *opened)) {
        return std::nullopt;
    }
    bench::xdotool(setup.display, {"type", "--delay", "40", bench::kChainSymbol});
    const long long typed = bench::xdotool(setup.display, {"key", "Tab"});
    const auto option = click_target(setup, p, "entry_option", *opened);
    if (!option) {
        return std::nullopt;
    }
    // A trader looks at the ticker's market context first: the lookup's requests have ended.
    const long long quiet_deadline = steady_ns() + 20000LL * 1000000;
    while (steady_ns() < quiet_deadline) {
        const auto recent = requests_between(setup.request_log, steady_ns() - 1500LL * 1000000, steady_ns());
        if (recent.empty() && steady_ns() > typed + 2000LL * 1000000) {
            break;
        }
        wait_until(p, steady_ns() + 200LL * 1000000);
    }
    // The first leg's chain button, the form scrolled down to it as a trader scrolls.
    for (int turn = 0; turn < 30 && !p.latest_target("entry_find", *option); ++turn) {
        if (const auto margin = p.latest_target("entry_margin")) {
            bench::xdotool(setup.display,
                           {"mousemove", margin->fields.at(1), margin->fields.at(2), "click", "--repeat", "2", "5"});
        }
        wait_until(p, steady_ns() + 300LL * 1000000);
    }
    const auto click = click_target(setup, p, "entry_find", *option);
    if (!click) {
        return std::nullopt;
    }
    const auto rows = p.wait_for("chain_rows_painted", 120000, *click);
    if (!rows) {
        failure = "Option Chain Lookup painted no rows";
        return std::nullopt;
    }
    const auto asked = requests_between(setup.request_log, *click, rows->ns);
    if (asked.empty()) {
        failure = "Option Chain Lookup asked the service nothing";
        return std::nullopt;
    }
    return std::pair{ms_of(rows->ns - *click), asked};
}

void bench_chain(const Setup& setup, int rounds, const QString& empty_journal)
{
    std::printf("\nOption chain: %s in Option Chain Lookup from \"New Trade Entry\", a fresh process each round, %d "
                "rounds\n",
                bench::kChainSymbol, rounds);
    const char* name = "option chain, first load of a symbol in a fresh process (17 exp.)";
    const char* goal = "<= 0.5x Python keep-alive, from its session";
    QTemporaryDir work;
    const QString targets_file = work.filePath(QStringLiteral("targets.json"));
    AgainstPython times;
    std::vector<std::string> last_asked;
    for (int round = 0; round < rounds; ++round) {
        std::optional<std::pair<double, std::vector<std::string>>> ours;
        // Python asks for what the program asked in this round, or in the one before when it goes first.
        const auto py = paired(
            round, [&]() -> std::optional<double> { return python_fetch_ms(setup, last_asked, targets_file); },
            [&] {
                ours = chain_in_program(setup, empty_journal);
                if (ours) {
                    last_asked = ours->second;
                }
                return ours.has_value();
            });
        if (!py) {
            no_figure(0, name, goal, failure);
            return;
        }
        times.add(ours->first, *py);
    }
    std::string asked;
    for (const std::string& t : last_asked) {
        if (!asked.empty()) {
            asked += ", ";
        }
        asked += t.substr(0, t.find("crumb="));  // the session's crumb left out
    }
    const double r = median_of(times.ratio);
    figure(0, name, goal, format("%.3fx", r), true, r <= 0.5,
           format("%.0f ms vs Python %.0f ms over %.0f requests: ", median_of(times.ms), median_of(times.python),
                  static_cast<double>(last_asked.size())) +
               asked);
}

void print_table(const std::vector<int>& sizes)
{
    std::printf("\n%-62s", "what a trader waits for");
    for (const int size : sizes) {
        std::printf(" %-26s", (std::to_string(size) + " trades").c_str());
    }
    std::printf(" goal\n");
    for (const Row& r : rows) {
        std::printf("%-62s", r.name.c_str());
        // A figure of no journal size (key 0) stands in the first column.
        const auto alone = r.cells.find(0);
        for (size_t i = 0; i < std::max<size_t>(sizes.size(), 1); ++i) {
            const auto it = alone != r.cells.end() ? (i == 0 ? alone : r.cells.end())
                                                   : (i < sizes.size() ? r.cells.find(sizes[i]) : r.cells.end());
            const std::string text = it != r.cells.end()      ? it->second.text + " " + it->second.verdict
                                     : alone != r.cells.end() ? ""
                                                              : "-";
            std::printf(" %-26s", text.c_str());
        }
        std::printf(" %s\n", r.goal.c_str());
    }
}

double load_average()
{
    double one = -1.0;
    std::ifstream in("/proc/loadavg");
    in >> one;
    return one;
}

}  // namespace

int main(int argc, char** argv)
{
    // --make-journal <count> <path> <expiration> <shape>: a bench journal, as each size's run makes it.
    if (argc == 6 && std::strcmp(argv[1], "--make-journal") == 0) {
        QCoreApplication app(argc, argv);
        const JournalShape shape = std::strcmp(argv[5], "trader") == 0 ? JournalShape::Trader : JournalShape::Heavy;
        TradeStore(QString::fromLocal8Bit(argv[3]))
            .save_trades(bench::make_bench_trades(std::atoi(argv[2]), false, argv[4], shape));
        return 0;
    }
    // --make-scenarios <count> <path> <shape>: a "What IF?" file of the bench, for profiling its window by hand.
    if (argc == 5 && std::strcmp(argv[1], "--make-scenarios") == 0) {
        QCoreApplication app(argc, argv);
        bench::write_bench_scenarios(
            QString::fromLocal8Bit(argv[3]), std::atoi(argv[2]), QDateTime::currentDateTimeUtc().addDays(-1),
            std::strcmp(argv[4], "light") == 0 ? bench::ScenarioShape::Light : bench::ScenarioShape::Written);
        return 0;
    }
    std::vector<int> sizes = {5000, 50000, 100000};
    std::vector<JournalShape> shapes = {JournalShape::Trader, JournalShape::Heavy};
    int rounds = 5;
    int core_count = 4;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help" || option == "-h") {
            std::printf("%s", kUsage);
            return 0;
        }
        if (i + 1 >= argc || option.rfind("--", 0) != 0) {
            std::fprintf(stderr, "trader_path_bench: %s without a value, or not an option\n%s", option.c_str(), kUsage);
            return 2;
        }
        const QString value = QString::fromLocal8Bit(argv[++i]);
        if (option == "--only" && QStringList{"journal", "memory", "whatif", "chain"}.contains(value)) {
            only = value.toStdString();
        } else if (option == "--rounds" && value.toInt() > 0) {
            rounds = value.toInt();
        } else if (option == "--cores" && value.toInt() > 0) {
            core_count = value.toInt();
        } else if (option == "--sizes") {
            sizes.clear();
            for (const QString& size : value.split(QLatin1Char(','))) {
                if (size.toInt() <= 0) {
                    std::fprintf(stderr, "trader_path_bench: no journal size %s\n%s", qPrintable(size), kUsage);
                    return 2;
                }
                sizes.push_back(size.toInt());
            }
        } else if (option == "--shapes") {
            shapes.clear();
            for (const QString& shape : value.split(QLatin1Char(','))) {
                if (shape != QLatin1String("trader") && shape != QLatin1String("heavy")) {
                    std::fprintf(stderr, "trader_path_bench: no journal shape %s\n%s", qPrintable(shape), kUsage);
                    return 2;
                }
                shapes.push_back(shape == QLatin1String("trader") ? JournalShape::Trader : JournalShape::Heavy);
            }
        } else {
            std::fprintf(stderr, "trader_path_bench: %s %s is no option here\n%s", option.c_str(), qPrintable(value),
                         kUsage);
            return 2;
        }
    }
    // Without the recorded answers the figures would be of another service's: a failure.
    if (const std::string missing = bench::RecordedQuoteService::missing_answers(); !missing.empty()) {
        std::printf("trader_path_bench: FAIL: %s\n", missing.c_str());
        return 1;
    }
    // A year ahead, a Friday: the journals' open legs expire after the run.
    QDate expiry = QDate::currentDate().addDays(365);
    while (expiry.dayOfWeek() != 5) {
        expiry = expiry.addDays(1);
    }
    const std::string expiration = expiry.toString(Qt::ISODate).toStdString();
    const std::optional<bench::RequestLog> requests = bench::RequestLog::make("trader_path_bench");
    if (!requests) {
        std::printf("trader_path_bench: no request log\n");
        return 2;
    }
    const std::string& request_log = requests->path();
    // Forked before this process starts any thread.
    bench::RecordedQuoteService service(kServiceDelayMs, true, request_log);
    QCoreApplication app(argc, argv);
    bench::XDisplay display;
    if (!service.running() || !display.running()) {
        std::printf("trader_path_bench: %s does not start\n", service.running() ? "Xvfb" : "the quote service");
        return 2;
    }
    const QDir here = QFileInfo(QCoreApplication::applicationFilePath()).dir();
    QTemporaryDir work;
    const Setup setup{here.filePath(QStringLiteral("kestrava")).toStdString(),
                      here.filePath(QStringLiteral("bare_window")).toStdString(),
                      display.name(),
                      service.base_url(),
                      service.port(),
                      request_log,
                      work.filePath(QStringLiteral("program.log")).toStdString()};
    if (!QFileInfo(QString::fromStdString(setup.program)).isExecutable()) {
        std::printf("trader_path_bench: no program at %s\n", setup.program.c_str());
        return 2;
    }
    const QString empty_journal = work.filePath(QStringLiteral("empty.json"));
    TradeStore(empty_journal).save_trades({});
    bench::pinning().cores = bench::quietest_cores(core_count);
    const long long began = steady_ns();
    std::printf("Trader's path bench: build/bin/kestrava in fresh processes on Xvfb %s (xcb), the launch gate\n"
                "accepted by a synthetic key, clicks and keys through the X server, the quote service on loopback\n"
                "answering after %d ms with the recorded answers of tests/fixtures/quote; medians of %d rounds,\n"
                "python3 in fresh processes alternating; the program and python3 pinned to cores %s; load average\n"
                "%.2f at the start\n",
                display.name().c_str(), kServiceDelayMs, rounds, bench::pinning().list().c_str(), load_average());
    if (rounds < 5) {
        std::printf("(fewer than 5 rounds: figures for a look, not a verdict)\n");
    }
    Samples all;
    const bool journals = only.empty() || only == "journal" || only == "memory";
    for (const int size : journals ? sizes : std::vector<int>{}) {
        bench_size(setup, size, shapes, rounds, empty_journal, expiration.c_str(), only == "memory", all);
    }
    if (only.empty() || only == "whatif") {
        bench_what_if(setup, rounds, empty_journal);
    }
    if (only.empty() || only == "chain") {
        bench_chain(setup, rounds, empty_journal);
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
    print_table(journals ? sizes : std::vector<int>{});
    std::printf("\nThe run took %.1f minutes; load average at its end %.2f; cores %s\n",
                ms_of(steady_ns() - began) / 60000.0, load_average(), bench::pinning().list().c_str());
    std::printf("%s\n", failures == 0 ? "All goals PASS" : (std::to_string(failures) + " goal(s) FAIL").c_str());
    return failures == 0 ? 0 : 1;
}
