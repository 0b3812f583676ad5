// Scenarios built from the recorded option chains, loaded through the real chain loader, pruning
// and strategy picker from a fake quote service on loopback.
#include "kestrava/scenarios/dual_path_builder.h"
#include "kestrava/scenarios/dual_path_store.h"

#include "quote/http_quote_client.h"
#include "support/fake_quote_client.h"
#include "support/fake_quote_server.h"
#include "trade/trade_models.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

using namespace kestrava;

using trade::set_utc_clock;

using namespace kestrava::dual_path;
using test_support::FakeQuoteServer;

namespace {

// A recorded answer of the options endpoint that a scenario can be built from: the nearest
// expiration's chain (no `date` in the recorded URL), with a price, listed expirations and both
// sides of contracts.
struct RecordedChainFile {
    std::string file_name;
    std::string symbol;
    // The answer exactly as recorded, which the fake service later sends out again.
    Json body;
    // Stays zero until a price is read, and a record without a positive price is not used.
    double spot = 0.0;
    QDateTime quoted_at;                   // the quote's market time
    std::vector<std::string> expirations;  // listed, "yyyy-MM-dd"
};

// Goes through the fixtures in name order, so the result has the same order on every run. A file
// that cannot be opened, is not JSON or does not fit is passed over in silence, so the caller has
// to check that something was found.
std::vector<RecordedChainFile> recorded_chain_files()
{
    std::vector<RecordedChainFile> out;
    const QDir dir(QString::fromStdString(test_support::quote_fixtures_dir()));
    // An empty path would make QDir stand for the current directory and list whatever JSON files
    // lie there.
    if (test_support::quote_fixtures_dir().empty()) {
        return out;
    }
    for (const QString& name : dir.entryList({"*.json"}, QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::ReadOnly)) {
            continue;
        }
        // With exceptions turned off, text that is not JSON gives a discarded value, which is no
        // object and is therefore skipped by the next check.
        const Json doc = Json::parse(f.readAll().toStdString(), nullptr, false);
        // A recording that does not state a status counts as 200.
        if (!doc.is_object() || !doc.contains("url") || !doc["url"].is_string() || doc.value("status", 200) != 200) {
            continue;
        }
        const QUrl url(QString::fromStdString(doc["url"].get<std::string>()));
        const QString path = url.path(QUrl::FullyDecoded);
        const QString prefix = QStringLiteral("/v7/finance/options/");
        // A date in the query marks the chain of one chosen expiration rather than the nearest
        // one.
        if (!path.startsWith(prefix) || QUrlQuery(url).hasQueryItem("date")) {
            continue;
        }
        // Where the path does not exist this gives an empty object, so the lookups that follow
        // give their own defaults and the file is skipped.
        const Json result = doc.value(Json::json_pointer("/body/optionChain/result/0"), Json::object());
        const Json quote = result.value("quote", Json::object());
        const Json block = result.value(Json::json_pointer("/options/0"), Json::object());
        const Json listed = result.value("expirationDates", Json::array());
        // Looks at type and presence before indexing, because indexing a constant object with a
        // key it lacks is undefined in this JSON library.
        const auto has_items = [](const Json& o, const char* key) {
            return o.is_object() && o.contains(key) && o[key].is_array() && !o[key].empty();
        };
        // The types are checked here because the conversions further down rely on them.
        if (!quote.is_object() || !quote.value("regularMarketPrice", Json()).is_number() ||
            !quote.value("regularMarketTime", Json()).is_number_integer() || !listed.is_array() || listed.empty() ||
            !has_items(block, "calls") || !has_items(block, "puts")) {
            continue;
        }
        RecordedChainFile rec;
        rec.file_name = name.toStdString();
        // The symbol is what follows the prefix: /v7/finance/options/MSFT gives MSFT.
        rec.symbol = path.mid(prefix.size()).toStdString();
        rec.body = doc["body"];
        rec.spot = quote["regularMarketPrice"].get<double>();
        rec.quoted_at = QDateTime::fromSecsSinceEpoch(quote["regularMarketTime"].get<qint64>(), QTimeZone::utc());
        // The stamps are seconds since the epoch. Taking the date in UTC keeps it the same on
        // machines in other time zones.
        for (const Json& e : listed) {
            if (e.is_number_integer()) {
                rec.expirations.push_back(QDateTime::fromSecsSinceEpoch(e.get<qint64>(), QTimeZone::utc())
                                              .date()
                                              .toString(Qt::ISODate)
                                              .toStdString());
            }
        }
        if (rec.spot > 0.0 && !rec.expirations.empty()) {
            out.push_back(std::move(rec));
        }
    }
    return out;
}

// The builds run on the day after the quote was taken, as a user who looked the next morning.
QDateTime build_time(const RecordedChainFile& rec)
{
    // Adds a calendar day, weekends included: a quote taken on a Friday is looked at on Saturday,
    // and the coming Friday is then six days away.
    return QDateTime(rec.quoted_at.date().addDays(1), QTime(15, 0), QTimeZone::utc());
}

// Serves one recorded chain under whichever listed expiration is asked for.
class RecordedChain {
public:
    // The handler captures this object's address, so the object has to stay where it is for as
    // long as the server can call it.
    explicit RecordedChain(const RecordedChainFile& rec) : body_(rec.body), spot_(rec.spot)
    {
        server_.set_require_crumb(false);
        const std::string path = "/v7/finance/options/" + rec.symbol;
        server_.set_handler(
            [this, path](const FakeQuoteServer::Request& req) -> std::optional<FakeQuoteServer::Response> {
                // A request for another symbol or endpoint gets no answer from this handler.
                if (req.path != path) {
                    return std::nullopt;
                }
                // Works on a copy, so the date put in for one request does not leak into the next.
                Json answer = body_;
                const std::string date = req.param("date");
                // Only requests with a date hang. The first one, which lists the expirations, is
                // still answered, so the load gets as far as asking for chains.
                if (!date.empty() && hang_chains_) {
                    return FakeQuoteServer::Response::hang();
                }
                if (!date.empty()) {
                    // Just the block's expirationDate is changed to the date asked for; the
                    // strikes and prices remain those of the recorded chain.
                    answer["optionChain"]["result"][0]["options"][0]["expirationDate"] = std::stoll(date);
                }
                return FakeQuoteServer::Response::json(answer);
            });
    }

    double spot() const { return spot_; }
    void hang_chains() { hang_chains_ = true; }
    // Makes a new client on each call. Its total time-out of 5 seconds sets the time limit in the
    // deadline test, so the two have to be changed together.
    std::shared_ptr<quote::HttpQuoteClient> client()
    {
        quote::QuoteClientOptions options;
        options.base_url = server_.base_url();
        options.connect_timeout_ms = 2000;
        options.total_timeout_ms = 5000;
        return std::make_shared<quote::HttpQuoteClient>(options);
    }

private:
    FakeQuoteServer server_;
    Json body_;
    double spot_ = 0.0;
    // Atomic, so the test can set it while the handler reads it on another thread.
    std::atomic<bool> hang_chains_{false};
};

// Live services with the chain from the quote service and the lookups and marks from the test.
ScenarioBuildServices services_with_fake_market(double spot)
{
    // Starts from the real services and replaces the market calls one by one, which leaves the
    // chain loading and the choice of strategy as they are in use.
    ScenarioBuildServices services = live_build_services();
    services.market.lookup_symbol_context = [](const QString&) -> SymbolLookupResult {
        // The requests below carry their symbol context, so a lookup would be a mistake; throwing
        // makes it fail the build instead of passing unnoticed.
        throw std::logic_error("the context is handed in");
    };
    services.market.refresh_live_snapshot = [spot](const QString&) {
        return Json{{"spot_price", spot}, {"previous_close", spot}};
    };
    // Marks each leg at its own entry price, so the mark adds no gain or loss to a lane that was
    // just opened.
    services.market.option_leg_mark_snapshot = [](const QString&, const Json& leg, const Json&, const Json&, bool) {
        return Json{{"mark", leg["entry_price"]}, {"source", "quote"}, {"detail", "Live option quote"}};
    };
    // Neither a past close nor a last price is known, so a build has to manage without them.
    services.market.underlying_close_on_date = [](const QString&, const QDate&) { return std::optional<double>(); };
    services.market.underlying_last = [](const QString&) { return std::optional<double>(); };
    return services;
}

}  // namespace

// The recorded chains that fit; the test fails, naming what was looked for, when there is none.
#define RECORDED_CHAINS(chains)                                                                                        \
    ASSERT_TRUE(test_support::recorded_fixtures_present("options-"));                                                  \
    const std::vector<RecordedChainFile> chains = recorded_chain_files();                                              \
    ASSERT_FALSE(chains.empty()) << "no recorded options answer (a nearest-expiration chain with a price, "            \
                                    "expirations, calls and puts) in "                                                 \
                                 << test_support::quote_fixtures_dir()

TEST(DualPathRecordedChain, BuildsBothLanesWithinTheBudgetAndStoresThem)
{
    // A macro rather than a function, because a failed ASSERT returns only from the function it
    // stands in; here that ends the test itself. It also declares the vector named in its
    // argument.
    RECORDED_CHAINS(chains);
    for (const RecordedChainFile& rec : chains) {
        SCOPED_TRACE(rec.file_name);
        // The time is copied into the clock, so it stays fixed for all builds of this recording.
        set_utc_clock([at = build_time(rec)] { return at; });
        RecordedChain recorded(rec);
        // Declared after the fake service, so it is destroyed first and the default client is put
        // away before the service stops.
        test_support::ScopedDefaultQuoteClient scope(recorded.client());
        const QString symbol = QString::fromStdString(rec.symbol);

        SymbolLookupResult context;
        context.symbol = symbol;
        context.company_name = "Recorded";
        context.spot_price = rec.spot;
        context.entry_snapshot = {{"spot_price", rec.spot}};

        QTemporaryDir dir;
        // Each recording gets a store in a fresh directory, which is what lets the count at the
        // end be exact.
        DualPathStore store(dir.filePath("dual_path_trax.json"));
        const double budget = 5000.0;
        const QDate today = build_time(rec).date();
        for (const char* profile : {"aggressive", "balanced", "conservative"}) {
            ScenarioBuildRequest request;
            request.symbol = symbol;
            request.budget = budget;
            request.direction = "up";
            request.move_value = 3.0;
            request.move_unit = "pct";
            request.timeframe_mode = "end_of_week";
            request.conviction_profile = profile;
            request.symbol_context = context;
            DualPathScenarioRecord scenario;
            // A build that throws is reported with its symbol and profile, and the loop goes on,
            // so one run shows every profile that fails.
            try {
                scenario = build_dual_path_scenario(request, services_with_fake_market(rec.spot));
            } catch (const std::exception& e) {
                ADD_FAILURE() << rec.symbol << " " << profile << ": " << e.what();
                continue;
            }
            // The end of the week: the coming Friday.
            const QDate target = QDate::fromString(scenario.target_date, Qt::ISODate);
            EXPECT_EQ(target.dayOfWeek(), 5) << scenario.target_date.toStdString();
            EXPECT_GE(today.daysTo(target), 0);
            EXPECT_LE(today.daysTo(target), 7);
            // The whole budget is spent and shares may be fractional: at a price of 300, a budget
            // of 5000 gives 16.67 shares.
            EXPECT_NEAR(*scenario.stock_lane.share_quantity * rec.spot, budget, 1e-6);
            ASSERT_FALSE(scenario.option_lane.legs.empty()) << rec.symbol << " " << profile;
            EXPECT_GE(scenario.option_lane.contracts, 1);
            // The budget alone does not set the size: a cheap strategy still stops at 12
            // contracts.
            EXPECT_LE(scenario.option_lane.contracts, 12);
            ASSERT_TRUE(scenario.option_lane.max_risk.has_value());
            EXPECT_GT(*scenario.option_lane.max_risk, 0.0);
            // This is the risk of the whole lane, not of one contract, so contracts times the risk
            // of each must fit the budget.
            EXPECT_LE(*scenario.option_lane.max_risk, budget) << rec.symbol << " " << profile;
            EXPECT_FALSE(scenario.option_lane.reasons.isEmpty());
            for (const trade::OptionLegRecord& leg : scenario.option_lane.legs) {
                // A listed expiration no earlier than the target and within a week after it.
                const std::string exp = leg.expiration.toStdString();
                // Guards against an expiration that was worked out from the calendar but is not
                // listed for the symbol.
                EXPECT_NE(std::find(rec.expirations.begin(), rec.expirations.end(), exp), rec.expirations.end()) << exp;
                const qint64 after = target.daysTo(QDate::fromString(leg.expiration, Qt::ISODate));
                EXPECT_GE(after, 0) << exp;
                EXPECT_LE(after, 7) << exp;
            }
            store.upsert_scenario(scenario);
            // Reads the scenario back through the store, so the two lanes are compared after a
            // save, not with the object just built.
            const auto back = store.get_scenario(scenario.scenario_id);
            ASSERT_TRUE(back.has_value());
            EXPECT_EQ(back->option_lane, scenario.option_lane);
            EXPECT_EQ(back->stock_lane, scenario.stock_lane);
        }
        // One entry for each profile: the three builds have different identifiers, so none
        // replaced another.
        EXPECT_EQ(store.load_scenarios().size(), 3u);
    }
    // Takes the fixed time away again, as the clock is shared by the whole process and would carry
    // over into later tests.
    set_utc_clock({});
}

TEST(DualPathRecordedChainDeadline, AChainThatNeverAnswersEndsSoonAfterTheBuildsDeadline)
{
    RECORDED_CHAINS(chains);
    // One recording is enough, since the time spent waiting does not depend on what the chain
    // holds. The first by name is the same on every run.
    const RecordedChainFile& rec = chains.front();
    set_utc_clock([at = build_time(rec)] { return at; });
    RecordedChain recorded(rec);
    // Set before the build starts, so the very first request for a dated chain already hangs.
    recorded.hang_chains();
    test_support::ScopedDefaultQuoteClient scope(recorded.client());

    ScenarioBuildRequest request;
    request.symbol = QString::fromStdString(rec.symbol);
    request.budget = 5000.0;
    request.direction = "up";
    request.move_value = 3.0;
    request.move_unit = "pct";
    request.timeframe_mode = "end_of_week";
    SymbolLookupResult context;
    // The spot price is the only part of the context that is filled in.
    context.spot_price = rec.spot;
    request.symbol_context = context;

    QElapsedTimer timer;
    // Started after the set-up, so just the build is timed.
    timer.start();
    // The deadline of 400 ms passes while the first dated request hangs. That request may run to
    // its 5 second time-out, and 7.5 seconds leaves room for it but not for a second one, which
    // would bring the total to 10.
    EXPECT_THROW(build_dual_path_scenario(request, services_with_fake_market(rec.spot),
                                          BuildControl(nullptr, std::chrono::milliseconds(400))),
                 ScenarioBuildStopped);
    // The load stops at the first request after the deadline: one request's time-out (5 s here)
    // at most, not one per expiration.
    EXPECT_LT(timer.elapsed(), 7500);
    set_utc_clock({});
}
