#include "service/CookieStore.h"

#include "service/SharedTransferState.h"

namespace vorpa {
namespace {

void lockShared(CURL*, curl_lock_data data, curl_lock_access, void* user) {
    auto* state = static_cast<SharedTransferState*>(user);
    if (data >= 0 && data < CURL_LOCK_DATA_LAST) {
        state->locks[static_cast<std::size_t>(data)].lock();
    }
}

void unlockShared(CURL*, curl_lock_data data, void* user) {
    auto* state = static_cast<SharedTransferState*>(user);
    if (data >= 0 && data < CURL_LOCK_DATA_LAST) {
        state->locks[static_cast<std::size_t>(data)].unlock();
    }
}

}  // namespace

SharedTransferState::SharedTransferState() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    share = curl_share_init();
    if (share == nullptr) {
        return;
    }
    curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &lockShared);
    curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &unlockShared);
    curl_share_setopt(share, CURLSHOPT_USERDATA, this);
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    // Kept-alive connections serve both clients. libcurl's pool is not safe for two transfers
    // at once on different threads; the program never runs two exchanges at once.
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
}

SharedTransferState::~SharedTransferState() {
    if (share != nullptr) {
        curl_share_cleanup(share);
    }
    curl_global_cleanup();
}

CookieStore::CookieStore() : shared_(std::make_unique<SharedTransferState>()) {}

CookieStore::~CookieStore() = default;

}  // namespace vorpa
