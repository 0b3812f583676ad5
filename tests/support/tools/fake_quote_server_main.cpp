// A fake quote service on loopback for demonstrations and manual checks:
//
//   build/bin/fake_quote_server [--port N] [fixture-folder]
//   KESTRAVA_QUOTE_BASE_URL=http://127.0.0.1:N build/bin/kestrava
//
// Price histories are synthetic (a steady random walk per symbol, ending today); quotes, option
// chains, company information, calendars and search hits come from the recorded responses.
#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>

#include <QTimeZone>

#include "support/fake_quote_client.h"
#include "support/fake_quote_server.h"

namespace {

using test_support::FakeQuoteServer;

// Two years of weekday closes ending on the last weekday up to today, the same for every run.
quote::PriceHistory daily_walk(const std::string& symbol)
{
    std::mt19937 rng(static_cast<unsigned>(std::hash<std::string>{}(symbol)));
    std::uniform_real_distribution<double> start(40.0, 400.0);
    std::normal_distribution<double> step(0.0004, 0.014);
    std::vector<double> closes;
    double price = start(rng);
    for (int i = 0; i < 520; ++i) {
        price *= 1.0 + step(rng);
        closes.push_back(std::round(price * 100.0) / 100.0);
    }
    QDate last = QDate::currentDate();
    while (last.dayOfWeek() > 5) {
        last = last.addDays(-1);
    }
    return test_support::make_daily_history(symbol, last, closes);
}

quote::PriceHistory intraday_walk(const std::string& symbol, int minutes)
{
    const quote::PriceHistory daily = daily_walk(symbol);
    const quote::PriceBar& last = daily.bars.back();
    std::mt19937 rng(static_cast<unsigned>(std::hash<std::string>{}(symbol + "/intraday")));
    std::normal_distribution<double> step(0.0, 0.0015);
    std::vector<double> closes;
    double price = last.open;
    for (int t = 0; t < 390; t += minutes) {
        price *= 1.0 + step(rng);
        closes.push_back(std::round(price * 100.0) / 100.0);
    }
    closes.back() = last.close;
    const QDateTime open(last.time.date(), QTime(9, 30), last.time.timeZone());
    return test_support::make_intraday_history(symbol, open, minutes, closes);
}

std::optional<FakeQuoteServer::Response> chart_answer(const FakeQuoteServer::Request& r)
{
    const std::string prefix = "/v8/finance/chart/";
    if (r.path.rfind(prefix, 0) != 0) {
        return std::nullopt;
    }
    const std::string symbol = r.path.substr(prefix.size());
    const std::string interval = r.param("interval").empty() ? "1d" : r.param("interval");
    quote::PriceHistory h;
    if (interval.back() == 'm' || interval.back() == 'h') {
        h = intraday_walk(symbol, interval.back() == 'h' ? 60 : std::max(1, std::atoi(interval.c_str())));
    } else {
        h = daily_walk(symbol);
    }
    qint64 from = 0;
    qint64 to = QDateTime::currentSecsSinceEpoch() + 86400;
    if (!r.param("period1").empty()) {
        from = std::atoll(r.param("period1").c_str());
        to = std::atoll(r.param("period2").c_str());
    } else {
        const std::string range = r.param("range");
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const std::map<std::string, QDateTime> starts = {
            {"1d", now.addDays(-1)},    {"5d", now.addDays(-7)},     {"1mo", now.addMonths(-1)},
            {"3mo", now.addMonths(-3)}, {"6mo", now.addMonths(-6)},  {"1y", now.addYears(-1)},
            {"2y", now.addYears(-2)},   {"ytd", QDateTime(QDate(now.date().year(), 1, 1), QTime(0, 0), QTimeZone::utc())}};
        if (auto it = starts.find(range); it != starts.end()) {
            from = it->second.toSecsSinceEpoch();
        }
        if (range == "1d" && !h.bars.empty()) {
            from = std::min(from, h.bars.back().time.toSecsSinceEpoch());  // the last session
        }
    }
    std::erase_if(h.bars, [&](const quote::PriceBar& b) {
        const qint64 t = b.time.toSecsSinceEpoch();
        return t < from || t >= to;
    });
    return FakeQuoteServer::Response::json(test_support::make_chart_body(h));
}

}  // namespace

int main(int argc, char** argv)
{
    int port = 0;
    std::string folder;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--port" && i + 1 < argc) {
            port = std::atoi(argv[++i]);
        } else if (arg == "--help" || arg == "-h") {
            std::printf("usage: fake_quote_server [--port N] [fixture-folder]\n");
            return 0;
        } else {
            folder = arg;
        }
    }
    if (folder.empty()) {
        folder = test_support::quote_fixtures_dir();
    }

    // Block the stop signals before any thread starts, then wait for one of them.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    try {
        FakeQuoteServer server(port);
        const int added = folder.empty() ? 0 : server.add_fixture_folder(folder);
        server.set_handler(&chart_answer);
        std::printf("Fake quote service with %d recorded responses%s%s\n", added, folder.empty() ? "" : " from ",
                    folder.c_str());
        std::printf("KESTRAVA_QUOTE_BASE_URL=%s\n", server.base_url().c_str());
        std::fflush(stdout);
        int sig = 0;
        sigwait(&stop, &sig);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fake_quote_server: %s\n", e.what());
        return 1;
    }
    return 0;
}
