#pragma once
// The records' clock held at one moment for a scope: a reader that stamps a missing time with the
// current one gives the same stamp in every read, however long the reads take.
#include <QDateTime>

#include "trade/trade_models.h"

namespace test_support {

class FixedUtcClock {
public:
    explicit FixedUtcClock(QDateTime at)
    {
        trade::set_utc_clock([at] { return at; });
    }
    ~FixedUtcClock() { trade::set_utc_clock({}); }
    FixedUtcClock(const FixedUtcClock&) = delete;
    FixedUtcClock& operator=(const FixedUtcClock&) = delete;
};

}  // namespace test_support
