#pragma once
// The market context stored with a new trade: the symbol lookup's snapshot, the moving-average
// panel's snapshot of the same ticker over it, the lookup's own name and prices, and the market
// flag with its flattened keys. Pure functions; the caller fetches what they need.
#include <QString>

#include <optional>

#include "base/json.h"
#include "kestrava/refresh/market_data.h"

namespace kestrava {

// {"available": false, "error_text": ...} for a market flag that could not be fetched.
Json market_flag_error_form(const QString& error_text);

// `result` none (the lookup could not be made): only {"symbol": symbol}. `chart_snapshot` is the
// panel's snapshot of this symbol (empty when it holds none); `market_flag` the gauge's payload.
Json compose_entry_snapshot(const QString& symbol, const std::optional<SymbolLookupResult>& result,
                            const Json& chart_snapshot, const Json& market_flag);

}  // namespace kestrava
