#pragma once

// Internal to the service library: libcurl's functions, looked up in the library when the first
// exchange needs them rather than bound at start-up: loading libcurl and the two dozen libraries
// under it (TLS, IDN, compression, ...) would lengthen every start-up, and the first screen needs
// none of them. Include this only from the
// library's own sources.

#include <curl/curl.h>

#include <memory>
#include <string>

namespace vorpa {

// Owns what a libcurl function made and frees it with the loaded library's function for that,
// e.g. CurlOwned<CURLU>(curl.urlInit(), curl.urlCleanup).
template <typename T, typename Pointee = T>
struct CurlRelease {
    void (*release)(Pointee*) = nullptr;
    void operator()(T* p) const { release(p); }
};
template <typename T, typename Pointee = T>
using CurlOwned = std::unique_ptr<T, CurlRelease<T, Pointee>>;

struct CurlLibrary {
    // Loads the library by its file name (the build's is kCurlLibraryFile) and looks up every
    // function below. The dynamic loader keeps one copy per process however often it is loaded,
    // and it is never unloaded: the TLS library under it cannot be unloaded safely.
    static CurlLibrary load(const std::string& fileName);

    // Why the library cannot serve; empty when every function was found in a version new
    // enough for what the channel asks of it.
    std::string error;
    bool loaded() const { return error.empty(); }

    decltype(&::curl_version_info) versionInfo = nullptr;
    decltype(&::curl_global_init) globalInit = nullptr;
    decltype(&::curl_global_cleanup) globalCleanup = nullptr;
    decltype(&::curl_easy_strerror) easyStrerror = nullptr;
    decltype(&::curl_free) free = nullptr;

    decltype(&::curl_share_init) shareInit = nullptr;
    decltype(&::curl_share_setopt) shareSetopt = nullptr;
    decltype(&::curl_share_cleanup) shareCleanup = nullptr;

    decltype(&::curl_easy_init) easyInit = nullptr;
    decltype(&::curl_easy_reset) easyReset = nullptr;
    decltype(&::curl_easy_setopt) easySetopt = nullptr;
    decltype(&::curl_easy_getinfo) easyGetinfo = nullptr;
    decltype(&::curl_easy_cleanup) easyCleanup = nullptr;

    decltype(&::curl_slist_append) slistAppend = nullptr;
    decltype(&::curl_slist_free_all) slistFreeAll = nullptr;

    decltype(&::curl_multi_init) multiInit = nullptr;
    decltype(&::curl_multi_add_handle) multiAddHandle = nullptr;
    decltype(&::curl_multi_remove_handle) multiRemoveHandle = nullptr;
    decltype(&::curl_multi_perform) multiPerform = nullptr;
    decltype(&::curl_multi_info_read) multiInfoRead = nullptr;
    decltype(&::curl_multi_poll) multiPoll = nullptr;
    decltype(&::curl_multi_wakeup) multiWakeup = nullptr;
    decltype(&::curl_multi_cleanup) multiCleanup = nullptr;

    decltype(&::curl_url) urlInit = nullptr;
    decltype(&::curl_url_set) urlSet = nullptr;
    decltype(&::curl_url_get) urlGet = nullptr;
    decltype(&::curl_url_cleanup) urlCleanup = nullptr;
};

}  // namespace vorpa
