// A fake quote service on loopback for demonstrations and manual checks:
//
//   build/bin/fake_quote_server [--port N] [--expirations-from-today] [fixture-folder]
//   KESTRAVA_QUOTE_BASE_URL=http://127.0.0.1:N build/bin/kestrava
//
// One market (support/recorded_market.h): quotes, company information, calendars and search hits
// come from the recorded responses; price histories are synthetic (support/synthetic_market.h), a
// steady random walk per symbol on the exchange's trading days that ends on the recorded quote's
// day at its price, after the quote's previous close, so a chart's last close is the spot the
// quote shows and its last two closes the quote's day change, and that answers any dates asked
// for, so an expiration day has a close to settle against; the indexes and funds the market gauge
// reads trade at their usual levels. The recorded option chains hold the recorded quote of their
// underlying (support/recorded_chains.h).
//
// The recorded chains expired long ago, so a program that only looks ahead finds nothing in them.
// --expirations-from-today moves each recorded chain forward by whole weeks (weekdays stay) until
// its first expiration is the first one after today: the expirations list, the contracts' dates
// and the quote's times move together (a market time never past now, nor on a day the exchange
// is closed), and the price histories end on the market's last close before now instead of the
// recorded quote's day. An expiration with no recording of its own is answered with the nearest one's
// contracts, dated to the expiration asked for.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "support/fake_quote_server.h"
#include "support/recorded_market.h"

int main(int argc, char** argv)
{
    int port = 0;
    bool expirations_from_today = false;
    std::string folder;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--port" && i + 1 < argc) {
            port = std::atoi(argv[++i]);
        } else if (arg == "--expirations-from-today") {
            expirations_from_today = true;
        } else if (arg == "--help" || arg == "-h") {
            std::printf("usage: fake_quote_server [--port N] [--expirations-from-today] [fixture-folder]\n");
            return 0;
        } else {
            folder = arg;
        }
    }
    if (folder.empty()) {
        folder = test_support::quote_fixtures_dir();
    }

    // Block the stop signals before any thread starts, then wait for one of them.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    try {
        test_support::FakeQuoteServer server(port);
        const int added = test_support::serve_recorded_market(server, folder, expirations_from_today);
        std::printf("Fake quote service with %d recorded responses%s%s\n", added, folder.empty() ? "" : " from ",
                    folder.c_str());
        std::printf("KESTRAVA_QUOTE_BASE_URL=%s\n", server.base_url().c_str());
        std::fflush(stdout);
        int sig = 0;
        sigwait(&stop, &sig);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fake_quote_server: %s\n", e.what());
        return 1;
    }
    return 0;
}
