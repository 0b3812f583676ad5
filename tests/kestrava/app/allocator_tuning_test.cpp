// The allocator settings the program makes at start, checked in this process after making them.
#include "kestrava/app/allocator_tuning.h"

#include <QFile>
#include <gtest/gtest.h>

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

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

// The process's resident memory, from the kernel's count of its pages.
size_t resident_bytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toULongLong() * static_cast<size_t>(::sysconf(_SC_PAGESIZE)) : 0;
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

// Handing free memory back keeps the start block while the heap holds little more (an empty or
// short journal's read), and hands back what a long journal's freed records leave.
TEST(AllocatorTuningDeathTest, FreeMemoryGoesBackOnlyWhenThereIsMuchOfIt)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            kestrava::tune_allocator();
            kestrava::return_free_memory();
            const bool start_kept = mallinfo2().keepcost >= 20 * MB;
            if (!start_kept) {
                std::fprintf(stderr, "the start block was handed back\n");
            }
            // Small blocks, as a journal's records are, all freed but one above them: the heap
            // keeps them free below a block in use, where only a trim hands their pages back.
            std::vector<char*> blocks(500000);
            for (char*& block : blocks) {
                block = static_cast<char*>(std::malloc(200));
                std::memset(block, 1, 200);
            }
            char* volatile above = static_cast<char*>(std::malloc(200));
            for (char* block : blocks) {
                std::free(block);
            }
            const size_t before = resident_bytes();
            kestrava::return_free_memory();
            const bool handed_back = before - resident_bytes() >= 50 * MB;
            if (!handed_back) {
                std::fprintf(stderr, "the freed blocks' pages were kept\n");
            }
            std::free(above);
            std::_Exit(start_kept && handed_back ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
