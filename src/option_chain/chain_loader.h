#pragma once
// Loads every option expiration of a ticker from today up to a horizon into flat rows: missing
// bids, asks and implied volatilities estimated on request, Black-Scholes-Merton greeks added,
// rows sorted by expiration, type (calls first) and strike. Progress goes to the options data log.
//
// A load blocks its caller and keeps nothing between calls, so it may run on a worker thread.
// The spot quote is asked on a thread of the load's own while the expiration list is fetched;
// the chains of the expirations are then fetched side by side (chain_fetch: a few threads of the
// load's own) and built into rows in the order listed as they come in, so the result is the one
// a load of one request after another gives. A cancel flag and a total deadline stop it, a request in flight
// included (the requests of a load run under a net::RequestScope, on every thread it uses, and
// the caller's own scope holds for them too); expirations not reached then count as chain
// failures.
//
// Throws std::invalid_argument("Symbol is required") for a blank symbol. A load whose expiration
// list cannot be had is a result without rows that says why (`error`: "Could not load options
// expirations for QQQ: " and the cause); every other failure is counted and skipped.
#include <QDate>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "option_chain/chain_result.h"

namespace quote {
class QuoteClient;
}

namespace option_chain {

struct ChainLoadOptions {
    int days_ahead = 761;  // horizon in calendar days; the horizon day itself is loaded
    double r = 0.045;      // yearly risk-free rate, continuously compounded
    double q = 0.0;        // yearly continuous dividend yield
    bool compute_greeks = true;
    bool estimate_missing = true;
    const std::atomic<bool>* cancel = nullptr;          // set from any thread to stop the load
    std::optional<std::chrono::milliseconds> deadline;  // total time of the load
    std::optional<QDate> today;                         // the load's today; none: the computer's local date
};

// The loader over the quote service's client. `client` null: quote::default_client().
ChainResult load_options_chain_year_from_quote_service(const std::string& symbol, const ChainLoadOptions& options = {},
                                                       std::shared_ptr<quote::QuoteClient> client = nullptr);

// The public entry: the same load over the process's quote client.
ChainResult load_options_chain_year(const std::string& symbol, const ChainLoadOptions& options = {});

// A chain source that callers hold instead of the free function, so that tests can hand them a
// fake.
class ChainLoader {
public:
    virtual ~ChainLoader() = default;
    virtual ChainResult load(const std::string& symbol, const ChainLoadOptions& options) = 0;
};

class QuoteServiceChainLoader final : public ChainLoader {
public:
    // `client` null: quote::default_client() at each load.
    explicit QuoteServiceChainLoader(std::shared_ptr<quote::QuoteClient> client = nullptr);
    ChainResult load(const std::string& symbol, const ChainLoadOptions& options) override;

private:
    std::shared_ptr<quote::QuoteClient> client_;
};

}  // namespace option_chain
