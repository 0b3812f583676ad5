#pragma once
// The trade entry's background market lookup: one symbol lookup (company name, spot, previous
// close, the entry snapshot) on the global pool, handed back to the receiver's thread. Both
// outcomes carry the symbol asked for, so the receiver can drop a result or a failure of a lookup
// that is no longer current.
#include <QObject>
#include <QString>

#include <functional>

#include "kestrava/refresh/market_data.h"

namespace kestrava {

// The symbol a lookup is made for: trimmed, upper-cased.
QString market_lookup_symbol(const QString& symbol);

using SymbolLookup = std::function<SymbolLookupResult(const QString& symbol)>;
using LookupFinished = std::function<void(const QString& symbol, const SymbolLookupResult& result)>;
using LookupFailed = std::function<void(const QString& symbol, const QString& error)>;

// `finished` gets the lookup's result unchanged (also one with an error_text), `failed` the
// message of an error the lookup threw. Neither runs once the receiver is gone. `lookup` none:
// lookup_symbol_context.
void start_market_lookup(QObject* receiver, const QString& symbol, LookupFinished finished, LookupFailed failed,
                         SymbolLookup lookup = {});

}  // namespace kestrava
