/*
 * Turns the quote data types into the forms callers read (columns, fields by name, JSON rows) and
 * holds the one client the process shares. The conversions only read their own object. The shared
 * client sits in a function-local slot guarded by a mutex: default_client() fills it when empty
 * and set_default_client() replaces it, both under that lock.
 */
#include "quote/quote_client.h"

#include <functional>
#include <mutex>
#include <type_traits>

#include "base/values.h"
#include "quote/http_quote_client.h"

namespace quote {

using base::json_or_null;

namespace {

std::mutex& client_mutex()
{
    static std::mutex m;
    return m;
}

// Returns the slot itself, so the caller must hold client_mutex() for as long as it uses the
// reference.
std::shared_ptr<QuoteClient>& client_slot()
{
    static std::shared_ptr<QuoteClient> client;
    return client;
}

// The smallest decorator: it compiles as a whole client only while ForwardingQuoteClient passes
// on every call of QuoteClient, so that a call left out fails here, whether or not any decorator
// is made.
class EveryCallPassedOn final : public ForwardingQuoteClient {
protected:
    void pass_on(const std::function<void(QuoteClient&)>& /*call*/) override {}
};
static_assert(!std::is_abstract_v<EveryCallPassedOn>, "ForwardingQuoteClient must pass on every call");
static_assert(!std::is_abstract_v<PartialQuoteClient>, "PartialQuoteClient must answer every call");

}  // namespace

std::vector<QDateTime> PriceHistory::index() const
{
    std::vector<QDateTime> out;
    out.reserve(bars.size());
    for (const auto& b : bars) {
        out.push_back(b.time);
    }
    return out;
}

bool PriceHistory::has_column(std::string_view name)
{
    return name == "Open" || name == "High" || name == "Low" || name == "Close" || name == "Volume";
}

std::vector<double> PriceHistory::column(std::string_view name) const
{
    // The name is resolved once to a member pointer, which the loop then applies to each bar. NaN
    // cells are copied too, so entry i still belongs to index()[i].
    double PriceBar::*member = nullptr;
    if (name == "Open") {
        member = &PriceBar::open;
    } else if (name == "High") {
        member = &PriceBar::high;
    } else if (name == "Low") {
        member = &PriceBar::low;
    } else if (name == "Close") {
        member = &PriceBar::close;
    } else if (name == "Volume") {
        member = &PriceBar::volume;
    } else {
        // Looks the same as the column of a history without bars; has_column() tells the two
        // apart.
        return {};
    }
    std::vector<double> out;
    out.reserve(bars.size());
    for (const auto& b : bars) {
        out.push_back(b.*member);
    }
    return out;
}

Json FastQuote::get(std::string_view key) const
{
    const std::string k(key);
    if (fields.is_object()) {
        auto it = fields.find(k);
        if (it != fields.end()) {
            // A key present in `fields` wins even when its value is null; the typed members are
            // not consulted then.
            return *it;
        }
    }
    if (k == "last_price") {
        return json_or_null(last_price);
    }
    if (k == "previous_close") {
        return json_or_null(previous_close);
    }
    if (k == "open") {
        return json_or_null(open);
    }
    if (k == "day_high") {
        return json_or_null(day_high);
    }
    if (k == "day_low") {
        return json_or_null(day_low);
    }
    if (k == "currency") {
        return currency.empty() ? Json(nullptr) : Json(currency);
    }
    return Json(nullptr);
}

Json OptionRow::to_json() const
{
    Json j = Json::object();
    j["contractSymbol"] = contract_symbol;
    j["strike"] = json_or_null(strike);
    j["lastPrice"] = json_or_null(last_price);
    j["bid"] = json_or_null(bid);
    j["ask"] = json_or_null(ask);
    j["change"] = json_or_null(change);
    j["percentChange"] = json_or_null(percent_change);
    j["volume"] = json_or_null(volume);
    j["openInterest"] = json_or_null(open_interest);
    j["impliedVolatility"] = json_or_null(implied_volatility);
    // Keeps an absent flag (null) distinct from a contract that is out of the money (false).
    j["inTheMoney"] = in_the_money ? Json(*in_the_money) : Json(nullptr);
    // Converted to UTC first, so the text ends in "Z", as in "2024-03-15T14:30:00Z".
    j["lastTradeDate"] =
        last_trade_date ? Json(last_trade_date->toUTC().toString(Qt::ISODate).toStdString()) : Json(nullptr);
    j["contractSize"] = contract_size;
    j["currency"] = currency;
    return j;
}

std::shared_ptr<QuoteClient> default_client()
{
    // Held across the construction below, so that simultaneous first callers share one client.
    std::lock_guard<std::mutex> lock(client_mutex());
    auto& slot = client_slot();
    if (!slot) {
        slot = std::make_shared<HttpQuoteClient>();
    }
    return slot;
}

void set_default_client(std::shared_ptr<QuoteClient> client)
{
    std::lock_guard<std::mutex> lock(client_mutex());
    // Callers that already hold the previous client keep it alive through their own shared_ptr.
    // After nullptr the next default_client() makes a new HttpQuoteClient.
    client_slot() = std::move(client);
}

}  // namespace quote
