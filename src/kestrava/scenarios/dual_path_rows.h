#pragma once
// Tolerant readers of option chain rows and loose numbers for scenario building and tracking.
// Numbers go through safe_float (kestrava/refresh/market_data.h): null, "", unreadable text and
// NaN give nothing, infinities pass.
#include "base/json.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace kestrava::dual_path {

// The member of a row or snapshot; null when `object` is no mapping or lacks it.
const Json& member(const Json& object, const char* key);
// A number read like safe_float, then truncated toward zero; `fallback` when that fails or the
// value is infinite or beyond 64 bits.
std::int64_t safe_int(const Json& value, std::int64_t fallback);
// "CALL" or "PUT" for the row's "right" (else "type"): "C"/"CALL", "P"/"PUT"; any other text
// upper-cased as it stands.
QString option_right(const Json& row);
// A positive "mid", else the midpoint of bid and ask (never below 0); nothing without both.
std::optional<double> row_mid(const Json& row);
// (ask - bid) / mid in percent; nothing without bid, ask and a positive mid.
std::optional<double> row_spread_pct(const Json& row);

}  // namespace kestrava::dual_path
