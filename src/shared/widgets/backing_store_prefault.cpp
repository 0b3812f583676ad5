#include "shared/widgets/backing_store_prefault.h"

#include <QBackingStore>
#include <QImage>
#include <QWidget>

#include <cstdint>

#if __has_include(<sys/mman.h>) && __has_include(<unistd.h>)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace shared {

void prefault_backing_store(QWidget* window)
{
#if defined(MADV_POPULATE_WRITE)
    QBackingStore* store = window->windowHandle() != nullptr ? window->backingStore() : nullptr;
    if (store == nullptr) {
        return;
    }
    // The first paint resizes the store only when the window's size changed since: at this size
    // the memory faulted here is the memory painted.
    store->resize(window->size());
    const auto* image = dynamic_cast<const QImage*>(store->paintDevice());
    if (image == nullptr || image->isNull()) {
        return;
    }
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(image->constBits());
    const auto end = begin + static_cast<std::uintptr_t>(image->sizeInBytes());
    const std::uintptr_t start = begin & ~(page - 1);
    // Faults the pages in writable and leaves what they hold. Advice only: a kernel that does not
    // know it leaves the faults to the first paint.
    (void)::madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
#else
    (void)window;
#endif
}

}  // namespace shared
