/*
 * Checks that a lookup started in the background reports back with the symbol it was started for,
 * and that nothing arrives once the receiver is gone. Each start takes a lookup function, so the
 * tests decide what is found, what throws and how long it takes. The callbacks come in through the
 * event loop, so the tests have to pump events before they look at the outcome.
 */
#include "kestrava/entry/market_lookup_task.h"

#include <gtest/gtest.h>

#include <QThreadPool>

#include <algorithm>

#include <memory>
#include <stdexcept>

#include "support/event_pump.h"

using kestrava::SymbolLookupResult;

namespace {

// Each callback fills just one of the two optionals, so a test can tell a failure with an empty
// message from no failure.
struct Outcome {
    QString symbol;
    std::optional<SymbolLookupResult> result;
    std::optional<QString> error;
};

// Starts all lookups together and returns the outcomes in the order they arrive, which need not be
// the order of `symbols`.
std::vector<Outcome> run_lookups(const std::vector<QString>& symbols, kestrava::SymbolLookup lookup)
{
    QObject receiver;
    std::vector<Outcome> outcomes;
    for (const QString& s : symbols) {
        kestrava::start_market_lookup(
            &receiver, s,
            [&](const QString& sym, const SymbolLookupResult& r) {
                outcomes.push_back({sym, r, std::nullopt});
            },
            [&](const QString& sym, const QString& e) {
                outcomes.push_back({sym, std::nullopt, e});
            },
            lookup);
    }
    // The callbacks refer to locals of this function, so it waits for one outcome per symbol
    // before it returns. If some do not come, the check fails and the outcomes so far are
    // returned.
    EXPECT_TRUE(test_support::pump_until([&] { return outcomes.size() == symbols.size(); }));
    return outcomes;
}

}  // namespace

TEST(MarketLookupTask, ResultsAndFailuresCarryTheSymbolAskedFor)
{
    // It knows only the upper-case names, while the test asks for " aapl ", "boom" and "quiet".
    // The symbol must therefore be trimmed and put in upper case before the lookup sees it.
    auto lookup = [](const QString& s) -> SymbolLookupResult {
        if (s == QLatin1String("BOOM")) {
            throw std::runtime_error("service exploded");
        }
        if (s == QLatin1String("QUIET")) {
            throw std::runtime_error("");
        }
        SymbolLookupResult r;
        r.symbol = s;
        if (s.isEmpty()) {
            r.error_text = QStringLiteral("Enter a ticker symbol.");
        }
        return r;
    };
    auto outcomes =
        run_lookups({QStringLiteral(" aapl "), QString(), QStringLiteral("boom"), QStringLiteral("quiet")}, lookup);
    // Sorting makes the fixed indexes below valid: the empty symbol comes first, then AAPL, BOOM
    // and QUIET.
    std::sort(outcomes.begin(), outcomes.end(), [](const Outcome& a, const Outcome& b) { return a.symbol < b.symbol; });
    ASSERT_EQ(outcomes.size(), 4u);
    EXPECT_EQ(outcomes[0].symbol, QString());
    ASSERT_TRUE(outcomes[0].result);  // an error_text comes through the result, not the failure
    EXPECT_EQ(outcomes[0].result->error_text, QStringLiteral("Enter a ticker symbol."));
    EXPECT_EQ(outcomes[1].symbol, QStringLiteral("AAPL"));
    EXPECT_EQ(outcomes[1].result->symbol, QStringLiteral("AAPL"));
    EXPECT_EQ(outcomes[2].symbol, QStringLiteral("BOOM"));
    EXPECT_EQ(outcomes[2].error, QStringLiteral("service exploded"));
    // An exception without text still counts as a failure. The error is present and empty, which
    // is not the same as an absent one.
    EXPECT_EQ(outcomes[3].error, QString());
}

TEST(MarketLookupTask, GoneReceiverGetsNothing)
{
    // Declared outside the block because the callbacks hold a reference to it and could still run
    // after the receiver is gone.
    int delivered = 0;
    {
        QObject receiver;
        kestrava::start_market_lookup(
            &receiver, "AAPL", [&](const QString&, const SymbolLookupResult&) { ++delivered; },
            [&](const QString&, const QString&) { ++delivered; },
            [](const QString& s) {
                // Keeps the lookup busy for 100 ms, so the receiver is destroyed while the work is
                // still going on.
                QThread::msleep(100);
                SymbolLookupResult r;
                r.symbol = s;
                return r;
            });
    }
    // First the pool finishes the lookup, then the pump gives a queued delivery the chance to run.
    // Without the pump the count would be 0 even if a delivery were waiting.
    QThreadPool::globalInstance()->waitForDone(5000);
    test_support::pump_for(50);
    EXPECT_EQ(delivered, 0);
}
