#pragma once
// Market-conditions gauge scoring: turns the market snapshots of the gauge's symbols into one
// 0-100 reading, a regime, an advisory sentence and six explanation lines. Pure: no network, no
// clock, no state; any thread may call it.
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"

namespace market {

// The index, sector and volatility symbols the gauge reads. Shared with the market flag loader.
inline const std::vector<std::string> CORE_TREND_SYMBOLS = {"SPY", "QQQ", "IWM"};
inline const std::vector<std::string> BREADTH_PROXY_SYMBOLS = {"SPY", "QQQ", "IWM", "DIA", "XLF", "XLK",
                                                               "XLE", "XLV", "XLY", "XLI", "XLP", "XLU"};
inline constexpr const char* VOLATILITY_INDEX_SYMBOL = "^VIX";

inline constexpr const char* REGIME_RISK_ON = "Risk-On";
inline constexpr const char* REGIME_BALANCED = "Balanced";
inline constexpr const char* REGIME_RISK_OFF = "Risk-Off";

// Built only by compute_market_conditions_gauge; treat as immutable.
struct MarketConditionsGaugeResult {
    std::string regime;
    int trend_score = 0;
    int volatility_score = 0;
    int shock_score = 0;
    int breadth_score = 0;
    int composite_score = 0;
    std::string advisory;
    std::string as_of;
    std::vector<std::string> why_lines;
};

// Limits v to 0..1 (lower of 1.0 and v first, so NaN gives 1.0).
double gauge_clip01(double v);

// A reading 0..1 published as 0..100: times 100, rounded half to even.
int gauge_score(double raw);

// The regime and its advisory sentence for a composite score: "Risk-On" at 62 or more,
// "Risk-Off" at 40 or less, "Balanced" between.
struct MarketRegime {
    std::string regime;
    std::string advisory;
};
MarketRegime market_regime_for_score(int composite_score);

// Scores a mapping symbol -> market snapshot. Throws std::invalid_argument when `snapshots` is
// not an object or when a scored symbol's entry is neither empty nor an object.
MarketConditionsGaugeResult compute_market_conditions_gauge(const Json& snapshots);

}  // namespace market
