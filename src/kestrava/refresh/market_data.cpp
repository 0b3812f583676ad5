/*
 * Looks a ticker up by combining the market snapshot, the earnings, the company name and the
 * latest price into one result, then reshapes that result into the live snapshot the refreshes
 * use. The lookup runs its requests under one deadline and one answer memo on the current thread.
 * A refresh goes through the thread's snapshot memo when one is open, and the strict variant turns
 * a missing price into an exception. Option legs are marked separately, by a quote first and an
 * estimate second.
 */
#include "kestrava/refresh/market_data.h"

#include <cmath>
#include <memory>
#include <optional>

#include "base/values.h"
#include "kestrava/refresh/live_snapshot_memo.h"
#include "market/market_snapshot.h"
#include "net/request_scope.h"
#include "quote/answer_memo.h"
#include "quote/quote_client.h"
#include "trade/option_mark_estimate.h"
#include "trade/trade_market_data.h"

namespace kestrava {

namespace {

// A null gives an empty text, so callers can test missing and blank values with the same
// isEmpty().
QString json_text(const Json& value)
{
    return value.is_null() ? QString() : base::json_to_text(value);
}

Json number_or_null(const std::optional<double>& value)
{
    return value ? Json(*value) : Json(nullptr);
}

}  // namespace

QString normalize_ticker(const QString& symbol)
{
    return symbol.trimmed().toUpper();
}

QString company_name_for_symbol(const QString& symbol)
{
    const QString ticker = normalize_ticker(symbol);
    if (ticker.isEmpty()) {
        return QString();
    }
    const std::shared_ptr<quote::QuoteClient> client = quote::default_client();
    const std::string sym = ticker.toStdString();
    // The quick quote is tried first; the company information is requested only when this fails or
    // holds a blank name.
    if (const auto fast = client->fast_quote(sym); fast.ok()) {
        const QString name = json_text(fast->get("shortName")).trimmed();
        if (!name.isEmpty()) {
            return name;
        }
    }
    const auto info = client->company_info(sym);
    if (!info.ok() || !info->is_object()) {
        return QString();
    }
    // A shortName that is missing or empty falls through to longName.
    for (const char* key : {"shortName", "longName"}) {
        const auto it = info->find(key);
        if (it != info->end() && !base::is_empty_value(*it)) {
            return json_text(*it).trimmed();
        }
    }
    return QString();
}

SymbolLookupResult lookup_symbol_context(const QString& symbol)
{
    SymbolLookupResult result;
    const QString ticker = normalize_ticker(symbol);
    if (ticker.isEmpty()) {
        result.error_text = QStringLiteral("Enter a ticker symbol.");
        return result;
    }
    result.symbol = ticker;
    // The trade entry calls this on the GUI thread when it saves: every request below shares one
    // deadline, whatever the service does.
    net::RequestScope deadline(net::GUI_CALL_BUDGET);
    // The context, the earnings and the name each ask for the ticker's quote: it is sent once.
    std::optional<quote::AnswerMemoScope> answers;
    // A memo already open on this thread is kept, so its answers are shared with the caller's
    // other requests. A new one lives in the optional until this function returns, which covers
    // every request below.
    if (quote::current_answer_memo() == nullptr) {
        answers.emplace(std::make_shared<quote::AnswerMemo>());
    }

    const Json market = market::load_market_context_snapshot(ticker);
    Json snapshot = market::add_earnings_to_market_snapshot(market.is_object() ? market : Json::object(), ticker);
    if (!snapshot.is_object()) {
        snapshot = Json::object();
    }
    const QString name = company_name_for_symbol(ticker);
    std::optional<double> spot = trade::get_underlying_last(ticker);
    // A NaN would count as a present price; dropping it lets the last close stand in below.
    if (spot && std::isnan(*spot)) {
        spot.reset();
    }
    const auto last_close_it = snapshot.find("last_close");
    const std::optional<double> last_close =
        last_close_it == snapshot.end() ? std::nullopt : base::safe_float(*last_close_it);
    if (!spot) {
        spot = last_close;
    }
    result.company_name = name;
    // The lookup fails only when there is neither a price nor any market data. With a non-empty
    // market snapshot but no price it still succeeds and spot_price stays empty.
    if (!spot && (!market.is_object() || market.empty())) {
        result.error_text = QStringLiteral("Could not load market data for ") + ticker + QLatin1Char('.');
        return result;
    }

    snapshot["symbol"] = ticker.toStdString();
    if (!name.isEmpty()) {
        snapshot["company_name"] = name.toStdString();
    }
    if (spot) {
        snapshot["spot_price"] = *spot;
    }
    if (last_close) {
        snapshot["previous_close"] = *last_close;
    }
    result.spot_price = spot;
    result.previous_close = last_close;
    // The snapshot is moved out last, after every key has been written; spot and last_close are
    // separate values and stay valid.
    result.entry_snapshot = std::move(snapshot);
    return result;
}

namespace {

Json fetch_live_snapshot(const QString& symbol)
{
    const SymbolLookupResult result = lookup_symbol_context(symbol);
    Json live = result.entry_snapshot.is_object() ? result.entry_snapshot : Json::object();
    live["company_name"] = result.company_name.toStdString();
    // Written even without a value, as null, so readers find the key in every live snapshot.
    live["spot_price"] = number_or_null(result.spot_price);
    live["previous_close"] = number_or_null(result.previous_close);
    if (!result.error_text.isEmpty()) {
        live["error_text"] = result.error_text.toStdString();
    }
    return live;
}

}  // namespace

Json refresh_live_snapshot(const QString& symbol)
{
    if (LiveSnapshotMemo* memo = current_live_snapshot_memo()) {
        // The key is normalized, so " abc " and "ABC" share one lookup. Capturing symbol by
        // reference holds because get() runs the fetch on this thread before it returns.
        return memo->get(normalize_ticker(symbol), [&symbol] { return fetch_live_snapshot(symbol); });
    }
    return fetch_live_snapshot(symbol);
}

Json require_live_snapshot(const QString& symbol)
{
    Json live = refresh_live_snapshot(symbol);
    // The price decides, not error_text: a lookup that succeeded without a price also throws, and
    // then gets the fallback message because it left no error text.
    if (live.value("spot_price", Json()).is_null()) {
        QString message = QString::fromStdString(live.value("error_text", std::string())).trimmed();
        if (message.isEmpty()) {
            message = QStringLiteral("No current price for ") + normalize_ticker(symbol) + QLatin1Char('.');
        }
        throw LiveSnapshotUnavailable(message.toStdString());
    }
    return live;
}

Json option_leg_mark_snapshot(const QString& symbol, const Json& leg, const Json& live_snapshot,
                              const Json& entry_snapshot, bool allow_live_lookup)
{
    // Gives null for a missing key and for a leg that is not an object, so the completeness check
    // below covers both.
    const auto field = [&leg](const char* key) { return leg.is_object() && leg.contains(key) ? leg.at(key) : Json(); };
    const QString expiration = json_text(field("expiration")).trimmed();
    const std::optional<double> strike = base::safe_float(field("strike"));
    const QString right = json_text(field("right")).trimmed().toUpper();

    // Starts as unavailable with a null mark; each later step overwrites the three fields
    // together, and when both the quote and the estimate give nothing this state is returned as it
    // is.
    Json snapshot = Json::object();
    snapshot["mark"] = nullptr;
    snapshot["source"] = MARK_SOURCE_UNAVAILABLE;
    snapshot["detail"] = "";
    if (expiration.isEmpty() || !strike || (right != QLatin1String("CALL") && right != QLatin1String("PUT"))) {
        snapshot["detail"] = "Option leg is missing expiration, strike, or type.";
        return snapshot;
    }

    if (const std::optional<double> quoted = trade::get_option_mark(symbol, expiration, Json(*strike), right)) {
        snapshot["mark"] = *quoted;
        snapshot["source"] = MARK_SOURCE_QUOTE;
        snapshot["detail"] = "Live option quote";
        return snapshot;
    }
    trade::MarkEstimateContext context;
    context.live_snapshot = live_snapshot;
    context.entry_snapshot = entry_snapshot;
    context.allow_live_lookup = allow_live_lookup;
    if (const std::optional<double> estimate = trade::estimate_option_leg_mark(symbol, leg, context)) {
        snapshot["mark"] = *estimate;
        snapshot["source"] = MARK_SOURCE_ESTIMATE;
        snapshot["detail"] = "Estimated from underlying move";
    }
    return snapshot;
}

std::optional<double> option_leg_live_mark(const QString& symbol, const Json& leg)
{
    // Both snapshots are null here, so the live lookup is switched on to give the estimate a
    // current price to work from.
    return base::safe_float(option_leg_mark_snapshot(symbol, leg, Json(), Json(), true)["mark"]);
}

}  // namespace kestrava
