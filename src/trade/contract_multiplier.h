#pragma once
// Shares one listed option contract covers: premiums are quoted per share.

namespace trade {

inline constexpr double CONTRACT_MULTIPLIER = 100.0;

}  // namespace trade
