#pragma once
// Recorded option chains for the fake quote service, each with the underlying's quote of the same
// market. Include as "support/recorded_chains.h".
//
// A chain recorded on another day than the symbol's quote held that day's quote of the underlying:
// a chain answered here holds the recorded /v7/finance/quote answer's quote of its symbol instead
// (the first file in name order that lists it, as the fake server answers), so that its
// underlying's price is the one the quote gives. A symbol without a recorded quote keeps the
// chain's own, which its synthetic history then meets (support/synthetic_market.h).
//
// The recorded chains expired long ago, so a program that only looks ahead finds nothing in them.
// With `expirations_from_today` each recorded chain is moved forward by whole weeks (weekdays
// stay) until its first expiration is the first one after today: the expirations list, the
// contracts' dates and the quote's times move together (a market time never past now, and never
// on a day the exchange is closed). An expiration with no recording of its own is then answered
// with the nearest one's contracts, dated to the expiration asked for. Without it, or when a
// recording already reaches past today, the chains keep their dates, and an expiration with no
// recording of its own is answered with the nearest one's chain, as recorded.
//
//   test_support::RecordedChains chains(true);
//   chains.add_folder(folder);
//   server.set_handler([&chains](const auto& r) { return chains.answer(r); });
#include <map>
#include <optional>
#include <string>

#include "base/json.h"
#include "support/fake_quote_server.h"

namespace test_support {

class RecordedChains {
public:
    explicit RecordedChains(bool expirations_from_today = false) : from_today_(expirations_from_today) {}

    // The recorded /v7/finance/options and /v7/finance/quote answers of `folder`, files in name
    // order; the number of chains added.
    int add_folder(const std::string& folder);
    // One recorded document ({"url", "status", "body"}); true when it is a chain or a quote answer.
    bool add_recorded(const Json& recorded);

    // The answer of /v7/finance/options/<symbol>[?date=<unix>]; none for another path or a symbol
    // without a recorded chain.
    std::optional<FakeQuoteServer::Response> answer(const FakeQuoteServer::Request& request) const;

private:
    bool from_today_;
    // By path, then by the `date` of the recorded URL ("" for the nearest expiration's answer).
    std::map<std::string, std::map<std::string, Json>> chains_;
    std::map<std::string, Json> quotes_;  // by symbol
};

}  // namespace test_support
