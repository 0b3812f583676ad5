// The option chain's first load of a symbol in a fresh process, over loopback, against Python
// fetching and parsing the same URLs one after another over one keep-alive connection. Each round
// starts this program anew (fork/exec) for one load (load_options_chain_year over the libcurl
// quote client, 17 expirations of a recorded chain from the fake quote service): its session, its
// HTTP library's loading and its connections are all the first of the process. Python (http.client,
// one HTTPConnection kept open) asks for exactly the URLs a load asks for, in a fresh process too.
// The two alternate which goes first, against the same server, and the figure is the median of the
// rounds' ratios (loader / Python). The figure is information, the loader alone beside the
// program's own first load that trader_path_bench judges (Option Chain Lookup in the program); the
// loader fetches its expirations side by side, and 0.5 is what it aims at.
//
// The service runs in a process of its own, as a real one does, keeping each connection open for
// its client's next request, and answers a data request only with the session's crumb and cookie,
// as the real service asks.
//
// Run: make bench   (or build/bin/chain_load_bench after a build). The recorded chain is read from
// $KESTRAVA_QUOTE_FIXTURES, else from tests/fixtures/quote in the source tree. Prints its figure
// and exits 0; no recorded chain is a FAIL (exit 1), and 2 says it cannot run. One round's load alone:
// build/bin/chain_load_bench --load <service URL> <symbol> <first day> <days ahead>.
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimeZone>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "option_chain/chain_loader.h"
#include "quote/http_quote_client.h"
#include "support/fake_quote_server.h"
#include "support/request_log.h"
#include "support/synthetic_market.h"

namespace {

using test_support::FakeQuoteServer;
using Clock = std::chrono::steady_clock;

constexpr int kExpirations = 17;
constexpr int kRounds = 11;
constexpr double kAim = 0.5;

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
void serve(const Recorded& recorded, const std::string& log_path, int ready_fd, int control_fd)
{
    FakeQuoteServer server;
    server.set_keep_alive(true);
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
    server.set_handler([&](const FakeQuoteServer::Request& r) -> std::optional<FakeQuoteServer::Response> {
        const std::string line = r.target + "\n";
        if (log_fd >= 0 && ::write(log_fd, line.data(), line.size()) < 0) {
            std::perror("chain_load_bench: request log");
        }
        // Without the session's crumb and cookie the fake service's own check answers 401.
        const bool data = r.path.rfind("/v7/", 0) == 0 || r.path.rfind("/v10/", 0) == 0;
        if (data && (r.param("crumb") != server.crumb() || r.header("cookie").find("A3=") == std::string::npos)) {
            return std::nullopt;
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
    ServiceProcess(const Recorded& recorded, const std::string& log_path)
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
            serve(recorded, log_path, ready[1], control[0]);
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
    int port() const { return port_; }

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

// Fetches the targets of the file it is given one after another over one connection, each
// answer read whole and a JSON one parsed, the session's cookie sent once an answer set it, and
// prints the milliseconds it took, from before the connection was opened; fails when the server
// did not keep the connection or refused a data request.
const char* const kPythonClient = R"PY(
import http.client, json, sys, time
port = int(sys.argv[1])
with open(sys.argv[2]) as f:
    targets = json.load(f)
start = time.perf_counter()
connection = http.client.HTTPConnection("127.0.0.1", port)
connection.connect()
first = connection.sock
cookie = None
for target in targets:
    connection.request("GET", target, headers={"Cookie": cookie} if cookie else {})
    answer = connection.getresponse()
    body = answer.read()
    if answer.getheader("Set-Cookie"):
        cookie = answer.getheader("Set-Cookie").split(";")[0]
    if "json" in (answer.getheader("Content-Type") or ""):
        json.loads(body)
    if target != "/" and answer.status != 200:
        sys.exit("answered %d: %s" % (answer.status, target))
elapsed = time.perf_counter() - start
if connection.sock is not first:
    sys.exit("the connection was not kept")
print(elapsed * 1000.0)
)PY";

// Runs `program` with `args` and reads the first number it prints; nullopt on a failure.
std::optional<double> first_number(const QString& program, const QStringList& args)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::printf("chain_load_bench: %s failed: %s\n", qPrintable(program),
                    process.readAllStandardError().toStdString().c_str());
        return std::nullopt;
    }
    bool ok = false;
    const double value =
        QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char(' ')).value(0).trimmed().toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

// One round's load, in this fresh process: prints its milliseconds and rows.
int load_once(const std::string& base_url, const std::string& symbol, const QDate& today, int days_ahead)
{
    QTemporaryDir data;
    qputenv("VANTRELAPP_DATA_DIR", data.path().toUtf8());  // the options data log goes there
    option_chain::ChainLoadOptions options;
    options.today = today;
    options.days_ahead = days_ahead;
    const auto start = Clock::now();
    quote::QuoteClientOptions client_options;
    client_options.base_url = base_url;
    const auto result = option_chain::load_options_chain_year_from_quote_service(
        symbol, options, std::make_shared<quote::HttpQuoteClient>(client_options));
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (result.failed()) {
        std::fprintf(stderr, "%s\n", result.error.c_str());
        return 1;
    }
    std::printf("%.3f %zu %lld\n", ms, result.rows.size(),
                result.load_stats ? static_cast<long long>(result.load_stats->exp_processed) : 0LL);
    return result.rows.empty() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 6 && std::string(argv[1]) == "--load") {
        QCoreApplication app(argc, argv);
        return load_once(argv[2], argv[3], QDate::fromString(QString::fromLatin1(argv[4]), Qt::ISODate),
                         std::atoi(argv[5]));
    }
    // The service's process is forked before this one starts any thread.
    const auto recorded = recorded_chain();
    if (!recorded || recorded->expirations.empty()) {
        const std::string folder = test_support::quote_fixtures_dir();
        std::printf("option chain, first load of a symbol in a fresh process: FAIL: no recorded option chain "
                    "(options-*.json with expirations) in %s\n",
                    folder.empty() ? "the folder named by KESTRAVA_QUOTE_FIXTURES, which does not exist"
                                   : folder.c_str());
        return 1;
    }
    const std::optional<kestrava::bench::RequestLog> requests = kestrava::bench::RequestLog::make("chain_load_bench");
    if (!requests) {
        std::printf("chain_load_bench: no request log\n");
        return 2;
    }
    const std::string& log_path = requests->path();
    ServiceProcess server(*recorded, log_path);
    if (!server.running()) {
        std::printf("chain_load_bench: the quote service does not start\n");
        return 2;
    }

    QCoreApplication app(argc, argv);
    std::vector<long long> dates = recorded->expirations;
    std::sort(dates.begin(), dates.end());
    const int count = std::min<int>(kExpirations, static_cast<int>(dates.size()));
    const QDate first = QDateTime::fromSecsSinceEpoch(dates.front(), QTimeZone::utc()).date();
    const QDate last = QDateTime::fromSecsSinceEpoch(dates[count - 1], QTimeZone::utc()).date();
    const QDate today = first.addDays(-1);
    const QStringList load_args = {QStringLiteral("--load"), QString::fromStdString(server.base_url()),
                                   QString::fromStdString(recorded->symbol), today.toString(Qt::ISODate),
                                   QString::number(today.daysTo(last))};
    const QString self = QCoreApplication::applicationFilePath();

    // A load in a process of its own, untimed, to learn the URLs a load asks for (its answers are
    // then held by the service, as a real one holds them).
    const auto probe = first_number(self, load_args);
    QTemporaryDir work;
    const QString targets_file = work.filePath(QStringLiteral("targets.json"));
    Json targets = Json::array();
    for (const std::string& target : logged_targets(log_path)) {
        targets.push_back(target);
    }
    QFile out(targets_file);
    if (!probe || targets.empty() || !out.open(QIODevice::WriteOnly) ||
        out.write(QByteArray::fromStdString(targets.dump())) < 0) {
        std::printf("chain_load_bench: the first load failed\n");
        return 2;
    }
    out.close();
    std::printf("%s: %d expirations, %zu requests per load (the session's included)\n", recorded->symbol.c_str(), count,
                targets.size());
    const QStringList python_args = {QStringLiteral("-c"), QString::fromUtf8(kPythonClient),
                                     QString::number(server.port()), targets_file};

    std::vector<double> loader_ms;
    std::vector<double> python_ms;
    std::vector<double> ratios;
    for (int round = 0; round < kRounds; ++round) {
        std::optional<double> python;
        if (round % 2 == 1) {
            python = first_number(QStringLiteral("python3"), python_args);
        }
        const auto loader = first_number(self, load_args);
        if (round % 2 == 0) {
            python = first_number(QStringLiteral("python3"), python_args);
        }
        if (!loader || !python) {
            std::printf("chain_load_bench: round %d gave no time\n", round + 1);
            return 2;
        }
        loader_ms.push_back(*loader);
        python_ms.push_back(*python);
        ratios.push_back(*loader / *python);
    }
    const double ratio = median(ratios);
    std::printf("first load in a fresh process: median %.1f ms; python sequential over one keep-alive connection, "
                "fresh process: median %.1f ms (%d rounds, alternating)\n",
                median(loader_ms), median(python_ms), kRounds);
    std::printf("option chain loader alone, first load of a symbol in a fresh process (%d expirations): ratio %.3f "
                "(aim <= %.1f): info\n",
                count, ratio, kAim);
    return 0;
}
