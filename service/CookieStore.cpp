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

namespace {

struct EasyDeleter {
    void operator()(CURL* h) const { curl_easy_cleanup(h); }
};

// A handle that sees the shared cookies; null without a share, when no client shares any.
std::unique_ptr<CURL, EasyDeleter> cookieHandle(const SharedTransferState& shared) {
    if (shared.share == nullptr) {
        return nullptr;
    }
    std::unique_ptr<CURL, EasyDeleter> handle(curl_easy_init());
    if (handle) {
        curl_easy_setopt(handle.get(), CURLOPT_SHARE, shared.share);
        curl_easy_setopt(handle.get(), CURLOPT_COOKIEFILE, "");  // turns the cookie engine on
    }
    return handle;
}

}  // namespace

std::vector<std::string> CookieStore::cookieLines() const {
    std::vector<std::string> lines;
    const auto handle = cookieHandle(*shared_);
    if (!handle) {
        return lines;
    }
    curl_slist* list = nullptr;
    if (curl_easy_getinfo(handle.get(), CURLINFO_COOKIELIST, &list) == CURLE_OK) {
        for (const curl_slist* item = list; item != nullptr; item = item->next) {
            lines.emplace_back(item->data);
        }
    }
    curl_slist_free_all(list);
    return lines;
}

void CookieStore::addCookieLines(const std::vector<std::string>& lines) {
    const auto handle = cookieHandle(*shared_);
    if (!handle) {
        return;
    }
    for (const std::string& line : lines) {
        // Only a cookie-file line: a "Set-Cookie:" or a command such as "ALL" would do more.
        if (line.find('\t') == std::string::npos || line.find('\n') != std::string::npos) {
            continue;
        }
        curl_easy_setopt(handle.get(), CURLOPT_COOKIELIST, line.c_str());
    }
}

}  // namespace vorpa
