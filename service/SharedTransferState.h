#pragma once

// Internal to the service library: the libcurl share handle behind CookieStore. Include it
// only from the library's own sources, never from a public header.

#include <curl/curl.h>

#include <array>
#include <atomic>
#include <mutex>
#include <string>

#include "service/CurlLibrary.h"

namespace vorpa {

class SharedTransferState {
  public:
    // `curlLibraryFile`: the libcurl to load on the first exchange.
    explicit SharedTransferState(std::string curlLibraryFile);
    ~SharedTransferState();
    SharedTransferState(const SharedTransferState&) = delete;
    SharedTransferState& operator=(const SharedTransferState&) = delete;

    // libcurl, loaded and set up for the process on the first call, from whichever thread makes
    // it: start-up does not pay for it (loading it, OpenSSL's set-up among others), only the
    // first exchange does. Every client calls this (or share()) before using libcurl, and uses
    // it only when loaded() holds.
    const CurlLibrary& curl();

    // Cookies, the connection pool and resolved names of every client; null when libcurl
    // could not make one (or was not loaded), and then each client keeps its own. Sets libcurl
    // up as curl() does.
    CURLSH* share();

    // Whether libcurl has been loaded and set up by this store.
    bool started() const { return loadAttempted() && curl_.loaded(); }
    // Whether curl() has run its loading already, successfully or not: a call now is cheap (and
    // the library no longer changes).
    bool loadAttempted() const { return loadAttempted_.load(); }

    // A transfer may run on a worker thread, so every kind of shared data has its own lock.
    std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;

  private:
    void start();

    std::string curlLibraryFile_;
    CurlLibrary curl_;
    std::once_flag startOnce_;
    std::atomic<bool> loadAttempted_{false};
    CURLSH* share_ = nullptr;
};

}  // namespace vorpa
