/*
 * Keeps recorded answers by path and date, and for a request copies one, puts the symbol's
 * recorded quote into it and, if asked to, moves its dates. add_recorded() fills chains_ and
 * quotes_, where the first entry for a key stays; answer() only reads them. The shift is worked
 * out per request from the current date, on a copy, so the stored recordings keep their own dates.
 * One listing sets the shift for all dates of a path, which lets a moved date be turned back into
 * its recorded key.
 */
#include "support/recorded_chains.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTimeZone>
#include <QUrl>
#include <QUrlQuery>

#include <cstdint>
#include <cstdlib>

#include "option_chain/market_calendar.h"

namespace test_support {

namespace {

constexpr std::int64_t kWeek = 7 * 86400;

// Applied both when a quote is stored and when it is looked up, so case and outer spaces do not
// matter.
std::string upper(const std::string& text)
{
    return QString::fromStdString(text).trimmed().toUpper().toStdString();
}

// A missing key or a value that is no integer, such as null, is left as it is.
void shift_epoch(Json& object, const char* key, std::int64_t seconds)
{
    if (object.is_object() && object.contains(key) && object[key].is_number_integer()) {
        object[key] = object[key].get<std::int64_t>() + seconds;
    }
}

bool exchange_open_on(std::int64_t epoch)
{
    // The day is the one in New York: 01:00 UTC on a Saturday is still Friday evening there.
    const QDate day = QDateTime::fromSecsSinceEpoch(epoch, QTimeZone("America/New_York")).date();
    return option_chain::is_market_business_day(day);
}

// The quote block's times: the market times and the earnings and dividend dates. A market time
// that the move would put in the future, or on a day the exchange is closed, goes back by whole
// weeks to the last one before now on an open day.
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
            // Whole weeks keep the weekday, and nearly always the time of day in New York, apart
            // from a clock change in between.
            while (t > now) {
                t -= kWeek;
            }
            // A year of weeks back at most: a time recorded on a weekend stays on one.
            for (int weeks = 0; !exchange_open_on(t) && weeks < 53; ++weeks) {
                t -= kWeek;
            }
            value = t;
        } else if (k.contains("Timestamp") || k == "dividendDate") {
            // These dates may lie ahead of now, so they move by the plain shift.
            value = value.get<std::int64_t>() + seconds;
        }
    }
}

// The pointer leads into `body` and is good only while that lives. add_recorded() admits no chain
// that fails this check, which is why answer() can index the first result directly.
const Json* first_result(const Json& body)
{
    if (!body.is_object() || !body.contains("optionChain") || !body["optionChain"].is_object() ||
        !body["optionChain"].contains("result") || !body["optionChain"]["result"].is_array() ||
        body["optionChain"]["result"].empty() || !body["optionChain"]["result"][0].is_object()) {
        return nullptr;
    }
    return &body["optionChain"]["result"][0];
}

// Whole weeks that bring the first recorded expiration to the first one after today; none when
// the recording already reaches past today or holds no expirations.
std::int64_t shift_to_today(const Json& body)
{
    const Json* result = first_result(body);
    if (!result || !result->contains("expirationDates") || !(*result)["expirationDates"].is_array() ||
        (*result)["expirationDates"].empty() || !(*result)["expirationDates"][0].is_number_integer()) {
        return 0;
    }
    const std::int64_t first = (*result)["expirationDates"][0].get<std::int64_t>();
    // Read in UTC because expirations are keyed at midnight UTC; a zone west of it would give the
    // day before.
    const QDate first_day = QDateTime::fromSecsSinceEpoch(first, QTimeZone::utc()).date();
    const qint64 behind = first_day.daysTo(QDate::currentDate());
    if (behind < 0) {
        return 0;
    }
    // Lands 1 to 7 days after today: 10 days behind gives 2 weeks, so 4 days ahead, and an
    // expiration today gives 1 week.
    return (behind / 7 + 1) * kWeek;
}

}  // namespace

int RecordedChains::add_folder(const std::string& folder)
{
    // Counts stored chains, not files, since a quote answer or a second recording of the same path
    // and date adds none.
    const auto chain_count = [this] {
        int n = 0;
        for (const auto& [path, by_date] : chains_) {
            n += static_cast<int>(by_date.size());
        }
        return n;
    };
    const int before = chain_count();
    const QDir dir(QString::fromStdString(folder));
    for (const QString& name : dir.entryList({"*.json"}, QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::ReadOnly)) {
            // Parsing without exceptions turns a broken file into a discarded value, which
            // add_recorded() refuses as no object.
            add_recorded(Json::parse(f.readAll().toStdString(), nullptr, false));
        }
    }
    return chain_count() - before;
}

bool RecordedChains::add_recorded(const Json& doc)
{
    // A document without a status counts as 200.
    if (!doc.is_object() || !doc.contains("url") || !doc["url"].is_string() || !doc.contains("body") ||
        doc.value("status", 200) != 200) {
        return false;
    }
    const QUrl url(QString::fromStdString(doc["url"].get<std::string>()));
    const std::string path = url.path(QUrl::FullyDecoded).toStdString();
    const Json& body = doc["body"];
    if (path.rfind("/v7/finance/options/", 0) == 0) {
        if (first_result(body) == nullptr) {
            return false;
        }
        const std::string date = QUrlQuery(url).queryItemValue("date", QUrl::FullyDecoded).toStdString();
        // emplace keeps an earlier recording of the same path and date; the result is true all the
        // same.
        chains_[path].emplace(date, body);
        return true;
    }
    if (path != "/v7/finance/quote" || !body.is_object() || !body.contains("quoteResponse") ||
        !body["quoteResponse"].is_object() || !body["quoteResponse"].contains("result") ||
        !body["quoteResponse"]["result"].is_array()) {
        return false;
    }
    for (const Json& q : body["quoteResponse"]["result"]) {
        if (q.is_object() && q.contains("symbol") && q["symbol"].is_string()) {
            quotes_.emplace(upper(q["symbol"].get<std::string>()), q);
        }
    }
    return true;
}

std::optional<FakeQuoteServer::Response> RecordedChains::answer(const FakeQuoteServer::Request& r) const
{
    const auto chains = chains_.find(r.path);
    if (chains == chains_.end() || chains->second.empty()) {
        return std::nullopt;
    }
    const auto nearest = chains->second.find("");
    // Without an undated recording, the first date in text order stands in for it.
    const Json& listing = nearest != chains->second.end() ? nearest->second : chains->second.begin()->second;
    const std::int64_t shift = from_today_ ? shift_to_today(listing) : 0;
    const std::int64_t asked = r.param("date").empty() ? 0 : std::atoll(r.param("date").c_str());
    Json body = listing;
    if (asked != 0) {
        // Turns the date asked for back into the recorded one: with a shift of one week (604800),
        // 1741305600 looks up "1740700800". If that is not there, the listing's chain stays in
        // `body`.
        if (auto own = chains->second.find(std::to_string(asked - shift)); own != chains->second.end()) {
            body = own->second;
        }
    }
    Json& result = body["optionChain"]["result"][0];
    if (const auto quote = quotes_.find(upper(r.symbol())); quote != quotes_.end()) {
        // Put in before the dates move, so that this quote's times are shifted with the chain.
        result["quote"] = quote->second;
    }
    if (shift == 0) {
        return FakeQuoteServer::Response::json(body);
    }
    if (result.contains("expirationDates") && result["expirationDates"].is_array()) {
        for (Json& e : result["expirationDates"]) {
            if (e.is_number_integer()) {
                e = e.get<std::int64_t>() + shift;
            }
        }
    }
    if (result.contains("quote")) {
        shift_quote_times(result["quote"], shift);
    }
    if (result.contains("options") && result["options"].is_array()) {
        for (Json& block : result["options"]) {
            const std::int64_t recorded = block.value("expirationDate", std::int64_t{0});
            // Zero when the expiration has its own recording. If the chain was recorded for 28
            // February, the shift is one week and 14 March is asked for, this adds the second
            // week.
            const std::int64_t moved = asked != 0 ? asked - shift - recorded : 0;  // re-dated to the one asked for
            shift_epoch(block, "expirationDate", shift + moved);
            for (const char* side : {"calls", "puts"}) {
                if (!block.contains(side) || !block[side].is_array()) {
                    continue;
                }
                for (Json& c : block[side]) {
                    shift_epoch(c, "expiration", shift + moved);
                    // Trades move with the recording only; the extra re-dating concerns the
                    // expiration.
                    shift_epoch(c, "lastTradeDate", shift);
                }
            }
        }
    }
    return FakeQuoteServer::Response::json(body);
}

}  // namespace test_support
