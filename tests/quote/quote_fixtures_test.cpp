// The client against every recorded response of the fixture folder, served by the fake quote
// server. Expectations are read from each recorded body, so the tests pass on any folder of
// recorded responses in the same format.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTimeZone>
#include <QUrl>
#include <QUrlQuery>

#include <cmath>
#include <set>

#include "market/ticker_lookup.h"
#include "quote/http_quote_client.h"
#include "support/fake_quote_server.h"
#include "support/scoped_env.h"

namespace {

// One recording in the two forms the tests need: the path, which the fake server loads, and the
// parsed document, from which the expectations are read. `doc` stays null when the file can't be
// opened and is a discarded value when it isn't JSON; `is_object()` is false for both, and `url`
// then stays empty.
struct Recorded {
    std::string file;  // full path
    std::string name;  // file name
    Json doc;
    QUrl url;
};

// The recorded files whose name starts with `prefix`; with a prefix only the answers the service
// gave (status 200, a JSON body or the crumb's text): a recorded refusal has none of the shapes the tests below read.
std::vector<Recorded> recorded_files(const std::string& prefix)
{
    std::vector<Recorded> out;
    const std::string dir = test_support::quote_fixtures_dir();
    // No folder gives an empty list, and a loop over it would pass without checking anything. That
    // is why each test asserts that fixtures are present before it loops.
    if (dir.empty()) {
        return out;
    }
    // Sorting by name keeps the order of the recordings the same from run to run.
    const QStringList names = QDir(QString::fromStdString(dir)).entryList({"*.json"}, QDir::Files, QDir::Name);
    for (const QString& n : names) {
        if (!n.startsWith(QString::fromStdString(prefix))) {
            continue;
        }
        Recorded r;
        r.name = n.toStdString();
        r.file = dir + "/" + r.name;
        QFile f(QString::fromStdString(r.file));
        if (f.open(QIODevice::ReadOnly)) {
            // The last argument turns off parse exceptions, so a broken file becomes a discarded
            // value. With an empty prefix it is still returned, which lets
            // EveryRecordedFileIsCovered report it by name.
            r.doc = Json::parse(f.readAll().toStdString(), nullptr, false);
        }
        if (r.doc.is_object() && r.doc.contains("url") && r.doc["url"].is_string()) {
            r.url = QUrl(QString::fromStdString(r.doc["url"].get<std::string>()));
        }
        // A recording without a status counts as answered. `is_object()` has to come first,
        // because `value()` throws on anything that is not an object.
        const bool answered = r.doc.is_object() && r.doc.value("status", Json(200)) == Json(200) &&
                              ((r.doc.contains("body") && r.doc["body"].is_object()) || r.doc.contains("body_text"));
        // For example, a recording with status 404 is left out for "chart-" but kept for "", where
        // the callers want the whole folder.
        if (!prefix.empty() && !answered) {
            continue;
        }
        out.push_back(std::move(r));
    }
    return out;
}

// Last path segment of the recorded URL, decoded: the symbol.
std::string url_symbol(const Recorded& r)
{
    // Decoding comes first, so "/v10/finance/quoteSummary/%5EGSPC" gives "^GSPC". Without a slash
    // `lastIndexOf` returns -1 and the whole path is taken.
    const QString path = r.url.path(QUrl::FullyDecoded);
    return path.mid(path.lastIndexOf('/') + 1).toStdString();
}

// The server's address is read once, here, so the server has to exist before its client and stay
// alive while the client is asked. The finite timeouts are 2 s to connect and 10 s in total.
std::unique_ptr<quote::HttpQuoteClient> client_for(const test_support::FakeQuoteServer& server)
{
    quote::QuoteClientOptions o;
    o.base_url = server.base_url();
    o.connect_timeout_ms = 2000;
    o.total_timeout_ms = 10000;
    return std::make_unique<quote::HttpQuoteClient>(o);
}

// Tells a field that was not recorded (no value) from one recorded as zero. The key is looked up
// with `contains` first because `operator[]` on a const Json must not be given a missing key.
std::optional<double> num(const Json& obj, const char* key)
{
    if (!obj.is_object() || !obj.contains(key)) {
        return std::nullopt;
    }
    return quote::parse::number(obj[key]);
}

// The day is taken in UTC, not in the machine's zone: 1710460800 is midnight UTC and gives
// "2024-03-15", while a zone west of UTC would give the day before.
std::string utc_date(std::int64_t secs)
{
    return QDateTime::fromSecsSinceEpoch(secs, QTimeZone::utc()).date().toString(Qt::ISODate).toStdString();
}

// Both sides must agree on whether there is a value before the values are compared. NaN gets its
// own branch since it is unequal even to itself. The ASSERT leaves only this helper, so the
// calling test goes on to its next field.
void expect_same(std::optional<double> got, std::optional<double> want, const char* what)
{
    ASSERT_EQ(got.has_value(), want.has_value()) << what;
    if (want) {
        if (std::isnan(*want)) {
            EXPECT_TRUE(std::isnan(*got)) << what;
        } else {
            EXPECT_DOUBLE_EQ(*got, *want) << what;
        }
    }
}

}  // namespace

// Keeps the folder and the tests in step. The other tests pick files by prefix, so a recording of
// a new kind would be passed over silently if it did not fail here. A new prefix belongs in
// `known` together with a test that reads it.
TEST(QuoteFixtures, EveryRecordedFileIsCovered)
{
    ASSERT_TRUE(test_support::recorded_fixtures_present());
    const auto all = recorded_files("");
    for (const auto& r : all) {
        SCOPED_TRACE(r.name);
        // The status is not looked at, so a recorded refusal passes as long as it has its URL and
        // a body.
        EXPECT_TRUE(r.doc.is_object() && r.doc.contains("url") &&
                    (r.doc.contains("body") || r.doc.contains("body_text")))
            << "not a recorded response";
        // The hyphen is part of the prefix: it keeps "quote-" from also matching the
        // "quoteSummary-" files.
        const bool known = r.name.starts_with("chart-") || r.name.starts_with("options-") ||
                           r.name.starts_with("quote-") || r.name.starts_with("quoteSummary-") ||
                           r.name.starts_with("search-") || r.name.starts_with("getCrumb-");
        EXPECT_TRUE(known) << "no test reads this kind of recorded response";
    }
}

// Works out the expected bars from the raw arrays of the body, separately from the client's
// parser, and compares the two bar by bar.
TEST(QuoteFixtures, ChartBodiesGiveTheirBarsAndCloses)
{
    ASSERT_TRUE(test_support::recorded_fixtures_present("chart-"));
    for (const auto& r : recorded_files("chart-")) {
        SCOPED_TRACE(r.name);
        // A new server for each recording holds that file alone, so another recording can't supply
        // the answer.
        test_support::FakeQuoteServer server;
        ASSERT_TRUE(server.add_fixture(r.file));
        auto client = client_for(server);
        // The interval comes from the recorded URL, with "1d" when it names none. The period is
        // fixed at "1mo" whatever range was recorded, since the expectations rest on the body
        // alone.
        const std::string interval = QUrlQuery(r.url).queryItemValue("interval").toStdString();
        auto got =
            client->history(url_symbol(r), quote::HistoryRequest::by_period("1mo", interval.empty() ? "1d" : interval));

        const Json& body = r.doc["body"];
        const Json& chart = body["chart"];
        // A body with an error or without a result must make the call fail; an empty history would
        // hide the refusal. Both keys have to be in the recording, because the const lookup does
        // not add missing ones.
        if (!chart["error"].is_null() || !chart["result"].is_array() || chart["result"].empty()) {
            EXPECT_FALSE(got.ok());
            continue;
        }
        ASSERT_TRUE(got.ok()) << got.error();
        const Json& res = chart["result"][0];
        const Json& meta = res["meta"];
        const std::string granularity = meta.value("dataGranularity", interval);
        // "1d", "5d", "1wk" and "3mo" count as daily. "5m" and "1h" do not: minutes end in "m",
        // not "mo".
        const bool daily = granularity.ends_with("d") || granularity.ends_with("wk") || granularity.ends_with("mo");
        // The exchange's own zone decides which day a stamp belongs to and where midnight lies, so
        // a name Qt doesn't know ends the test here.
        const QTimeZone zone(QByteArray::fromStdString(meta.value("exchangeTimezoneName", std::string("UTC"))));
        ASSERT_TRUE(zone.isValid());

        // Expected bars: one per time stamp; daily bars of one exchange day count once, with the
        // last close of that day.
        struct Want {
            QDateTime time;
            double close;
        };
        std::vector<Want> want;
        const Json stamps = res.value("timestamp", Json::array());
        const Json closes = res["indicators"]["quote"][0].value("close", Json::array());
        for (std::size_t i = 0; i < stamps.size(); ++i) {
            // A close that is null or lies past the end of a shorter array becomes NaN. The bar
            // itself still counts, so the number of bars follows the time stamps.
            const double c = i < closes.size() && closes[i].is_number() ? closes[i].get<double>() : NAN;
            QDateTime t = QDateTime::fromSecsSinceEpoch(stamps[i].get<qint64>(), zone);
            if (daily) {
                // Daily stamps move to midnight of their exchange day. Only the last expected bar
                // is compared, which relies on the stamps being in time order.
                t = QDateTime(t.date(), QTime(0, 0), zone);
                if (!want.empty() && want.back().time.date() == t.date()) {
                    // With closes 510 and 512.25 on one day, the single bar ends up with 512.25.
                    // If the second is null, 510 stays, so a gap does not wipe out a known close.
                    if (!std::isnan(c)) {
                        want.back().close = c;
                    }
                    continue;
                }
            }
            want.push_back({t, c});
        }
        ASSERT_EQ(got->size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(got->bars[i].time, want[i].time);
            // QDateTime's equality compares instants, so a bar in another zone could pass the line
            // above; the zone needs its own check.
            EXPECT_EQ(got->bars[i].time.timeZone(), zone);
            expect_same(got->bars[i].close, want[i].close, "Close");
        }
        EXPECT_EQ(got->currency, meta.value("currency", std::string()));
        // The list of closes keeps a place for bars whose close is missing, so it stays as long as
        // the bars.
        EXPECT_EQ(got->closes().size(), want.size());
    }
}

// Checks the two option calls against one body: first the list of expirations, then the chain of
// the first recorded expiration, row by row.
TEST(QuoteFixtures, OptionBodiesGiveExpirationsAndEveryRow)
{
    ASSERT_TRUE(test_support::recorded_fixtures_present("options-"));
    for (const auto& r : recorded_files("options-")) {
        SCOPED_TRACE(r.name);
        test_support::FakeQuoteServer server;
        ASSERT_TRUE(server.add_fixture(r.file));
        auto client = client_for(server);
        const std::string symbol = url_symbol(r);
        const Json& result = r.doc["body"]["optionChain"]["result"][0];

        // The set sorts the dates and drops duplicates. ISO dates sort as text in calendar order,
        // so the client's list must equal it element by element.
        std::set<std::string> want_dates;
        for (const auto& e : result.value("expirationDates", Json::array())) {
            want_dates.insert(utc_date(e.get<std::int64_t>()));
        }
        auto exps = client->option_expirations(symbol);
        ASSERT_TRUE(exps.ok()) << exps.error();
        EXPECT_EQ(exps->dates, std::vector<std::string>(want_dates.begin(), want_dates.end()));
        for (const auto& d : exps->dates) {
            ASSERT_EQ(d.size(), 10u);
            EXPECT_TRUE(QDate::fromString(QString::fromStdString(d), "yyyy-MM-dd").isValid()) << d;
            // Asserted before `at()`, which throws on a missing key. The epoch value kept for a
            // date must fall on that same UTC day.
            ASSERT_TRUE(exps->epoch_by_date.count(d));
            EXPECT_EQ(utc_date(exps->epoch_by_date.at(d)), d);
        }
        EXPECT_TRUE(std::is_sorted(exps->dates.begin(), exps->dates.end()));

        const Json options = result.value("options", Json::array());
        // A recording without a chain still has to answer its expirations, but asking for the
        // chain must fail with a message. The fixed date is only used when there are no
        // expirations, as an empty set has no first element to read.
        if (options.empty()) {
            auto chain = client->option_chain(symbol, want_dates.empty() ? "2031-01-17" : *want_dates.begin());
            EXPECT_FALSE(chain.ok());
            EXPECT_FALSE(chain.error().empty());
            continue;
        }
        const std::string expiration = utc_date(options[0]["expirationDate"].get<std::int64_t>());
        auto chain = client->option_chain(symbol, expiration);
        ASSERT_TRUE(chain.ok()) << chain.error();
        EXPECT_EQ(chain->expiration, expiration);
        // The request names the expiration by its epoch value.
        const auto reqs = server.requests();
        // `back()` is the chain's own request, because `option_chain` was the last call made
        // before the log was read.
        EXPECT_EQ(reqs.back().param("date"), std::to_string(options[0]["expirationDate"].get<std::int64_t>()));

        // Rows are compared by position, so the client must keep the recorded order. A failed
        // ASSERT leaves only the lambda, so the puts are still checked when the calls fail.
        auto check_rows = [](const std::vector<quote::OptionRow>& got, const Json& rows) {
            ASSERT_EQ(got.size(), rows.size());
            for (std::size_t i = 0; i < rows.size(); ++i) {
                SCOPED_TRACE(rows[i].value("contractSymbol", std::string("?")));
                const Json& w = rows[i];
                EXPECT_EQ(got[i].contract_symbol, w.value("contractSymbol", std::string()));
                // `num` gives no value for a missing field, so the client must leave that field
                // empty too; a bid of 0 in place of an absent one fails.
                expect_same(got[i].strike, num(w, "strike"), "strike");
                expect_same(got[i].last_price, num(w, "lastPrice"), "lastPrice");
                expect_same(got[i].bid, num(w, "bid"), "bid");
                expect_same(got[i].ask, num(w, "ask"), "ask");
                expect_same(got[i].volume, num(w, "volume"), "volume");
                expect_same(got[i].open_interest, num(w, "openInterest"), "openInterest");
                expect_same(got[i].implied_volatility, num(w, "impliedVolatility"), "impliedVolatility");
                // The presence check has to stop the row here, since the next step reads the
                // optional's value.
                ASSERT_EQ(got[i].in_the_money.has_value(), w.contains("inTheMoney"));
                if (w.contains("inTheMoney")) {
                    EXPECT_EQ(*got[i].in_the_money, w["inTheMoney"].get<bool>());
                }
                const Json mapped = got[i].to_json();
                EXPECT_EQ(mapped["contractSymbol"], w.value("contractSymbol", std::string()));
            }
        };
        check_rows(chain->calls, options[0].value("calls", Json::array()));
        check_rows(chain->puts, options[0].value("puts", Json::array()));
    }
}

// A recording may quote several symbols. Each is asked for on its own against the same body, so
// the client has to pick the entry by its symbol and not by its place.
TEST(QuoteFixtures, QuoteBodiesGiveFastQuoteFields)
{
    ASSERT_TRUE(test_support::recorded_fixtures_present("quote-"));
    for (const auto& r : recorded_files("quote-")) {
        SCOPED_TRACE(r.name);
        test_support::FakeQuoteServer server;
        ASSERT_TRUE(server.add_fixture(r.file));
        auto client = client_for(server);
        for (const auto& entry : r.doc["body"]["quoteResponse"]["result"]) {
            const std::string symbol = entry["symbol"].get<std::string>();
            SCOPED_TRACE(symbol);
            auto q = client->fast_quote(symbol);
            ASSERT_TRUE(q.ok()) << q.error();
            EXPECT_EQ(q->symbol, symbol);
            expect_same(q->last_price, num(entry, "regularMarketPrice"), "regularMarketPrice");
            expect_same(q->previous_close, num(entry, "regularMarketPreviousClose"), "regularMarketPreviousClose");
            EXPECT_EQ(q->short_name, entry.value("shortName", std::string()));
            EXPECT_EQ(q->long_name, entry.value("longName", std::string()));
            EXPECT_EQ(q->currency, entry.value("currency", std::string()));
            // Plain values and arrays must be readable under the service's own key, unchanged.
            // Nested objects are not compared.
            for (auto it = entry.begin(); it != entry.end(); ++it) {
                if (!it.value().is_object()) {
                    EXPECT_EQ(q->get(it.key()), it.value()) << it.key();
                }
            }
            if (entry.contains("regularMarketPrice")) {
                EXPECT_EQ(q->get("lastPrice"), q->get("regularMarketPrice"));
            }
        }
        // The server still has a filled body to answer with here, so this fails if the client
        // takes an entry of some other symbol.
        EXPECT_FALSE(client->fast_quote("NO-SUCH-SYMBOL-IN-BODY").ok());
    }
}

// Company information is flat: the fields of each module are expected side by side in one object,
// without the module's name. A key found in two modules must therefore agree in both for the test
// to pass.
TEST(QuoteFixtures, QuoteSummaryBodiesGiveCompanyInfoAndCalendar)
{
    ASSERT_TRUE(test_support::recorded_fixtures_present("quoteSummary-"));
    for (const auto& r : recorded_files("quoteSummary-")) {
        SCOPED_TRACE(r.name);
        test_support::FakeQuoteServer server;
        ASSERT_TRUE(server.add_fixture(r.file));
        auto client = client_for(server);
        const std::string symbol = url_symbol(r);
        const Json& result = r.doc["body"]["quoteSummary"]["result"][0];

        auto info = client->company_info(symbol);
        ASSERT_TRUE(info.ok()) << info.error();
        for (auto module = result.begin(); module != result.end(); ++module) {
            for (auto it = module.value().begin(); it != module.value().end(); ++it) {
                const Json& v = it.value();
                // `maxAge` and empty objects are not looked for, so the client may keep them or
                // drop them.
                if (it.key() == "maxAge" || (v.is_object() && v.empty())) {
                    continue;
                }
                SCOPED_TRACE(it.key());
                ASSERT_TRUE(info->contains(it.key()));
                // A recorded 0.0125 is expected as 1.25, within a small tolerance for the
                // multiplication. This branch must come before the two below, which would expect
                // the unscaled fraction.
                if (it.key().ends_with("MarketChangePercent") && quote::parse::number(v)) {
                    // The summary's fractions are given in percent.
                    EXPECT_NEAR((*info)[it.key()].get<double>(), *quote::parse::number(v) * 100.0, 1e-9);
                } else if (v.is_object() && v.contains("raw")) {
                    // A wrapped number such as {"raw": 5, "fmt": "5"} is expected as plain 5.
                    EXPECT_EQ((*info)[it.key()], v["raw"]);
                } else if (!v.is_structured()) {
                    // Arrays, and objects without "raw", reach none of the three branches; for
                    // them only the presence of the key is checked.
                    EXPECT_EQ((*info)[it.key()], v);
                }
            }
        }

        // Recordings of other modules end here, as they have nothing to compare the calendar with.
        if (!result.contains("calendarEvents")) {
            continue;
        }
        const Json& events = result["calendarEvents"];
        auto cal = client->earnings_calendar(symbol);
        ASSERT_TRUE(cal.ok()) << cal.error();
        auto dates = client->earnings_dates(symbol, 12);
        ASSERT_TRUE(dates.ok()) << dates.error();
        const Json earnings = events.value("earnings", Json::object());
        // The same stamps are collected twice: as dates in recorded order, duplicates included,
        // for the calendar, and as a set of instants for the rows of `earnings_dates`.
        Json want_dates = Json::array();
        std::set<qint64> instants;
        for (const auto& e : earnings.value("earningsDate", Json::array())) {
            want_dates.push_back(utc_date(e.get<std::int64_t>()));
            instants.insert(e.get<qint64>());
        }
        if (earnings.contains("earningsDate")) {
            EXPECT_EQ((*cal)["Earnings Date"], want_dates);
        }
        const std::pair<const char*, const char*> numbers[] = {
            {"earningsHigh", "Earnings High"}, {"earningsLow", "Earnings Low"}, {"earningsAverage", "Earnings Average"},
            {"revenueHigh", "Revenue High"},   {"revenueLow", "Revenue Low"},   {"revenueAverage", "Revenue Average"}};
        // Pairs the service's key with the client's label. Only figures that were recorded are
        // compared, so a calendar with few of them still passes.
        for (const auto& [key, name] : numbers) {
            if (earnings.contains(key)) {
                EXPECT_DOUBLE_EQ((*cal)[name].get<double>(), *quote::parse::number(earnings[key])) << name;
            }
        }
        if (events.contains("exDividendDate")) {
            EXPECT_EQ((*cal)["Ex-Dividend Date"], utc_date(*quote::parse::number(events["exDividendDate"])));
        }
        if (events.contains("dividendDate")) {
            EXPECT_EQ((*cal)["Dividend Date"], utc_date(*quote::parse::number(events["dividendDate"])));
        }
        std::set<qint64> got_instants;
        // The rows are given in New York time whatever the symbol's exchange.
        for (const auto& row : dates->rows) {
            got_instants.insert(row.when.toSecsSinceEpoch());
            EXPECT_EQ(row.when.timeZone().id(), QByteArray("America/New_York"));
        }
        // Checked in one direction only: each recorded instant must have a row, while further rows
        // are allowed.
        for (qint64 t : instants) {
            EXPECT_TRUE(got_instants.count(t)) << t;
        }
        for (std::size_t i = 1; i < dates->rows.size(); ++i) {
            // Strictly later, so two rows with the same instant fail as well as rows in the wrong
            // order.
            EXPECT_GT(dates->rows[i - 1].when, dates->rows[i].when);  // newest first
        }
    }
}

TEST(QuoteFixtures, SearchBodiesGiveHitsWithSymbolNameExchangeAndType)
{
    ASSERT_TRUE(test_support::recorded_fixtures_present("search-"));
    for (const auto& r : recorded_files("search-")) {
        SCOPED_TRACE(r.name);
        test_support::FakeQuoteServer server;
        ASSERT_TRUE(server.add_fixture(r.file));
        ScopedEnv env;
        // The worker is given no address, so the environment leads it to this server. It is set
        // before the worker is built.
        env.set("KESTRAVA_QUOTE_BASE_URL", QByteArray::fromStdString(server.base_url()));
        market::YahooLookupWorker worker(QStringLiteral("apple & co/x"), 6);
        QList<market::TickerLookupResult> hits;
        // Starts as a failure text that only `results_ready` clears, so a run that emits neither
        // signal fails the assertion below instead of passing with no hits.
        QString error = QStringLiteral("no answer");
        QObject::connect(&worker, &market::YahooLookupWorker::results_ready,
                         [&](const QList<market::TickerLookupResult>& got) {
                             hits = got;
                             error.clear();
                         });
        QObject::connect(&worker, &market::YahooLookupWorker::error, [&](const QString& e) { error = e; });
        // Called directly instead of on a thread of its own. The lambdas are connected without a
        // receiver object, so they run at the moment of the signal, and what was emitted during
        // the run is in `hits` and `error` when it returns.
        worker.run();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();

        // Stocks, funds and untyped hits that have a symbol, in the service's order.
        std::vector<Json> want;
        for (const auto& q : r.doc["body"].value("quotes", Json::array())) {
            const std::string type = q.value("quoteType", std::string());
            // A hit typed "INDEX", for example, is dropped, while one with no type at all stays.
            // Order and count must then match exactly.
            if (q.value("symbol", std::string()) != "" && (type.empty() || type == "EQUITY" || type == "ETF")) {
                want.push_back(q);
            }
        }
        ASSERT_EQ(static_cast<std::size_t>(hits.size()), want.size());
        for (std::size_t i = 0; i < want.size(); ++i) {
            const auto& hit = hits[static_cast<qsizetype>(i)];
            const Json& q = want[i];
            // The long name wins and the short one only fills in when it is empty or absent; the
            // exchange below follows the same rule, with its display name first.
            const std::string name = q.value("longname", std::string()) != "" ? q.value("longname", std::string())
                                                                              : q.value("shortname", std::string());
            const std::string exchange = q.value("exchDisp", std::string()) != "" ? q.value("exchDisp", std::string())
                                                                                  : q.value("exchange", std::string());
            EXPECT_EQ(hit.symbol.toStdString(), q["symbol"].get<std::string>());
            EXPECT_EQ(hit.name.toStdString(), name);
            EXPECT_EQ(hit.exchange.toStdString(), exchange);
            EXPECT_EQ(hit.quote_type.toStdString(), q.value("quoteType", std::string()));
        }
        const auto reqs = server.requests();
        ASSERT_FALSE(reqs.empty());
        // The text "apple & co/x" must arrive as one parameter. A bare "&" would end it after
        // "apple ", hence %26; a slash is allowed in a query and stays as it is.
        EXPECT_NE(reqs.back().target.find("q=apple%20%26%20co/x"), std::string::npos) << reqs.back().target;
        // The 6 is the limit given to the worker's constructor.
        EXPECT_EQ(reqs.back().param("quotesCount"), "6");
    }
}

TEST(QuoteFixtures, CrumbBodyIsSentWithCrumbRequests)
{
    ASSERT_TRUE(test_support::recorded_fixtures_present("getCrumb-"));
    for (const auto& r : recorded_files("getCrumb-")) {
        SCOPED_TRACE(r.name);
        test_support::FakeQuoteServer server;
        ASSERT_TRUE(server.add_fixture(r.file));
        const std::string crumb = r.doc["body_text"].get<std::string>();
        // The recording holds only the crumb's text, so the quote that the client fetches with it
        // is put in by hand.
        server.set_route("/v7/finance/quote",
                         test_support::FakeQuoteServer::Response::json(
                             {{"quoteResponse",
                               {{"result", Json::array({{{"symbol", "AAPL"}, {"regularMarketPrice", 1.5}}})},
                                {"error", nullptr}}}}));
        auto client = client_for(server);
        auto q = client->fast_quote("AAPL");
        ASSERT_TRUE(q.ok()) << q.error();
        const auto reqs = server.requests();
        ASSERT_FALSE(reqs.empty());
        // The last request is the one for the quote. It must carry the recorded crumb unchanged
        // and, with it, a cookie.
        EXPECT_EQ(reqs.back().param("crumb"), crumb);
        EXPECT_FALSE(reqs.back().header("cookie").empty());
    }
}

// Here one server holds the whole folder, so answers depend on choosing the right file among many,
// which the tests above with their single recording can't show.
TEST(QuoteFixtures, WholeFolderAnswersEachRequestFromTheMatchingFile)
{
    ASSERT_TRUE(test_support::recorded_fixtures_present());
    test_support::FakeQuoteServer server;
    const auto all = recorded_files("");
    // Recorded refusals count on both sides, since the empty prefix does not filter them out.
    ASSERT_EQ(server.add_fixture_folder(test_support::quote_fixtures_dir()), static_cast<int>(all.size()));
    auto client = client_for(server);

    // Company information of a symbol holds, at once, the keys of every recorded module that the
    // client asks for.
    ASSERT_FALSE(client->company_info("PROBE").ok());
    // The request for "PROBE" fails but still lands in the server's log, and its `modules`
    // parameter tells which modules the client asks for. This keeps the list out of the test; it
    // needs a folder without a recording for that symbol.
    QStringList asked;
    for (const auto& req : server.requests()) {
        if (req.path == "/v10/finance/quoteSummary/PROBE") {
            asked = QString::fromStdString(req.param("modules")).split(',');
        }
    }
    ASSERT_FALSE(asked.isEmpty());
    std::map<std::string, std::vector<std::string>> keys_by_symbol;
    for (const auto& r : recorded_files("quoteSummary-")) {
        const Json& result = r.doc["body"]["quoteSummary"]["result"][0];
        for (auto module = result.begin(); module != result.end(); ++module) {
            // A recording may hold modules the client doesn't request, and their keys can't be
            // expected in its answer.
            if (!asked.contains(QString::fromStdString(module.key()))) {
                continue;
            }
            for (auto it = module.value().begin(); it != module.value().end(); ++it) {
                if (it.key() != "maxAge" && !(it.value().is_object() && it.value().empty())) {
                    // Recordings of one symbol are merged: if one file holds "price" and another
                    // "calendarEvents", a single `company_info` call must return the keys of both.
                    keys_by_symbol[url_symbol(r)].push_back(it.key());
                }
            }
        }
    }
    for (const auto& [symbol, keys] : keys_by_symbol) {
        SCOPED_TRACE(symbol);
        auto info = client->company_info(symbol);
        ASSERT_TRUE(info.ok()) << info.error();
        // Only presence is checked, as the values are compared file by file in
        // QuoteSummaryBodiesGiveCompanyInfoAndCalendar.
        for (const auto& k : keys) {
            EXPECT_TRUE(info->contains(k)) << k;
        }
    }

    // Each recorded chain answers the expiration it was recorded for.
    for (const auto& r : recorded_files("options-")) {
        SCOPED_TRACE(r.name);
        const Json options = r.doc["body"]["optionChain"]["result"][0].value("options", Json::array());
        // Chains recorded without a date in their URL are passed over, since they were not the
        // answer to a request for one expiration.
        if (options.empty() || !QUrlQuery(r.url).hasQueryItem("date")) {
            continue;
        }
        const std::string expiration = utc_date(options[0]["expirationDate"].get<std::int64_t>());
        auto chain = client->option_chain(url_symbol(r), expiration);
        ASSERT_TRUE(chain.ok()) << chain.error();
        // The row counts show whether the right file answered; the rows themselves are compared in
        // OptionBodiesGiveExpirationsAndEveryRow.
        EXPECT_EQ(chain->calls.size(), options[0].value("calls", Json::array()).size());
        EXPECT_EQ(chain->puts.size(), options[0].value("puts", Json::array()).size());
    }

    // Every quoted symbol is found.
    for (const auto& r : recorded_files("quote-")) {
        for (const auto& entry : r.doc["body"]["quoteResponse"]["result"]) {
            EXPECT_TRUE(client->fast_quote(entry["symbol"].get<std::string>()).ok()) << r.name;
        }
    }
}
