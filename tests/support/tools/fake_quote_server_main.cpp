// A fake quote service on loopback for demonstrations and manual checks:
//
//   build/bin/fake_quote_server [--port N] [--expirations-from-today] [fixture-folder]
//   KESTRAVA_QUOTE_BASE_URL=http://127.0.0.1:N build/bin/kestrava
//
// The folder defaults to the recorded responses of the source tree (tests/fixtures/quote), or the
// one KESTRAVA_QUOTE_FIXTURES names. A folder that is missing, not a folder, cannot be read or
// holds no recorded response is refused (exit code 1); a mistake in the command line, such as two
// folders, exits with code 2.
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

namespace {

constexpr char USAGE[] = "usage: fake_quote_server [--port N] [--expirations-from-today] [fixture-folder]\n";

// A mistake in the command line: said on standard error with the usage, exit code 2.
int usage_error(const std::string& what)
{
    std::fprintf(stderr, "fake_quote_server: %s\n%s", what.c_str(), USAGE);
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    int port = 0;
    bool expirations_from_today = false;
    std::string folder;
    bool folder_named = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--port") {
            if (i + 1 == argc) {
                return usage_error("--port needs a port number");
            }
            port = std::atoi(argv[++i]);
        } else if (arg == "--expirations-from-today") {
            expirations_from_today = true;
        } else if (arg == "--help" || arg == "-h") {
            std::printf("%s", USAGE);
            return 0;
        } else if (arg.starts_with("-")) {
            return usage_error("unknown option " + arg);
        } else if (folder_named) {
            return usage_error("one fixture folder only, not both " + folder + " and " + arg);
        } else {
            folder = arg;
            folder_named = true;
        }
    }
    if (!folder_named) {
        folder = test_support::named_quote_fixtures_dir();
    }
    // An empty market would answer every request 404 and look like a service without data.
    if (const std::string problem = test_support::recorded_folder_problem(folder); !problem.empty()) {
        std::fprintf(stderr, "fake_quote_server: %s\n", problem.c_str());
        return 1;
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
        if (added == 0) {
            std::fprintf(stderr, "fake_quote_server: %s holds no recorded response that can be read (*.json)\n",
                         folder.c_str());
            return 1;
        }
        std::printf("Fake quote service with %d recorded responses from %s\n", added, folder.c_str());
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
