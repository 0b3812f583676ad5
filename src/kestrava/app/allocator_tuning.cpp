#include "kestrava/app/allocator_tuning.h"

#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

namespace kestrava {

void tune_allocator()
{
#if defined(M_MMAP_THRESHOLD)
    // A fixed threshold also stops glibc from raising it after each large free.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
}

}  // namespace kestrava
