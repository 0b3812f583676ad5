#pragma once
// Folds a chain-quality sample into the clock's session status: 0.45 session, 0.55 sample, then
// capped by the session (pre-market/after hours, populating, closed) and by a weak sample.
#include <optional>

#include "option_chain/chain_quality_sample.h"
#include "option_chain/market_data_status.h"

namespace option_chain {

// `base` unchanged without a sample or when its level is "bad"; otherwise its session with the
// blended quality, level and "<base detail> Sample check: <sample detail>".
MarketDataStatus blend_market_data_status(const MarketDataStatus& base,
                                          const std::optional<ChainQualitySample>& sample);

}  // namespace option_chain
