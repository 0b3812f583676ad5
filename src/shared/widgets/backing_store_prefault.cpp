#include "shared/widgets/backing_store_prefault.h"

#include <QBackingStore>
#include <QImage>
#include <QWidget>

#include <algorithm>
#include <cstdint>
#include <optional>

#if __has_include(<sys/mman.h>) && __has_include(<unistd.h>)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace shared {

namespace {

#if defined(MADV_POPULATE_WRITE)
// The pages of a backing store's pixels.
struct PixelPages {
    std::uintptr_t start = 0;
    std::uintptr_t length = 0;
};

// The pages of the store of `window` at the window's present size: the first paint resizes the
// store only when the window's size changed since, so the memory faulted is the memory painted.
std::optional<PixelPages> store_pages(QWidget* window)
{
    QBackingStore* store = window->windowHandle() != nullptr ? window->backingStore() : nullptr;
    if (store == nullptr) {
        return std::nullopt;
    }
    store->resize(window->size());
    const auto* image = dynamic_cast<const QImage*>(store->paintDevice());
    if (image == nullptr || image->isNull()) {
        return std::nullopt;
    }
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(image->constBits());
    const auto end = begin + static_cast<std::uintptr_t>(image->sizeInBytes());
    const std::uintptr_t start = begin & ~(page - 1);
    return PixelPages{start, end - start};
}

// Pages faulted in by one request: the request holds the process's memory map for as long as it
// runs, and a thread that maps or frees memory meanwhile (the GUI thread making widgets) waits for
// it, so a store of a million pixels is asked for a part at a time.
constexpr std::uintptr_t PAGES_PER_REQUEST = 32;

// Faults the pages in writable and leaves what they hold. Advice only: a kernel that does not
// know it leaves the faults to the first paint, and pages no longer mapped (a store made anew
// meanwhile) are an error it answers, not a fault.
void fault_in(const PixelPages& pages)
{
    const std::uintptr_t step = PAGES_PER_REQUEST * static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const std::uintptr_t end = pages.start + pages.length;
    for (std::uintptr_t at = pages.start; at < end; at += step) {
        (void)::madvise(reinterpret_cast<void*>(at), std::min(step, end - at), MADV_POPULATE_WRITE);
    }
}
#endif

}  // namespace

void prefault_backing_store(QWidget* window)
{
#if defined(MADV_POPULATE_WRITE)
    if (const std::optional<PixelPages> pages = store_pages(window)) {
        fault_in(*pages);
    }
#else
    (void)window;
#endif
}

std::future<void> prefault_backing_store_in_background(QWidget* window)
{
#if defined(MADV_POPULATE_WRITE)
    if (const std::optional<PixelPages> pages = store_pages(window)) {
        return std::async(std::launch::async, [pages = *pages] { fault_in(pages); });
    }
#else
    (void)window;
#endif
    return {};
}

}  // namespace shared
