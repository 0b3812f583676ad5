#include "net/curl_calls.h"

#include "net/shared_library.h"

namespace net {
namespace {

// The OpenSSL build of libcurl (libcurl4-openssl-dev) under the soname of its ABI, unchanged
// since curl 7.16.
constexpr const char* LIBCURL_SONAME = "libcurl.so.4";

// Loaded and set up when `failure` is empty.
struct LoadedCurl {
    CurlCalls calls;
    std::string failure;
};

LoadedCurl load()
{
    LoadedCurl loaded;
    SharedLibrary library(LIBCURL_SONAME, "The HTTP library");  // handles and the shared cache live on
    if (!library.open(loaded.failure)) {
        return loaded;
    }
    CurlCalls& c = loaded.calls;
    std::string& f = loaded.failure;
    const bool all = library.find("curl_global_init", c.global_init, f) &&
                     library.find("curl_easy_init", c.easy_init, f) &&
                     library.find("curl_easy_cleanup", c.easy_cleanup, f) &&
                     library.find("curl_easy_setopt", c.easy_setopt, f) &&
                     library.find("curl_easy_getinfo", c.easy_getinfo, f) &&
                     library.find("curl_easy_strerror", c.easy_strerror, f) &&
                     library.find("curl_multi_init", c.multi_init, f) &&
                     library.find("curl_multi_cleanup", c.multi_cleanup, f) &&
                     library.find("curl_multi_add_handle", c.multi_add_handle, f) &&
                     library.find("curl_multi_remove_handle", c.multi_remove_handle, f) &&
                     library.find("curl_multi_perform", c.multi_perform, f) &&
                     library.find("curl_multi_poll", c.multi_poll, f) &&
                     library.find("curl_multi_info_read", c.multi_info_read, f) &&
                     library.find("curl_share_init", c.share_init, f) &&
                     library.find("curl_share_setopt", c.share_setopt, f) &&
                     library.find("curl_slist_append", c.slist_append, f) &&
                     library.find("curl_slist_free_all", c.slist_free_all, f);
    if (!all) {
        return loaded;
    }
    // Run by whichever thread asks first, beside the program's others: the set-up of a libcurl of
    // 7.84 or later (CURL_VERSION_THREADSAFE, as Debian's is built) is safe beside them.
    if (c.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        loaded.failure = "The HTTP and TLS library could not be initialised.";
    }
    return loaded;
}

const LoadedCurl& loaded_curl()
{
    static const LoadedCurl loaded = load();
    return loaded;
}

}  // namespace

const CurlCalls* curl_calls()
{
    const LoadedCurl& loaded = loaded_curl();
    return loaded.failure.empty() ? &loaded.calls : nullptr;
}

const std::string& curl_load_failure()
{
    return loaded_curl().failure;
}

}  // namespace net
