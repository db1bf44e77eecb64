/*
 * Fills a table of libcurl function pointers from a library opened at run time, then checks that
 * its version is new enough. Failure is reported only through the table's `error` text, which
 * loaded() tests, so a caller must ask loaded() before calling through any pointer.
 */
#include "service/CurlLibrary.h"

#include <dlfcn.h>

#include "service/CurlLibraryFile.h"

namespace vorpa {
namespace {

// Looks up symbols one by one and writes failures straight into the table's own `error`, held by
// reference.
class Binder {
  public:
    Binder(void* handle, std::string& error) : handle_(handle), error_(error) {}

    template <typename Function>
    void bind(Function& slot, const char* name) {
        // The pointer type comes from the slot, not from the symbol, so the compiler cannot notice
        // a name paired with the wrong slot.
        slot = reinterpret_cast<Function>(dlsym(handle_, name));
        // Only the first missing function is named; later lookups still run.
        if (slot == nullptr && error_.empty()) {
            error_ = std::string("libcurl lacks ") + name;
        }
    }

  private:
    void* handle_;
    std::string& error_;
};

}  // namespace

CurlLibrary CurlLibrary::load(const std::string& fileName) {
    CurlLibrary curl;
    // RTLD_LOCAL: its symbols serve this table only; RTLD_NODELETE: see the header.
    void* handle = dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (handle == nullptr) {
        // dlerror may return null, and a std::string must not be built from that.
        const char* why = dlerror();
        curl.error = why != nullptr ? why : fileName + ": cannot be loaded";
        return curl;
    }
    Binder binder(handle, curl.error);
    binder.bind(curl.versionInfo, "curl_version_info");
    binder.bind(curl.globalInit, "curl_global_init");
    binder.bind(curl.globalCleanup, "curl_global_cleanup");
    binder.bind(curl.easyStrerror, "curl_easy_strerror");
    binder.bind(curl.free, "curl_free");
    binder.bind(curl.shareInit, "curl_share_init");
    binder.bind(curl.shareSetopt, "curl_share_setopt");
    binder.bind(curl.shareCleanup, "curl_share_cleanup");
    binder.bind(curl.easyInit, "curl_easy_init");
    binder.bind(curl.easyReset, "curl_easy_reset");
    binder.bind(curl.easySetopt, "curl_easy_setopt");
    binder.bind(curl.easyGetinfo, "curl_easy_getinfo");
    binder.bind(curl.easyCleanup, "curl_easy_cleanup");
    binder.bind(curl.slistAppend, "curl_slist_append");
    binder.bind(curl.slistFreeAll, "curl_slist_free_all");
    binder.bind(curl.multiInit, "curl_multi_init");
    binder.bind(curl.multiAddHandle, "curl_multi_add_handle");
    binder.bind(curl.multiRemoveHandle, "curl_multi_remove_handle");
    binder.bind(curl.multiPerform, "curl_multi_perform");
    binder.bind(curl.multiInfoRead, "curl_multi_info_read");
    binder.bind(curl.multiPoll, "curl_multi_poll");
    binder.bind(curl.multiWakeup, "curl_multi_wakeup");
    binder.bind(curl.multiCleanup, "curl_multi_cleanup");
    binder.bind(curl.urlInit, "curl_url");
    binder.bind(curl.urlSet, "curl_url_set");
    binder.bind(curl.urlGet, "curl_url_get");
    binder.bind(curl.urlCleanup, "curl_url_cleanup");
    // versionInfo itself may be among the missing functions, so it is not called until all were
    // found.
    if (!curl.loaded()) {
        return curl;
    }
    const curl_version_info_data* info = curl.versionInfo(CURLVERSION_NOW);
    // version_num packs major, minor and patch into one byte each (8.5.0 is 0x080500), so a plain
    // comparison orders versions. Setting `error` makes loaded() false even though every pointer
    // is filled.
    if (info == nullptr || info->version_num < build_settings::kCurlOldestVersion) {
        curl.error = std::string("libcurl ") + (info != nullptr ? info->version : "?") +
                     " is too old (" + build_settings::kCurlOldestVersionText +
                     " or newer is needed)";
    }
    return curl;
}

}  // namespace vorpa
