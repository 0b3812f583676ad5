/*
 * Wraps dlopen and dlsym, turning each failure into a sentence for the caller.
 */
#include "net/shared_library.h"

#include <dlfcn.h>

namespace net {

bool SharedLibrary::open(std::string& failure)
{
    // RTLD_NOW resolves the library's own references here, so a missing one fails the open rather
    // than a later call; RTLD_LOCAL keeps its symbols from serving libraries loaded afterwards.
    handle_ = dlopen(soname_, RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        // dlerror may return null, which must not reach append.
        const char* reason = dlerror();
        failure.assign(what_).append(" could not be loaded: ").append(reason != nullptr ? reason : soname_);
    }
    return handle_ != nullptr;
}

void* SharedLibrary::symbol(const char* name, std::string& failure) const
{
    void* found = handle_ != nullptr ? dlsym(handle_, name) : nullptr;
    if (found == nullptr) {
        failure.assign(what_).append(" ").append(soname_).append(" has no ").append(name).append(".");
    }
    return found;
}

}  // namespace net
