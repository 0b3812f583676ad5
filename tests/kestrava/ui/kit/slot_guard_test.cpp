/*
 * Checks that run_slot_guarded swallows whatever its callable throws and keeps the work done
 * before, so three calls leave the counter at 3.
 */
#include "kestrava/ui/kit/slot_guard.h"

#include <stdexcept>

#include <gtest/gtest.h>

TEST(SlotGuard, NoFailureLeavesACommandAndTheWorkBeforeItStays)
{
    int steps = 0;
    EXPECT_NO_THROW(kestrava::run_slot_guarded([&] {
        ++steps;
        throw std::runtime_error("disk vanished");
    }));
    EXPECT_NO_THROW(kestrava::run_slot_guarded([&] {
        ++steps;
        throw 42;  // not even a std::exception
    }));
    kestrava::run_slot_guarded([&] { ++steps; });
    EXPECT_EQ(steps, 3);
}
