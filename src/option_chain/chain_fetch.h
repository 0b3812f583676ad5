#pragma once
// Fetches the option chains of several expirations of one symbol at once, on a few threads of
// its own, and hands them back in the order asked. A chain load waits on the network far longer
// than it computes; one request after another made it wait for each answer in turn.
//
// The fetch blocks its caller until every request has ended. Each request ends by the deadline
// and at the cancel flag; the caller's own request limits (net::RequestScope on the calling
// thread, the program-wide cancel) stop it too. An expiration not asked for before a stop, or
// whose request failed, has no chain and carries the reason.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "quote/quote_client.h"

namespace option_chain {

// Requests in flight at once: enough to overlap the waits of a load of a few dozen expirations,
// few enough not to flood the service from one program.
inline constexpr int PARALLEL_CHAIN_REQUESTS = 6;

struct FetchedChain {
    std::optional<quote::OptionChain> chain;
    std::string error;  // why there is no chain
};

// Receives the answer of expirations[index] on the calling thread; indexes come in order.
using ChainReceiver = std::function<void(std::size_t index, FetchedChain&& answer)>;
// Works on the answer of expirations[index] on the thread that fetched it, before it is handed
// over; must not throw.
using ChainWork = std::function<void(std::size_t index, FetchedChain& answer)>;

// Hands each answer to `receive` as soon as it and every answer before it are in, so that the
// caller works on the first chains while the later ones are still on the way; `prepare`, when
// given, first works on each where it was fetched, side by side with the others. Returns once
// every answer has been handed over. An exception from `receive` stops the requests not yet made
// and is thrown on once the workers have ended.
void fetch_chains(quote::QuoteClient& client, const std::string& symbol, const std::vector<std::string>& expirations,
                  std::chrono::steady_clock::time_point deadline, const std::atomic<bool>* cancel,
                  const ChainReceiver& receive, int max_parallel = PARALLEL_CHAIN_REQUESTS,
                  const ChainWork& prepare = {});

// One answer per expiration, in the order of `expirations`.
std::vector<FetchedChain> fetch_chains(quote::QuoteClient& client, const std::string& symbol,
                                       const std::vector<std::string>& expirations,
                                       std::chrono::steady_clock::time_point deadline,
                                       const std::atomic<bool>* cancel = nullptr,
                                       int max_parallel = PARALLEL_CHAIN_REQUESTS);

}  // namespace option_chain
