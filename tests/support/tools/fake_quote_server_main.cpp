// A fake quote service on loopback for demonstrations and manual checks:
//
//   build/bin/fake_quote_server [--port N] [--expirations-from-today] [fixture-folder]
//   KESTRAVA_QUOTE_BASE_URL=http://127.0.0.1:N build/bin/kestrava
//
// Price histories are synthetic (support/synthetic_market.h): a steady random walk per symbol that
// ends on the recorded quote's day at its price, so a chart's last close is the spot the quote
// shows, and that answers any dates asked for, so an expiration day has a close to settle
// against. Quotes, option chains, company information, calendars and search hits come from the
// recorded responses.
//
// The recorded chains expired long ago, so a program that only looks ahead finds nothing in them.
// --expirations-from-today moves each recorded chain forward by whole weeks (weekdays stay) until
// its first expiration is the first one after today: the expirations list, the contracts' dates
// and the quote's times move together (a market time never past now). An expiration with no
// recording of its own is answered with the nearest one's contracts, dated to the expiration
// asked for.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <QDir>
#include <QFile>
#include <QTimeZone>
#include <QUrl>
#include <QUrlQuery>

#include "support/fake_quote_server.h"
#include "support/synthetic_market.h"

namespace {

using test_support::FakeQuoteServer;

// Recorded /v7/finance/options answers of one symbol: by the `date` of the recorded URL ("" for
// the nearest expiration's answer).
using RecordedChains = std::map<std::string, std::map<std::string, Json>>;

RecordedChains read_recorded_chains(const std::string& folder)
{
    RecordedChains out;
    const QDir dir(QString::fromStdString(folder));
    for (const QString& name : dir.entryList({"*.json"}, QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::ReadOnly)) {
            continue;
        }
        const Json doc = Json::parse(f.readAll().toStdString(), nullptr, false);
        if (!doc.is_object() || !doc.contains("url") || !doc["url"].is_string() || !doc.contains("body") ||
            doc.value("status", 200) != 200) {
            continue;
        }
        const QUrl url(QString::fromStdString(doc["url"].get<std::string>()));
        const std::string path = url.path(QUrl::FullyDecoded).toStdString();
        if (path.rfind("/v7/finance/options/", 0) != 0) {
            continue;
        }
        const std::string date = QUrlQuery(url).queryItemValue("date", QUrl::FullyDecoded).toStdString();
        out[path].emplace(date, doc["body"]);
    }
    return out;
}

void shift_epoch(Json& object, const char* key, std::int64_t seconds)
{
    if (object.is_object() && object.contains(key) && object[key].is_number_integer()) {
        object[key] = object[key].get<std::int64_t>() + seconds;
    }
}

// The quote block's times: the market times and the earnings and dividend dates. A market time
// that the move would put in the future goes back by whole weeks to the last one before now.
void shift_quote_times(Json& quote, std::int64_t seconds)
{
    if (!quote.is_object()) {
        return;
    }
    const std::int64_t now = QDateTime::currentSecsSinceEpoch();
    for (auto& [key, value] : quote.items()) {
        const QString k = QString::fromStdString(key);
        if (!value.is_number_integer()) {
            continue;
        }
        if (k.endsWith("Time")) {
            std::int64_t t = value.get<std::int64_t>() + seconds;
            while (t > now) {
                t -= 7 * 86400;
            }
            value = t;
        } else if (k.contains("Timestamp") || k == "dividendDate") {
            value = value.get<std::int64_t>() + seconds;
        }
    }
}

class ShiftedChains {
public:
    explicit ShiftedChains(RecordedChains recorded) : recorded_(std::move(recorded)) {}

    std::optional<FakeQuoteServer::Response> answer(const FakeQuoteServer::Request& r) const
    {
        const auto chains = recorded_.find(r.path);
        if (chains == recorded_.end()) {
            return std::nullopt;
        }
        const auto nearest = chains->second.find("");
        const Json& listing = nearest != chains->second.end() ? nearest->second : chains->second.begin()->second;
        const std::int64_t shift = shift_of(listing);
        if (shift == 0) {
            return std::nullopt;
        }
        Json body = listing;
        std::int64_t asked = 0;
        if (!r.param("date").empty()) {
            asked = std::atoll(r.param("date").c_str());
            if (auto own = chains->second.find(std::to_string(asked - shift)); own != chains->second.end()) {
                body = own->second;
            }
        }
        Json& result = body["optionChain"]["result"][0];
        for (Json& e : result["expirationDates"]) {
            e = e.get<std::int64_t>() + shift;
        }
        shift_quote_times(result["quote"], shift);
        for (Json& block : result["options"]) {
            const std::int64_t recorded = block.value("expirationDate", std::int64_t{0});
            const std::int64_t moved = asked != 0 ? asked - shift - recorded : 0;  // re-dated to the one asked for
            shift_epoch(block, "expirationDate", shift + moved);
            for (const char* side : {"calls", "puts"}) {
                for (Json& c : block[side]) {
                    shift_epoch(c, "expiration", shift + moved);
                    shift_epoch(c, "lastTradeDate", shift);
                }
            }
        }
        return FakeQuoteServer::Response::json(body);
    }

private:
    // Whole weeks that bring the first recorded expiration to the first one after today; none
    // when the recording already reaches past today or holds no expirations.
    static std::int64_t shift_of(const Json& body)
    {
        const Json* result = nullptr;
        if (body.contains("optionChain") && body["optionChain"].contains("result") &&
            body["optionChain"]["result"].is_array() && !body["optionChain"]["result"].empty()) {
            result = &body["optionChain"]["result"][0];
        }
        if (!result || !result->contains("expirationDates") || !(*result)["expirationDates"].is_array() ||
            (*result)["expirationDates"].empty() || !(*result)["expirationDates"][0].is_number_integer()) {
            return 0;
        }
        const std::int64_t first = (*result)["expirationDates"][0].get<std::int64_t>();
        const QDate first_day = QDateTime::fromSecsSinceEpoch(first, QTimeZone::utc()).date();
        const qint64 behind = first_day.daysTo(QDate::currentDate());
        if (behind < 0) {
            return 0;
        }
        const std::int64_t weeks = behind / 7 + 1;
        return weeks * 7 * 86400;
    }

    RecordedChains recorded_;
};

}  // namespace

int main(int argc, char** argv)
{
    int port = 0;
    bool expirations_from_today = false;
    std::string folder;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--port" && i + 1 < argc) {
            port = std::atoi(argv[++i]);
        } else if (arg == "--expirations-from-today") {
            expirations_from_today = true;
        } else if (arg == "--help" || arg == "-h") {
            std::printf("usage: fake_quote_server [--port N] [--expirations-from-today] [fixture-folder]\n");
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
        const auto market = std::make_shared<test_support::SyntheticMarket>();
        if (!folder.empty()) {
            market->add_recorded_quotes(folder);
        }
        if (expirations_from_today && !folder.empty()) {
            const auto shifted = std::make_shared<ShiftedChains>(read_recorded_chains(folder));
            server.set_handler([shifted, market](const FakeQuoteServer::Request& r) {
                return r.path.rfind("/v7/finance/options/", 0) == 0 ? shifted->answer(r) : market->chart_answer(r);
            });
        } else {
            server.set_handler([market](const FakeQuoteServer::Request& r) { return market->chart_answer(r); });
        }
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
