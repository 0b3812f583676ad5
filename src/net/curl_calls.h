#pragma once
// libcurl's entry points, looked up in the library when the first transfer needs them instead of
// when the program starts. Loading libcurl also loads and links the dozen and a half libraries it
// is built against (Kerberos, LDAP, GnuTLS, SSH, RTMP and more), which would otherwise add several
// milliseconds to every start before the first window shows, though most sessions send their
// first request well after that.
#include <curl/curl.h>

#include <string>

namespace net {

struct CurlCalls {
    decltype(&curl_global_init) global_init = nullptr;
    decltype(&curl_easy_init) easy_init = nullptr;
    decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&curl_easy_setopt) easy_setopt = nullptr;
    decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&curl_easy_strerror) easy_strerror = nullptr;
    decltype(&curl_multi_init) multi_init = nullptr;
    decltype(&curl_multi_cleanup) multi_cleanup = nullptr;
    decltype(&curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&curl_multi_perform) multi_perform = nullptr;
    decltype(&curl_multi_poll) multi_poll = nullptr;
    decltype(&curl_multi_info_read) multi_info_read = nullptr;
    decltype(&curl_share_init) share_init = nullptr;
    decltype(&curl_share_setopt) share_setopt = nullptr;
    decltype(&curl_slist_append) slist_append = nullptr;
    decltype(&curl_slist_free_all) slist_free_all = nullptr;
};

// The library loaded and set up (curl_global_init) by the first call of the process; every later
// call, from any thread, returns the same. nullptr when it could not be loaded or set up.
const CurlCalls* curl_calls();

// Why curl_calls() returned nullptr, in words for the user; empty when it did not.
const std::string& curl_load_failure();

}  // namespace net
