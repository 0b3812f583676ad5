/*
 * Loads one folder into the server and two helpers, then installs a handler that sends option
 * paths to the chains and other paths to the histories.
 */
#include "support/recorded_market.h"

#include <memory>

#include "support/recorded_chains.h"
#include "support/synthetic_market.h"

namespace test_support {

int serve_recorded_market(FakeQuoteServer& server, const std::string& folder, bool expirations_from_today)
{
    const auto histories = std::make_shared<SyntheticMarket>();
    const auto chains = std::make_shared<RecordedChains>(expirations_from_today);
    int added = 0;
    if (!folder.empty()) {  // none: synthetic histories alone
        added = server.add_fixture_folder(folder);
        histories->add_recorded_quotes(folder);
        chains->add_folder(folder);
        if (expirations_from_today) {
            histories->move_anchors_to_last_close();
        }
    }
    // The captured shared pointers keep both helpers alive after this function returns, for as
    // long as the handler exists.
    server.set_handler([histories, chains](const FakeQuoteServer::Request& r) {
        return r.path.rfind("/v7/finance/options/", 0) == 0 ? chains->answer(r) : histories->chart_answer(r);
    });
    return added;
}

}  // namespace test_support
