/*
 * Runs a symbol lookup on the network pool and passes its outcome, with the cleaned symbol, to one
 * of two callbacks.
 */
#include "kestrava/entry/market_lookup_task.h"

#include <utility>

#include "base/pool_task.h"

namespace kestrava {

QString market_lookup_symbol(const QString& symbol)
{
    return symbol.trimmed().toUpper();
}

void start_market_lookup(QObject* receiver, const QString& symbol, LookupFinished finished, LookupFailed failed,
                         SymbolLookup lookup)
{
    // Cleaned once, before the lambdas copy it, so the lookup and both callbacks see the same
    // text: " spy " becomes "SPY". They hold copies because this local is gone once the function
    // returns.
    const QString sym = market_lookup_symbol(symbol);
    if (!lookup) {
        lookup = [](const QString& s) { return lookup_symbol_context(s); };
    }
    // It waits on the network: on the network pool, never the global one that painting borrows.
    base::run_in_pool(
        base::network_pool(), receiver, [sym, lookup = std::move(lookup)] { return lookup(sym); },
        [sym, finished = std::move(finished)](const SymbolLookupResult& result) {
            // Either callback may be empty; its outcome is then dropped.
            if (finished) {
                finished(sym, result);
            }
        },
        [sym, failed = std::move(failed)](const QString& error) {
            if (failed) {
                failed(sym, error);
            }
        });
}

}  // namespace kestrava
