#pragma once
// Symbol search over the quote service's public search endpoint: the request URL, the parsing of
// its answer, and a worker object that runs one search on a thread of its owner's choosing.
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <string>

#include "base/json.h"

namespace market {

// One hit of the search.
struct TickerLookupResult {
    QString symbol;      // trimmed, upper-cased, never empty
    QString name;        // longname, else shortname, else name; may be empty
    QString exchange;    // exchDisp, else exchange; may be empty
    QString quote_type;  // "EQUITY", "ETF" or empty

    bool operator==(const TickerLookupResult&) const = default;
};

// Origin of the search endpoint ("https://host"); KESTRAVA_QUOTE_BASE_URL replaces it for tests.
std::string ticker_search_origin();

// The request URL for a query (encoded as given, not trimmed) asking for `count` hits.
QString yahoo_search_url(const QString& query, int count = 20);

// The hits of a search answer body (raw bytes; invalid UTF-8 is replaced, not rejected), in the
// service's order; only EQUITY, ETF or untyped hits with a symbol are kept. Throws
// std::runtime_error when the answer is not the expected shape.
QList<TickerLookupResult> parse_ticker_search_response(const std::string& body);

// Runs one search when run() is called (on the owner's worker thread) and reports through the
// signals: results_ready or error, then finished. After finished the worker is spent.
class YahooLookupWorker : public QObject {
    Q_OBJECT
public:
    static constexpr long TIMEOUT_MS = 10000;
    static constexpr long TOTAL_TIMEOUT_MS = 20000;
    static constexpr int MAX_REDIRECTS = 5;

    explicit YahooLookupWorker(const QString& query, int max_results = 20);

    const QString& query() const { return query_; }
    int max_results() const { return max_results_; }

    // Flag that aborts the request in flight when set (from any thread). The owner keeps this
    // handle rather than the worker, which deletes itself on its own thread.
    std::shared_ptr<std::atomic<bool>> cancel_flag() const { return cancel_; }

public slots:
    void run();

signals:
    void results_ready(const QList<market::TickerLookupResult>& results);
    void error(const QString& message);
    void finished();

private:
    QString query_;
    int max_results_;
    std::shared_ptr<std::atomic<bool>> cancel_;
};

}  // namespace market

Q_DECLARE_METATYPE(market::TickerLookupResult)
