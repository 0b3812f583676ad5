#pragma once
// Small quote-service answers in the recorded shapes, for tests that need an answer of their own
// rather than whatever a recorded folder holds. Include as "support/quote_answers.h".
//
//   const QDate friday(2025, 2, 28);
//   Json body = test_support::options_answer("AAPL", 244.6, {friday},
//                                            {test_support::option_contract("AAPL", friday, 'C', 110, 111.67, 135.9, 136.65)}, {});
//   server.add_recorded(test_support::recorded_answer(test_support::options_url("AAPL"), body), "options-AAPL.json");
#include <QDate>

#include <string>
#include <vector>

#include "base/json.h"

namespace test_support {

// 00:00 UTC of `day`, as the service keys expirations.
long long utc_epoch(QDate day);

// A listed contract (`right` 'C' or 'P') with the service's field names; its symbol is
// <symbol><yyMMdd><C|P><strike in thousandths, eight digits>.
Json option_contract(const std::string& symbol, QDate expiration, char right, double strike, double last_price,
                     double bid, double ask, double implied_volatility = 0.3);

// /v7/finance/options/<symbol>: every expiration listed, the chain of the first, the underlying's
// quote (regularMarketPrice `spot`); inTheMoney follows from the spot.
Json options_answer(const std::string& symbol, double spot, const std::vector<QDate>& expirations,
                    const std::vector<Json>& calls, const std::vector<Json>& puts);

// /v7/finance/quote: one result for `symbol` with `fields` on top of its symbol.
Json quote_answer(const std::string& symbol, const Json& fields);

// The URLs the answers are recorded under.
std::string options_url(const std::string& symbol, long long date = 0);  // date 0: none
std::string quote_url(const std::string& symbols);

}  // namespace test_support
