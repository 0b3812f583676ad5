#include "base/parallel_slices.h"

#include <atomic>
#include <stdexcept>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif

#include <gtest/gtest.h>

namespace {

TEST(RunSlices, RunsEverySliceOnceAndRethrowsOnlyAfterAllEnded)
{
    std::vector<std::atomic<int>> runs(5);
    EXPECT_THROW(base::run_slices(runs.size(),
                                  [&](size_t i) {
                                      ++runs[i];
                                      if (i == 1) {
                                          throw std::runtime_error("slice failed");
                                      }
                                  }),
                 std::runtime_error);
    for (const std::atomic<int>& r : runs) {
        EXPECT_EQ(r.load(), 1);
    }
}

TEST(RunListSlices, CoversTheListOnceInContiguousRanges)
{
    for (const size_t count : {size_t(0), size_t(1), size_t(7), size_t(1000)}) {
        for (const size_t slices : {size_t(1), size_t(3), size_t(8)}) {
            std::vector<std::atomic<int>> seen(count);
            base::run_list_slices(count, slices, [&](size_t, size_t begin, size_t end) {
                ASSERT_LE(begin, end);
                for (size_t i = begin; i < end; ++i) {
                    ++seen[i];
                }
            });
            for (size_t i = 0; i < count; ++i) {
                EXPECT_EQ(seen[i].load(), 1) << "count " << count << " slices " << slices << " item " << i;
            }
        }
    }
}

#if defined(__linux__)
// A process held to one core (a container's CPU set) reads even a large text in one slice.
TEST(TextSlices, CountsOnlyTheCoresTheProcessMayRunOn)
{
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    int first = 0;
    while (!CPU_ISSET(first, &all)) {
        ++first;
    }
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const unsigned held = base::text_slices(size_t(1) << 30, 1, 7);
    const size_t listed = base::list_slices(100000, 10, 7);
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(held, 1u);
    EXPECT_EQ(listed, 1u);
    EXPECT_EQ(base::text_slices(10, 100, 7), 1u);  // below the threshold whatever the cores
}
#endif

}  // namespace
