#pragma once

// Internal to the service library: the libcurl share handle behind CookieStore. Include it
// only from the library's own sources, never from a public header.

#include <curl/curl.h>

#include <array>
#include <mutex>

namespace vorpa {

struct SharedTransferState {
    SharedTransferState();
    ~SharedTransferState();
    SharedTransferState(const SharedTransferState&) = delete;
    SharedTransferState& operator=(const SharedTransferState&) = delete;

    // Cookies, the connection pool and resolved names of every client; null when libcurl
    // could not make one, and then each client keeps its own.
    CURLSH* share = nullptr;
    // A transfer may run on a worker thread, so every kind of shared data has its own lock.
    std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;
};

}  // namespace vorpa
