#pragma once

// Internal to the service library: the libcurl share handle behind CookieStore. Include it
// only from the library's own sources, never from a public header.

#include <curl/curl.h>

#include <array>
#include <atomic>
#include <mutex>

namespace vorpa {

class SharedTransferState {
  public:
    SharedTransferState() = default;
    ~SharedTransferState();
    SharedTransferState(const SharedTransferState&) = delete;
    SharedTransferState& operator=(const SharedTransferState&) = delete;

    // Cookies, the connection pool and resolved names of every client; null when libcurl
    // could not make one, and then each client keeps its own. libcurl is set up for the
    // process on the first call, from whichever thread makes it: start-up does not pay for
    // it (OpenSSL's set-up among others), only the first exchange does. Every client calls
    // this before any other libcurl function.
    CURLSH* share();

    // Whether share() has been called: libcurl has been set up by this store.
    bool started() const { return started_.load(); }

    // A transfer may run on a worker thread, so every kind of shared data has its own lock.
    std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;

  private:
    void start();

    std::once_flag startOnce_;
    std::atomic<bool> started_{false};
    CURLSH* share_ = nullptr;
};

}  // namespace vorpa
