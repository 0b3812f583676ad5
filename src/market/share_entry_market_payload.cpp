/*
 * Gathers what one view of a ticker needs: it requests daily and 5-minute bars, builds the
 * snapshot from the daily ones, looks up a company name and picks a spot price. A failed history
 * request ends the fetch with an exception, while a missing name just leaves the field empty. The
 * spot price is set from the daily closes first and then replaced by an intraday close if there is
 * one, so that order matters.
 */
#include "market/share_entry_market_payload.h"

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>

#include "base/values.h"
#include "market/market_snapshot.h"
#include "quote/quote_client.h"

namespace market {

namespace {

// Stricter than a NaN test: infinities are passed over as well, so the spot price is a real number
// or absent.
std::optional<double> last_finite(const std::vector<double>& values)
{
    for (auto it = values.rbegin(); it != values.rend(); ++it) {
        if (std::isfinite(*it)) {
            return *it;
        }
    }
    return std::nullopt;
}

// Copies the last n values in their order, or the whole list when it is no longer than n. Without
// the size test the start iterator would lie before the beginning.
template <typename T>
std::vector<T> tail(const std::vector<T>& values, std::size_t n)
{
    if (values.size() <= n) {
        return values;
    }
    return std::vector<T>(values.end() - static_cast<std::ptrdiff_t>(n), values.end());
}

// Tries the quick quote first and asks for the company information only if that gives no usable
// name, which saves a request in the usual case.
QString company_short_name(quote::QuoteClient& client, const std::string& symbol)
{
    // The client reports failures in its results and never throws; a failed answer is skipped.
    auto fast = client.fast_quote(symbol);
    if (fast.ok()) {
        const Json name = fast->get("shortName");
        if (!base::is_empty_value(name)) {
            const QString text = base::json_to_text(name).trimmed();
            // A name of blanks counts as none here and falls through to the second source.
            if (!text.isEmpty()) {
                return text;
            }
        }
    }
    auto info = client.company_info(symbol);
    if (info.ok() && info->is_object()) {
        for (const char* key : {"shortName", "longName"}) {
            const Json& name = base::json_member(*info, key);
            if (!base::is_empty_value(name)) {
                return base::json_to_text(name).trimmed();
            }
        }
    }
    return QString();
}

}  // namespace

ShareEntryMarketPayload fetch_share_entry_market_payload(const QString& symbol, quote::QuoteClient* client)
{
    ShareEntryMarketPayload payload;
    payload.symbol = symbol.trimmed().toUpper();
    if (payload.symbol.isEmpty()) {
        return payload;
    }
    // Holds the process-wide client until the function returns; `client` is then just a view of
    // it.
    std::shared_ptr<quote::QuoteClient> owned;
    if (client == nullptr) {
        owned = quote::default_client();
        client = owned.get();
    }
    if (client == nullptr) {
        return payload;
    }
    const std::string sym = payload.symbol.toStdString();

    // Both requests are made before either result is checked, so if both fail the daily error is
    // the one thrown.
    auto daily = client->history(sym, quote::HistoryRequest::by_period(MA_HISTORY_PERIOD, "1d"));
    auto intraday = client->history(sym, quote::HistoryRequest::by_period("1d", "5m"));
    if (!daily.ok()) {
        throw std::runtime_error(daily.error());
    }
    if (!intraday.ok()) {
        throw std::runtime_error(intraday.error());
    }

    // Stands when there are no daily bars; otherwise the full snapshot replaces it.
    payload.snapshot = Json::object({{"symbol", sym}});
    std::vector<QDateTime> daily_xs;
    std::vector<double> daily_close;
    if (!daily->empty()) {
        daily_xs = daily->index();
        daily_close = daily->closes();
        MarketSnapshotInput in;
        in.symbol = payload.symbol;
        in.xs = daily_xs;
        in.close = daily_close;
        in.ma20 = simple_moving_average(daily_close, 20);
        in.ma50 = simple_moving_average(daily_close, 50);
        in.ma200 = simple_moving_average(daily_close, 200);
        payload.snapshot = build_market_snapshot(in);
        payload.spot = last_finite(daily_close);
    }

    payload.company_name = company_short_name(*client, sym);

    if (!intraday->empty()) {
        payload.intraday_xs = intraday->index();
        payload.intraday_close = intraday->closes();
        // Overrides the daily price only with a finite close: a daily 50 and intraday closes
        // ending in 51.2, NaN give 51.2.
        if (auto spot = last_finite(payload.intraday_close)) {
            payload.spot = spot;
        }
    }

    // Both lists are cut to the same count from the end, so each date stays with its close.
    payload.daily7_xs = tail(daily_xs, SHARE_ENTRY_DAILY7_BARS);
    payload.daily7_close = tail(daily_close, SHARE_ENTRY_DAILY7_BARS);
    return payload;
}

}  // namespace market
