#include "kestrava/app/allocator_tuning.h"

#if __has_include(<malloc.h>) && __has_include(<sys/mman.h>) && __has_include(<unistd.h>)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace kestrava {
namespace {

#if defined(M_MMAP_THRESHOLD) && defined(M_TRIM_THRESHOLD) && defined(MADV_HUGEPAGE)
#define KESTRAVA_TUNES_GLIBC_HEAP 1

constexpr int LARGE_BLOCK = 256 * 1024;
constexpr std::uintptr_t HUGE_PAGE = std::uintptr_t{2} << 20;

// The heap's top grows by this block once, at start; the top keeps up to this much free.
constexpr std::size_t START_HEAP = std::size_t{24} << 20;

// The first windows and the first read of a journal take their memory from the heap's top, and
// each new page faults once. Where a fault is slow (a virtual machine takes several microseconds
// over each) that costs as much as the work itself: painting the first window faults on every
// page of its backing store. So the heap grows once by a block marked for large pages, which fault
// once per two megabytes, and freeing at the top keeps that block instead of handing it back to
// the system, which would also drop the marking, at the next free.
void reserve_start_heap()
{
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(START_HEAP + HUGE_PAGE));
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(START_HEAP + HUGE_PAGE));  // the block from the heap
    const auto before = reinterpret_cast<std::uintptr_t>(sbrk(0));
    void* volatile block = std::malloc(START_HEAP);  // volatile: the pair is kept as written
    std::free(block);
    const auto after = reinterpret_cast<std::uintptr_t>(sbrk(0));
    const std::uintptr_t first = (before + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
    if (before != static_cast<std::uintptr_t>(-1) && after > first) {
        // Advice only: with large pages off, the heap works as it always did.
        madvise(reinterpret_cast<void*>(first), after - first, MADV_HUGEPAGE);
    }
}
#endif

}  // namespace

void tune_allocator()
{
#ifdef KESTRAVA_TUNES_GLIBC_HEAP
    reserve_start_heap();
    // A fixed threshold also stops glibc from raising it after each large free.
    mallopt(M_MMAP_THRESHOLD, LARGE_BLOCK);
#endif
}

void return_free_memory()
{
#ifdef KESTRAVA_TUNES_GLIBC_HEAP
    // A heap holding about the block grown at start has nothing worth handing back: a trim would
    // drop that block's pages, which the next window opened then faults in again. A long
    // journal's freed records and rows are many times that.
    if (mallinfo2().fordblks > 2 * START_HEAP) {
        malloc_trim(0);
    }
#endif
}

}  // namespace kestrava
