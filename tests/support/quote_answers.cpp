/*
 * Builds JSON answers and the URLs that go with them from plain values, keeping no state between
 * calls. Contracts are made one at a time by option_contract; options_answer then gathers them
 * into a single chain and derives the strikes list and the in-the-money flags from them.
 * Expirations pass through utc_epoch in both places, so a contract's date equals its entry in the
 * expirations list.
 */
#include "support/quote_answers.h"

#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace test_support {

namespace {

const char* const kOrigin = "https://query2.finance.yahoo.com";

}  // namespace

long long utc_epoch(QDate day)
{
    // The local zone would make the number depend on the machine; in UTC, 2 January 1970 is 86400
    // everywhere.
    return day.startOfDay(QTimeZone::utc()).toSecsSinceEpoch();
}

Json option_contract(const std::string& symbol, QDate expiration, char right, double strike, double last_price,
                     double bid, double ask, double implied_volatility)
{
    char code[32];
    // A call at 110 gives "C00110000". Rounded, not cut off, because a product such as 1.005 *
    // 1000 can land just under 1005.
    std::snprintf(code, sizeof(code), "%c%08lld", right, std::llround(strike * 1000.0));
    const std::string contract = symbol + expiration.toString("yyMMdd").toStdString() + code;
    // The last trade is put at 15:00 UTC, seven days before the expiration. inTheMoney is left to
    // options_answer, which knows the spot.
    return {{"contractSymbol", contract},
            {"strike", strike},
            {"currency", "USD"},
            {"lastPrice", last_price},
            {"change", 0},
            {"percentChange", 0},
            {"volume", 1},
            {"openInterest", 0},
            {"bid", bid},
            {"ask", ask},
            {"contractSize", "REGULAR"},
            {"expiration", utc_epoch(expiration)},
            {"lastTradeDate", utc_epoch(expiration.addDays(-7)) + 15 * 3600},
            {"impliedVolatility", implied_volatility}};
}

Json options_answer(const std::string& symbol, double spot, const std::vector<QDate>& expirations,
                    const std::vector<Json>& calls, const std::vector<Json>& puts)
{
    Json dates = Json::array();
    for (const QDate& d : expirations) {
        dates.push_back(utc_epoch(d));
    }
    Json strikes = Json::array();
    for (const auto* side : {&calls, &puts}) {
        for (const Json& c : *side) {
            // A call and a put at the same strike give one entry. Each contract needs a "strike",
            // which is read here unchecked.
            if (std::find(strikes.begin(), strikes.end(), c["strike"]) == strikes.end()) {
                strikes.push_back(c["strike"]);
            }
        }
    }
    std::sort(strikes.begin(), strikes.end());
    Json quote = {{"quoteType", "EQUITY"},
                  {"symbol", symbol},
                  {"currency", "USD"},
                  {"regularMarketPrice", spot},
                  {"exchangeTimezoneName", "America/New_York"}};
    auto side = [spot](const std::vector<Json>& contracts, bool call) {
        Json out = Json::array();
        for (Json c : contracts) {
            const double strike = c["strike"].get<double>();
            // Both comparisons are strict, so a strike equal to the spot is in the money on
            // neither side. With a spot of 244.6, a call at 110 is and a put at 110 is not.
            c["inTheMoney"] = call ? strike < spot : strike > spot;
            out.push_back(std::move(c));
        }
        return out;
    };
    // Without expirations the chain's date is null, as there is no first entry to take.
    Json chain = {{"expirationDate", dates.empty() ? Json(nullptr) : dates[0]},
                  {"hasMiniOptions", false},
                  {"calls", side(calls, true)},
                  {"puts", side(puts, false)}};
    Json result = {{"underlyingSymbol", symbol}, {"expirationDates", dates}, {"strikes", strikes},
                   {"hasMiniOptions", false},    {"quote", quote},           {"options", Json::array({chain})}};
    return {{"optionChain", {{"result", Json::array({result})}, {"error", nullptr}}}};
}

Json quote_answer(const std::string& symbol, const Json& fields)
{
    Json result = {{"symbol", symbol}, {"quoteType", "EQUITY"}, {"currency", "USD"}};
    // Fields given by the caller replace the defaults of the same name, the symbol included.
    result.update(fields);
    return {{"quoteResponse", {{"result", Json::array({result})}, {"error", nullptr}}}};
}

std::string options_url(const std::string& symbol, long long date)
{
    std::string url = std::string(kOrigin) + "/v7/finance/options/" + symbol + "?formatted=false";
    if (date != 0) {
        url += "&date=" + std::to_string(date);
    }
    return url;
}

std::string quote_url(const std::string& symbols)
{
    return std::string(kOrigin) + "/v7/finance/quote?symbols=" + symbols;
}

}  // namespace test_support
