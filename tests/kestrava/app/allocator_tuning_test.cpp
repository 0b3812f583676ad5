// The allocator settings the program makes at start, checked in this process after making them.
#include "kestrava/app/allocator_tuning.h"

#include <QFile>
#include <gtest/gtest.h>

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr size_t MB = size_t{1} << 20;

bool large_pages_available()
{
    QFile enabled(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
    return enabled.open(QIODevice::ReadOnly) && !enabled.readAll().contains("[never]");
}

// Whether a mapping of the heap carries the large-page advice ("hg" among its flags).
bool heap_marked_for_large_pages()
{
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly)) {
        return false;
    }
    bool in_heap = false;
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        if (line.left(line.indexOf(' ')).contains('-')) {  // a mapping's first line: its address range
            in_heap = line.endsWith("[heap]");
        } else if (in_heap && line.startsWith("VmFlags:") && line.split(' ').contains("hg")) {
            return true;
        }
    }
    return false;
}

}  // namespace

// In a fresh process of its own, as at the program's start: earlier tests' free blocks would
// otherwise serve the start block without growing the heap.
TEST(AllocatorTuningDeathTest, TheHeapGrownAtStartIsKeptInLargePages)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            kestrava::tune_allocator();
            const void* top = sbrk(0);
            // A free at the heap's top hands nothing back: the block grown at start stays.
            void* volatile small = std::malloc(64 * 1024);
            std::free(small);
            const bool kept = sbrk(0) == top && mallinfo2().keepcost >= 20 * MB;
            if (!kept) {
                std::fprintf(stderr, "the start block was handed back\n");
            }
            const bool marked = !large_pages_available() || heap_marked_for_large_pages();
            if (!marked) {
                std::fprintf(stderr, "the heap is not marked for large pages\n");
            }
            std::_Exit(kept && marked ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
