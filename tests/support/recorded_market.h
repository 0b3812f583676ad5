#pragma once
// The market the fake quote service program serves from a folder of recorded answers
// (tools/fake_quote_server_main.cpp), for the tests of what a walk through the program sees.
// Include as "support/recorded_market.h".
//
// The recorded answers as they are (support/fake_quote_server.h), synthetic price histories that
// meet the recorded quotes (support/synthetic_market.h), and the recorded option chains with the
// quote's underlying, moved to just after today with `expirations_from_today`
// (support/recorded_chains.h).
//
//   test_support::FakeQuoteServer server;
//   test_support::serve_recorded_market(server, folder, true);
#include <string>

#include "support/fake_quote_server.h"

namespace test_support {

// Serves `folder` on `server`, whose handler holds the market from then on; the number of
// recorded files served. An empty `folder`: synthetic histories alone.
int serve_recorded_market(FakeQuoteServer& server, const std::string& folder, bool expirations_from_today);

}  // namespace test_support
