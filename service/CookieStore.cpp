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

CURLSH* SharedTransferState::share() {
    std::call_once(startOnce_, [this] { start(); });
    return share_;
}

void SharedTransferState::start() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    started_ = true;
    share_ = curl_share_init();
    if (share_ == nullptr) {
        return;
    }
    curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, &lockShared);
    curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &unlockShared);
    curl_share_setopt(share_, CURLSHOPT_USERDATA, this);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    // Kept-alive connections serve both clients. libcurl's pool is not safe for two transfers
    // at once on different threads; the program never runs two exchanges at once.
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
}

// The clients are gone by now (CookieStore outlives them), so nothing runs beside this.
SharedTransferState::~SharedTransferState() {
    if (!started_) {
        return;
    }
    if (share_ != nullptr) {
        curl_share_cleanup(share_);
    }
    curl_global_cleanup();
}

CookieStore::CookieStore() : shared_(std::make_unique<SharedTransferState>()) {}

CookieStore::~CookieStore() = default;

bool CookieStore::transfersStarted() const {
    return shared_->started();
}

}  // namespace vorpa
