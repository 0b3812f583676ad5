#include "market/ticker_lookup.h"

#include <algorithm>
#include <stdexcept>

#include "net/web_ssl.h"
#include "net/http_client.h"
#include "net/json_answer.h"

// The host of the public search endpoint; a build may set another one.
#ifndef KESTRAVA_QUOTE_SEARCH_HOST
#define KESTRAVA_QUOTE_SEARCH_HOST "query2.finance.yahoo.com"
#endif

namespace market {

namespace {

const QString LOOKUP_FAILED = QStringLiteral("Lookup failed.");

// A hit's field as text. Absent, null, false, zero and empty containers read as empty; any other
// value that is not text means the answer is not what we understand.
QString field_text(const Json& hit, const char* key)
{
    const auto it = hit.find(key);
    if (it == hit.end() || it->is_null()) {
        return QString();
    }
    const Json& value = *it;
    if (value.is_string()) {
        return QString::fromStdString(value.get<std::string>());
    }
    const bool empty = (value.is_boolean() && !value.get<bool>()) ||
                       (value.is_number() && value.get<double>() == 0.0) ||
                       ((value.is_array() || value.is_object()) && value.empty());
    if (empty) {
        return QString();
    }
    throw std::runtime_error(std::string("Unexpected search result: '") + key + "' is not text.");
}

// Sends the GET; redirects stay on the search host (the shared policy of our requests). Throws
// with a description of the failure.
std::string fetch_search_body(const QString& url, const std::atomic<bool>* cancel)
{
    net::HttpRequest request;
    request.url = url.toStdString();
    request.headers = {{"User-Agent", "Mozilla/5.0"}, {"Accept", "application/json,text/plain,*/*"}};
    request.connect_timeout_ms = YahooLookupWorker::TIMEOUT_MS;
    request.stall_timeout_ms = YahooLookupWorker::TIMEOUT_MS;
    // A server that trickles a few bytes now and then never trips the stall limit.
    request.total_timeout_ms = YahooLookupWorker::TOTAL_TIMEOUT_MS;
    request.max_redirects = YahooLookupWorker::MAX_REDIRECTS;
    request.cancel = cancel;
    // The program's shared TLS set-up, asked for on every request.
    if (const auto tls = net::build_web_ssl_context()) {
        request.ca_bundle = tls->ca_bundle_path.toStdString();
    }
    net::HttpResponse response = net::http_get(request);
    if (!response.ok()) {
        throw std::runtime_error(response.failure_text());
    }
    return std::move(response.body);
}

}  // namespace

std::string ticker_search_origin()
{
    return net::quote_service_origin("https://" KESTRAVA_QUOTE_SEARCH_HOST);
}

QString yahoo_search_url(const QString& query, int count)
{
    const std::string encoded = net::percent_encode(query.toStdString(), "/");
    return QString::fromStdString(ticker_search_origin()) + QStringLiteral("/v1/finance/search?q=") +
           QString::fromStdString(encoded) + QStringLiteral("&quotesCount=") + QString::number(count) +
           QStringLiteral("&newsCount=0&listsCount=0&enableFuzzyQuery=true");
}

QList<TickerLookupResult> parse_ticker_search_response(const std::string& body)
{
    // Invalid UTF-8 is replaced by U+FFFD, as the answer is still worth reading.
    const std::string text = QString::fromUtf8(body.data(), static_cast<qsizetype>(body.size())).toStdString();
    std::string why;
    const std::optional<Json> parsed = net::parse_json_answer(text, &why);
    if (!parsed) {
        throw std::runtime_error("Search answer is " + why + ".");
    }
    const Json& root = *parsed;
    if (!root.is_object()) {
        throw std::runtime_error("Search answer is not a JSON object.");
    }
    QList<TickerLookupResult> results;
    const auto quotes = root.find("quotes");
    if (quotes == root.end()) {
        return results;
    }
    if (!quotes->is_array()) {
        throw std::runtime_error("Search answer 'quotes' is not a list.");
    }
    for (const Json& hit : *quotes) {
        if (!hit.is_object()) {
            throw std::runtime_error("Search result is not an object.");
        }
        const QString symbol = field_text(hit, "symbol").trimmed().toUpper();
        if (symbol.isEmpty()) {
            continue;
        }
        QString name;
        for (const char* key : {"longname", "shortname", "name"}) {
            name = field_text(hit, key).trimmed();
            if (!name.isEmpty()) {
                break;
            }
        }
        // The display label wins when it is set at all, even if only blanks.
        QString exchange = field_text(hit, "exchDisp");
        if (exchange.isEmpty()) {
            exchange = field_text(hit, "exchange");
        }
        exchange = exchange.trimmed();
        const QString quote_type = field_text(hit, "quoteType").trimmed();
        if (!quote_type.isEmpty() && quote_type != QLatin1String("EQUITY") && quote_type != QLatin1String("ETF")) {
            continue;
        }
        results.append(TickerLookupResult{symbol, name, exchange, quote_type});
    }
    return results;
}

YahooLookupWorker::YahooLookupWorker(const QString& query, int max_results)
    : query_(query.trimmed()), max_results_(std::max(1, max_results)),
      cancel_(std::make_shared<std::atomic<bool>>(false))
{}

void YahooLookupWorker::run()
{
    if (query_.isEmpty()) {
        emit results_ready({});
        emit finished();
        return;
    }
    QString failure;
    QList<TickerLookupResult> results;
    try {
        results =
            parse_ticker_search_response(fetch_search_body(yahoo_search_url(query_, max_results_), cancel_.get()));
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what()).trimmed();
        if (failure.isEmpty()) {
            failure = LOOKUP_FAILED;
        }
    } catch (...) {
        failure = LOOKUP_FAILED;
    }
    if (failure.isEmpty()) {
        emit results_ready(results);
    } else {
        emit error(failure);
    }
    emit finished();
}

}  // namespace market
