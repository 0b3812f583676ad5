#pragma once
// The program as a user starts it, for the benches that time a user's path: an X server of the
// run's own (Xvfb, on a display number it picks itself), the real program started by fork/exec on
// the xcb platform with a data folder of its own, the moments it reports when KESTRAVA_BENCH_MOMENTS
// names a descriptor (src/kestrava/ui/shell/bench_moments.h), the keys and clicks a user gives
// (xdotool, through the X server's test extension), its peak memory, and python3's json.load of
// a file in a fresh process of its own; the program and python3 pinned to the same cores
// (pinning()). POSIX only, as the benches are.
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace kestrava::bench {

// Nanoseconds on the steady clock, which the program's moments are written in too.
inline long long steady_ns()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

inline double ms_of(long long ns)
{
    return static_cast<double>(ns) / 1e6;
}

inline double median_of(std::vector<double> values)
{
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// The cores the program and python3 run on, alike (empty: wherever the system puts them), as a
// taskset list ("2,5,7,11").
struct Pinning {
    std::vector<int> cores;

    std::string list() const
    {
        std::string out;
        for (const int c : cores) {
            if (!out.empty()) {
                out += ',';
            }
            out += std::to_string(c);
        }
        return out;
    }
    // In a child before its exec.
    void apply() const
    {
        if (cores.empty()) {
            return;
        }
        cpu_set_t set;
        CPU_ZERO(&set);
        for (const int c : cores) {
            CPU_SET(c, &set);
        }
        ::sched_setaffinity(0, sizeof set, &set);
    }
};

inline Pinning& pinning()
{
    static Pinning shared;
    return shared;
}

// `count` of the cores this process may use, the least busy over a second of /proc/stat; all of
// them when there are no more.
inline std::vector<int> quietest_cores(int count)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ::sched_getaffinity(0, sizeof allowed, &allowed);
    const auto busy = [] {
        std::map<int, std::pair<long long, long long>> out;  // core: busy, total jiffies
        std::ifstream stat("/proc/stat");
        for (std::string line; std::getline(stat, line);) {
            if (line.rfind("cpu", 0) != 0 || line.size() < 4 || line[3] < '0' || line[3] > '9') {
                continue;
            }
            std::istringstream in(line.substr(3));
            int core = 0;
            in >> core;
            long long v[8] = {};
            long long total = 0;
            for (long long& x : v) {
                in >> x;
                total += x;
            }
            out[core] = {total - v[3] - v[4], total};  // less idle and iowait
        }
        return out;
    };
    const auto before = busy();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const auto after = busy();
    std::vector<std::pair<double, int>> load;
    for (const auto& [core, figures] : after) {
        const auto was = before.find(core);
        if (!CPU_ISSET(core, &allowed) || was == before.end()) {
            continue;
        }
        const double total = static_cast<double>(figures.second - was->second.second);
        load.push_back({total > 0 ? static_cast<double>(figures.first - was->second.first) / total : 0.0, core});
    }
    std::sort(load.begin(), load.end());
    std::vector<int> cores;
    for (size_t i = 0; i < load.size() && static_cast<int>(i) < count; ++i) {
        cores.push_back(load[i].second);
    }
    std::sort(cores.begin(), cores.end());
    return cores;
}

namespace detail {

// `name` as found on PATH, or itself when it names a path or is not found.
inline std::string on_path(const std::string& name)
{
    const char* path = std::getenv("PATH");
    if (name.find('/') != std::string::npos || path == nullptr) {
        return name;
    }
    std::istringstream dirs(path);
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return name;
}

// Starts `args` with `env` added to this process's environment; `setup` runs in the child
// before the exec. The child's standard output and error go to `log` (appended), or nowhere.
// Everything is made before the fork: the child only moves descriptors and executes, the calls
// a child of a process with threads may make.
template <typename Setup>
pid_t spawn(const std::vector<std::string>& args, const std::map<std::string, std::string>& env, const std::string& log,
            Setup setup)
{
    const std::string program = on_path(args.at(0));
    std::vector<char*> argv;
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<std::string> entries;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (env.count(entry.substr(0, entry.find('='))) == 0) {
            entries.push_back(entry);
        }
    }
    for (const auto& [name, value] : env) {
        entries.push_back(name + "=" + value);
    }
    std::vector<char*> envp;
    for (std::string& e : entries) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    const int out = log.empty() ? ::open("/dev/null", O_WRONLY | O_CLOEXEC)
                                : ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (out >= 0) {
            ::dup2(out, STDOUT_FILENO);
            ::dup2(out, STDERR_FILENO);
        }
        if (in >= 0) {
            ::dup2(in, STDIN_FILENO);
        }
        setup();
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    if (out >= 0) {
        ::close(out);
    }
    if (in >= 0) {
        ::close(in);
    }
    return pid;
}

// Places `fd` at `target` in a child, open across the exec.
inline void place_fd(int fd, int target)
{
    if (fd != target) {
        ::dup2(fd, target);
    } else {
        ::fcntl(fd, F_SETFD, 0);
    }
}

}  // namespace detail

// Xvfb for the run, on a display number the server picks itself among the free ones and names
// once it is ready (-displayfd).
class XDisplay {
public:
    XDisplay()
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            return;
        }
        pid_ = detail::spawn({"Xvfb", "-displayfd", "3", "-screen", "0", "1920x1080x24", "-nolisten", "tcp"}, {}, "",
                             [&] { detail::place_fd(fds[1], 3); });
        ::close(fds[1]);
        std::string named;
        char c = 0;
        pollfd p{fds[0], POLLIN, 0};
        while (::poll(&p, 1, 20000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') {
            named += c;
        }
        ::close(fds[0]);
        if (!named.empty() && named.find_first_not_of("0123456789") == std::string::npos) {
            name_ = ":" + named;
        }
    }
    ~XDisplay()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    bool running() const { return !name_.empty(); }
    const std::string& name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_;
};

// Runs xdotool's `args` on `display` and waits for it; the moment it returned, in steady
// nanoseconds (the X server has then taken the input it was given).
inline long long xdotool(const std::string& display, const std::vector<std::string>& args)
{
    std::vector<std::string> all = {"xdotool"};
    all.insert(all.end(), args.begin(), args.end());
    const pid_t pid = detail::spawn(all, {{"DISPLAY", display}}, "", [] {});
    ::waitpid(pid, nullptr, 0);
    return steady_ns();
}

// A left click at (x, y) on the screen.
inline long long click_at(const std::string& display, int x, int y)
{
    return xdotool(display, {"mousemove", std::to_string(x), std::to_string(y), "click", "1"});
}

// One moment the program wrote: "<event> <ns> <fields...>".
struct Moment {
    std::string event;
    long long ns = 0;
    std::vector<std::string> fields;

    int field_int(size_t i) const { return i < fields.size() ? std::atoi(fields[i].c_str()) : 0; }
};

// A program started with KESTRAVA_BENCH_MOMENTS naming descriptor 3 of its own, which this
// object reads. Ended (killed) with this object: what a bench times is over by then.
class ProgramProcess {
public:
    ProgramProcess(const std::vector<std::string>& args, std::map<std::string, std::string> env,
                   const std::string& log = std::string())
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            return;
        }
        env["KESTRAVA_BENCH_MOMENTS"] = "3";
        started_ns_ = steady_ns();
        const Pinning& pinned = pinning();
        pid_ = detail::spawn(args, env, log, [&] {
            detail::place_fd(fds[1], 3);
            pinned.apply();
        });
        ::close(fds[1]);
        fd_ = fds[0];
    }
    ~ProgramProcess()
    {
        end();
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;

    long long started_ns() const { return started_ns_; }
    pid_t pid() const { return pid_; }

    // Reads what the program has written, waiting at most `timeout_ms` for something; false once
    // the program has closed its end (ended).
    bool read_some(int timeout_ms)
    {
        if (fd_ < 0 || closed_) {
            return false;
        }
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, timeout_ms) <= 0) {
            return true;
        }
        char buffer[4096];
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n <= 0) {
            closed_ = true;
            return false;
        }
        pending_.append(buffer, static_cast<size_t>(n));
        size_t end = 0;
        while ((end = pending_.find('\n')) != std::string::npos) {
            std::istringstream line(pending_.substr(0, end));
            pending_.erase(0, end + 1);
            Moment m;
            line >> m.event >> m.ns;
            for (std::string field; line >> field;) {
                m.fields.push_back(field);
            }
            moments_.push_back(std::move(m));
        }
        return true;
    }

    // The first moment named `event` at or after `after_ns`, among those read so far.
    std::optional<Moment> find(const std::string& event, long long after_ns = 0) const
    {
        for (const Moment& m : moments_) {
            if (m.event == event && m.ns >= after_ns) {
                return m;
            }
        }
        return std::nullopt;
    }
    std::optional<Moment> find_target(const std::string& name) const
    {
        for (const Moment& m : moments_) {
            if (m.event == "target" && !m.fields.empty() && m.fields[0] == name) {
                return m;
            }
        }
        return std::nullopt;
    }
    // The last place written for the target `name` at or after `after_ns`: where it is now; none
    // when it is out of reach now (written at -1 -1).
    std::optional<Moment> latest_target(const std::string& name, long long after_ns = 0) const
    {
        for (auto m = moments_.rbegin(); m != moments_.rend(); ++m) {
            if (m->event == "target" && !m->fields.empty() && m->fields[0] == name && m->ns >= after_ns) {
                return m->field_int(1) < 0 ? std::nullopt : std::optional<Moment>(*m);
            }
        }
        return std::nullopt;
    }

    // Waits for `event` (at or after `after_ns`) for at most `timeout_ms`.
    std::optional<Moment> wait_for(const std::string& event, int timeout_ms, long long after_ns = 0)
    {
        const long long deadline = steady_ns() + static_cast<long long>(timeout_ms) * 1000000;
        while (true) {
            if (auto m = find(event, after_ns)) {
                return m;
            }
            const long long left = (deadline - steady_ns()) / 1000000;
            if (left <= 0 || !read_some(static_cast<int>(std::min<long long>(left, 50)))) {
                return find(event, after_ns);
            }
        }
    }

    // Waits for the target `name` for at most `timeout_ms`.
    std::optional<Moment> wait_for_target(const std::string& name, int timeout_ms)
    {
        const long long deadline = steady_ns() + static_cast<long long>(timeout_ms) * 1000000;
        while (!find_target(name) && steady_ns() < deadline && read_some(20)) {
        }
        return find_target(name);
    }

    const std::vector<Moment>& moments() const { return moments_; }

    // The longest time the GUI thread's event loop ran nothing, in milliseconds, among the stalls
    // that overlap [from_ns, to_ns]; 0 when none reached the probe's threshold.
    double longest_stall_ms(long long from_ns, long long to_ns) const
    {
        long long longest = 0;
        for (const Moment& m : moments_) {
            if (m.event != "stall" || m.fields.empty()) {
                continue;
            }
            const long long gap = std::atoll(m.fields[0].c_str());
            if (m.ns > from_ns && m.ns - gap < to_ns) {
                longest = std::max(longest, gap);
            }
        }
        return ms_of(longest);
    }

    // The process's peak resident memory so far, in kibibytes (VmHWM); -1 when unknown.
    long peak_rss_kb() const
    {
        std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("VmHWM:", 0) == 0) {
                return std::atol(line.c_str() + 6);
            }
        }
        return -1;
    }

    void end()
    {
        // With BENCH_TRACE set, what the program wrote goes to standard error, for a look by hand.
        if (pid_ > 0 && std::getenv("BENCH_TRACE") != nullptr) {
            for (const Moment& m : moments_) {
                if (m.event != "stall" || m.fields.empty() || std::atoll(m.fields[0].c_str()) > 20000000) {
                    std::fprintf(stderr, "%s +%.1f ms", m.event.c_str(), ms_of(m.ns - started_ns_));
                    for (const std::string& f : m.fields) {
                        std::fprintf(stderr, " %s", f.c_str());
                    }
                    std::fprintf(stderr, "\n");
                }
            }
            std::fprintf(stderr, "--\n");
        }
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

private:
    pid_t pid_ = -1;
    int fd_ = -1;
    bool closed_ = false;
    long long started_ns_ = 0;
    std::string pending_;
    std::vector<Moment> moments_;
};

// python3 on the program's cores, as the start of a shell command.
inline std::string pinned_python()
{
    const std::string cores = pinning().list();
    return cores.empty() ? std::string("python3") : "taskset -c " + cores + " python3";
}

// python3's json.load of `path` in a fresh process, in milliseconds as timed inside it (the file
// opened and read by the load); nullopt when python3 fails.
inline std::optional<double> python_json_load_ms(const std::string& path)
{
    const std::string command = pinned_python() +
                                " -c 'import json,sys,time\n"
                                "t=time.perf_counter()\n"
                                "with open(sys.argv[1], encoding=\"utf-8\") as f: json.load(f)\n"
                                "print((time.perf_counter()-t)*1000)' '" +
                                path + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return std::nullopt;
    }
    double ms = -1.0;
    if (std::fscanf(pipe, "%lf", &ms) != 1) {
        ms = -1.0;
    }
    ::pclose(pipe);
    return ms >= 0.0 ? std::optional<double>(ms) : std::nullopt;
}

}  // namespace kestrava::bench
