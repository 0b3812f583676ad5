// A full option chain load over loopback against Python fetching and parsing the same URLs one
// after another. The loader (load_options_chain_year over the libcurl quote client) loads 19
// expirations of a recorded chain from the fake quote service; python3 (urllib + json) fetches
// and parses exactly the URLs that load asked for, one by one. The two are timed alternately in
// the same run against the same server, and the figure is the ratio of their medians (loader ÷
// Python). The goal is 0.5 or less: the loader fetches its expirations side by side.
//
// The service runs in a process of its own, as a real one does. In the loader's own process its
// threads (one per connection, each with a fresh stack) took the loader's cores and its address
// space lock, a cost Python, in a process of its own, never paid.
//
// With --cold every load is the first of a fresh process: each round starts a new process of this
// program that opens the session, loads the chain once and reports the time of that load, and the
// service keeps its connections alive, as the real one does. Python fetches the same URLs one
// after another over one kept-alive connection, opened anew each round. The goal is the same.
// `--cold <ms>` puts the service that many milliseconds of round trip away: every answer waits
// one round trip, and the first answer on a connection two more (its TCP and TLS handshakes),
// which loopback otherwise costs nothing.
//
// Run: make bench   (or build/bin/chain_load_bench [--cold [ms]] after a build). The recorded chain is
// read from $KESTRAVA_QUOTE_FIXTURES, else from shared/quote-fixtures beside the project. Prints
// PASS or FAIL and exits 0 on PASS, 1 on FAIL, 2 when it cannot run.
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimeZone>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/json.h"
#include "option_chain/chain_loader.h"
#include "quote/http_quote_client.h"
#include "support/fake_quote_server.h"
#include "support/synthetic_market.h"

namespace {

using test_support::FakeQuoteServer;
using Clock = std::chrono::steady_clock;

constexpr int kExpirations = 19;
constexpr int kRounds = 15;
constexpr double kGoal = 0.5;

constexpr const char* kColdFlag = "--cold";
// The fresh process of a cold round: --cold-load <base URL> <symbol> <today> <days ahead>.
constexpr const char* kColdLoadFlag = "--cold-load";

// The recorded chain with the most listed expirations: its body and symbol.
struct Recorded {
    Json body;
    std::string symbol;
    std::vector<long long> expirations;
};

std::optional<Recorded> recorded_chain()
{
    std::optional<Recorded> best;
    for (const std::string& file : test_support::recorded_fixture_files("options-")) {
        const auto doc = test_support::recorded_fixture(file);
        if (!doc || doc->value("status", 0) != 200) {
            continue;
        }
        const Json body = doc->value("body", Json());
        const Json result = body.value("optionChain", Json()).value("result", Json());
        if (!result.is_array() || result.empty() || !result[0].value("expirationDates", Json()).is_array() ||
            !result[0].value("options", Json()).is_array() || result[0]["options"].empty() ||
            !result[0].value("underlyingSymbol", Json()).is_string()) {
            continue;
        }
        std::vector<long long> dates;
        for (const Json& d : result[0]["expirationDates"]) {
            if (d.is_number_integer()) {
                dates.push_back(d.get<long long>());
            }
        }
        if (!best || dates.size() > best->expirations.size()) {
            best = Recorded{body, result[0]["underlyingSymbol"].get<std::string>(), dates};
        }
    }
    return best;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// The service's answers: the quote, the recorded chain under whichever expiration is asked for,
// and synthetic charts. Each answer is written out once and then served as text, as a real
// service serves what it holds. Every request's target is appended to `log_path`.
// The service as the bench sees it: kept-alive connections, and `round_trip_ms` away.
struct ServiceReach {
    bool keep_alive = false;
    int round_trip_ms = 0;
};

void serve(const Recorded& recorded, const std::string& log_path, ServiceReach reach, int ready_fd, int control_fd)
{
    FakeQuoteServer server;
    server.set_require_crumb(false);
    server.set_keep_alive(reach.keep_alive);
    server.set_connection_delay_ms(2 * reach.round_trip_ms);
    const std::string options_path = "/v7/finance/options/" + recorded.symbol;
    const Json quote_block = recorded.body["optionChain"]["result"][0].value("quote", Json::object());
    const Json quote_answer = {{"quoteResponse", {{"result", Json::array({quote_block})}, {"error", nullptr}}}};
    test_support::SyntheticMarket market;
    const int log_fd = ::open(log_path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    std::mutex answers_mutex;
    std::map<std::string, std::string> answers;
    auto served = [&](const std::string& key, const std::function<Json()>& make) {
        FakeQuoteServer::Response response;
        const std::lock_guard<std::mutex> lock(answers_mutex);
        auto it = answers.find(key);
        if (it == answers.end()) {
            it = answers.emplace(key, make().dump()).first;
        }
        response.body = it->second;
        return response;
    };
    auto answer = [&](const FakeQuoteServer::Request& r) -> std::optional<FakeQuoteServer::Response> {
        const std::string line = r.target + "\n";
        if (log_fd >= 0 && ::write(log_fd, line.data(), line.size()) < 0) {
            std::perror("chain_load_bench: request log");
        }
        if (r.path == "/v7/finance/quote") {
            return served("quote", [&] { return quote_answer; });
        }
        if (r.path == options_path) {
            const std::string date = r.param("date");
            return served("options " + date, [&] {
                Json body = recorded.body;
                if (!date.empty()) {
                    body["optionChain"]["result"][0]["options"][0]["expirationDate"] = std::stoll(date);
                }
                return body;
            });
        }
        return market.chart_answer(r);
    };
    server.set_handler([&](const FakeQuoteServer::Request& r) {
        std::optional<FakeQuoteServer::Response> response = answer(r);
        if (response) {
            response->delay_ms = reach.round_trip_ms;
        }
        return response;
    });
    const int port = server.port();
    if (::write(ready_fd, &port, sizeof(port)) != sizeof(port)) {
        return;
    }
    char byte = 0;
    while (::read(control_fd, &byte, 1) > 0) {
    }
}

// The service in a child process, stopped when this object ends.
class ServiceProcess {
public:
    ServiceProcess(const Recorded& recorded, const std::string& log_path, ServiceReach reach)
    {
        int ready[2];
        int control[2];
        if (::pipe(ready) != 0 || ::pipe(control) != 0) {
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(control[1]);
            serve(recorded, log_path, reach, ready[1], control[0]);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(control[0]);
        control_fd_ = control[1];
        int port = 0;
        if (pid_ > 0 && ::read(ready[0], &port, sizeof(port)) == sizeof(port)) {
            port_ = port;
        }
        ::close(ready[0]);
    }

    ~ServiceProcess()
    {
        if (control_fd_ >= 0) {
            ::close(control_fd_);
        }
        if (pid_ > 0) {
            ::waitpid(pid_, nullptr, 0);
        }
    }

    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;

    bool running() const { return port_ > 0; }
    std::string base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    pid_t pid_ = -1;
    int control_fd_ = -1;
    int port_ = 0;
};

std::vector<std::string> logged_targets(const std::string& log_path)
{
    std::vector<std::string> targets;
    std::ifstream in(log_path);
    for (std::string line; std::getline(in, line);) {
        targets.push_back(line);
    }
    return targets;
}

// Fetches the URLs it is given one after another on every "go" line and answers with the seconds
// it took.
const char* const kPythonClient = R"PY(
import json, sys, time, urllib.request
urls = json.loads(sys.stdin.readline())
for line in sys.stdin:
    if line.strip() != "go":
        break
    start = time.perf_counter()
    for url in urls:
        with urllib.request.urlopen(url, timeout=30) as answer:
            json.loads(answer.read())
    print(time.perf_counter() - start, flush=True)
)PY";

// The same over one connection kept alive, opened anew each round; the front page and the crumb
// are no JSON and are read only.
const char* const kPythonKeepAliveClient = R"PY(
import http.client, json, sys, time, urllib.parse
urls = json.loads(sys.stdin.readline())
origin = urllib.parse.urlsplit(urls[0])
targets = [urllib.parse.urlsplit(u) for u in urls]
for line in sys.stdin:
    if line.strip() != "go":
        break
    start = time.perf_counter()
    connection = http.client.HTTPConnection(origin.hostname, origin.port, timeout=30)
    for t in targets:
        connection.request("GET", t.path + ("?" + t.query if t.query else ""))
        body = connection.getresponse().read()
        if t.path not in ("/", "/v1/test/getcrumb"):
            json.loads(body)
    connection.close()
    print(time.perf_counter() - start, flush=True)
)PY";

bool start_python(QProcess& python, const char* client, const Json& urls)
{
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromUtf8(client)});
    if (!python.waitForStarted(10000)) {
        std::printf("chain_load_bench: python3 does not start\n");
        return false;
    }
    python.write(QByteArray::fromStdString(urls.dump() + "\n"));
    return true;
}

// One round of the Python client: its time in milliseconds, or none.
std::optional<double> python_round(QProcess& python)
{
    python.write("go\n");
    while (!python.canReadLine()) {
        if (!python.waitForReadyRead(60000)) {
            std::printf("chain_load_bench: python3 gave no time: %s\n",
                        python.readAllStandardError().toStdString().c_str());
            return std::nullopt;
        }
    }
    bool ok = false;
    const double seconds = python.readLine().trimmed().toDouble(&ok);
    if (!ok) {
        std::printf("chain_load_bench: python3 answered no time\n");
        return std::nullopt;
    }
    return seconds * 1000.0;
}

// The medians, their ratio and the exit code.
int verdict(const std::vector<double>& loader_ms, const std::vector<double>& python_ms)
{
    const double loader = median(loader_ms);
    const double sequential = median(python_ms);
    const double ratio = sequential > 0.0 ? loader / sequential : 0.0;
    std::printf("loader median %.1f ms, python sequential median %.1f ms (%zu rounds, alternating)\n", loader,
                sequential, loader_ms.size());
    std::printf("ratio %.3f (goal <= %.1f): %s\n", ratio, kGoal, ratio <= kGoal ? "PASS" : "FAIL");
    return ratio <= kGoal ? 0 : 1;
}

// A cold round's own process: one load from a fresh start, its time and rows on standard output.
int cold_load(int argc, char** argv)
{
    if (argc != 6) {
        std::printf("chain_load_bench: %s <base URL> <symbol> <today> <days ahead>\n", kColdLoadFlag);
        return 2;
    }
    QCoreApplication app(argc, argv);
    option_chain::ChainLoadOptions options;
    options.today = QDate::fromString(QString::fromUtf8(argv[4]), Qt::ISODate);
    options.days_ahead = std::atoi(argv[5]);
    quote::QuoteClientOptions client_options;
    client_options.base_url = argv[2];
    const auto client = std::make_shared<quote::HttpQuoteClient>(client_options);
    const auto start = Clock::now();
    const auto result = option_chain::load_options_chain_year_from_quote_service(argv[3], options, client);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    std::printf("%.3f %zu\n", ms, result.rows.size());
    return 0;
}

// Runs one cold round's process: the load's time in milliseconds and its rows, or none.
std::optional<std::pair<double, std::size_t>> run_cold_load(const QStringList& arguments)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), arguments);
    if (!child.waitForFinished(60000) || child.exitCode() != 0) {
        std::printf("chain_load_bench: a cold load failed: %s\n", child.readAllStandardOutput().toStdString().c_str());
        return std::nullopt;
    }
    const QStringList parts = QString::fromUtf8(child.readAllStandardOutput()).split(' ', Qt::SkipEmptyParts);
    bool ms_ok = false;
    bool rows_ok = false;
    const double ms = parts.value(0).toDouble(&ms_ok);
    const qulonglong rows = parts.value(1).trimmed().toULongLong(&rows_ok);
    if (!ms_ok || !rows_ok) {
        std::printf("chain_load_bench: a cold load answered no time\n");
        return std::nullopt;
    }
    return std::make_pair(ms, static_cast<std::size_t>(rows));
}

// Every round a fresh process's first load against Python over one kept-alive connection.
int run_cold(const std::string& symbol, const std::string& base_url, const option_chain::ChainLoadOptions& options,
             const std::string& log_path, int round_trip_ms)
{
    const QStringList arguments = {QString::fromLatin1(kColdLoadFlag), QString::fromStdString(base_url),
                                   QString::fromStdString(symbol), options.today->toString(Qt::ISODate),
                                   QString::number(options.days_ahead)};
    // A first process learns the URLs a fresh load asks for, the session's among them.
    const auto probe = run_cold_load(arguments);
    if (!probe) {
        return 2;
    }
    Json urls = Json::array();
    for (const std::string& target : logged_targets(log_path)) {
        urls.push_back(base_url + target);
    }
    std::printf("%s: first load of a fresh process, %zu rows, %zu requests per load, %d ms round trip\n",
                symbol.c_str(), probe->second, urls.size(), round_trip_ms);
    QProcess python;
    if (!start_python(python, kPythonKeepAliveClient, urls)) {
        return 2;
    }
    std::vector<double> loader_ms;
    std::vector<double> python_ms;
    for (int round = 0; round < kRounds; ++round) {
        const auto load = run_cold_load(arguments);
        if (!load) {
            return 2;
        }
        if (load->second != probe->second) {
            std::printf("chain_load_bench: a load gave %zu rows, the first %zu\n", load->second, probe->second);
            return 2;
        }
        loader_ms.push_back(load->first);
        const auto python_time = python_round(python);
        if (!python_time) {
            return 2;
        }
        python_ms.push_back(*python_time);
    }
    python.closeWriteChannel();
    python.waitForFinished(10000);
    return verdict(loader_ms, python_ms);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == kColdLoadFlag) {
        return cold_load(argc, argv);
    }
    const bool cold = argc > 1 && std::string(argv[1]) == kColdFlag;
    const ServiceReach reach{cold, cold && argc > 2 ? std::max(0, std::atoi(argv[2])) : 0};
    // The service's process is forked before this one starts any thread.
    const auto recorded = recorded_chain();
    if (!recorded || recorded->expirations.empty()) {
        std::printf("chain_load_bench: no recorded option chain (options-*.json); set KESTRAVA_QUOTE_FIXTURES\n");
        return 2;
    }
    char log_template[] = "/tmp/chain_load_bench_requests_XXXXXX";
    const int log_fd = ::mkstemp(log_template);
    if (log_fd < 0) {
        std::printf("chain_load_bench: no request log\n");
        return 2;
    }
    ::close(log_fd);
    const std::string log_path = log_template;
    struct LogRemoval {
        std::string path;
        ~LogRemoval() { ::unlink(path.c_str()); }
    } log_removal{log_path};
    ServiceProcess server(*recorded, log_path, reach);
    if (!server.running()) {
        std::printf("chain_load_bench: the quote service does not start\n");
        return 2;
    }

    QCoreApplication app(argc, argv);
    QTemporaryDir data;
    qputenv("VANTRELAPP_DATA_DIR", data.path().toUtf8());  // the options data log goes there

    std::vector<long long> dates = recorded->expirations;
    std::sort(dates.begin(), dates.end());
    const int count = std::min<int>(kExpirations, static_cast<int>(dates.size()));
    const QDate first = QDateTime::fromSecsSinceEpoch(dates.front(), QTimeZone::utc()).date();
    const QDate last = QDateTime::fromSecsSinceEpoch(dates[count - 1], QTimeZone::utc()).date();
    option_chain::ChainLoadOptions options;
    options.today = first.addDays(-1);
    options.days_ahead = static_cast<int>(options.today->daysTo(last));

    if (cold) {
        return run_cold(recorded->symbol, server.base_url(), options, log_path, reach.round_trip_ms);
    }

    quote::QuoteClientOptions client_options;
    client_options.base_url = server.base_url();
    const auto client = std::make_shared<quote::HttpQuoteClient>(client_options);

    // One load to open the session and to learn the URLs a load asks for.
    option_chain::load_options_chain_year_from_quote_service(recorded->symbol, options, client);
    if (::truncate(log_path.c_str(), 0) != 0) {
        std::printf("chain_load_bench: cannot empty the request log\n");
        return 2;
    }
    const auto probe = option_chain::load_options_chain_year_from_quote_service(recorded->symbol, options, client);
    Json urls = Json::array();
    for (const std::string& target : logged_targets(log_path)) {
        urls.push_back(server.base_url() + target);
    }
    std::printf("%s: %d expirations loaded, %lld rows, %zu requests per load\n", recorded->symbol.c_str(),
                static_cast<int>(probe.load_stats->exp_processed), static_cast<long long>(probe.rows.size()),
                urls.size());

    QProcess python;
    if (!start_python(python, kPythonClient, urls)) {
        return 2;
    }

    std::vector<double> loader_ms;
    std::vector<double> python_ms;
    for (int round = 0; round < kRounds; ++round) {
        const auto start = Clock::now();
        const auto result = option_chain::load_options_chain_year_from_quote_service(recorded->symbol, options, client);
        loader_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        if (result.rows.size() != probe.rows.size()) {
            std::printf("chain_load_bench: a load gave %zu rows, the first %zu\n", result.rows.size(),
                        probe.rows.size());
            return 2;
        }

        const auto python_time = python_round(python);
        if (!python_time) {
            return 2;
        }
        python_ms.push_back(*python_time);
    }
    python.closeWriteChannel();
    python.waitForFinished(10000);
    return verdict(loader_ms, python_ms);
}
