#include "service/CookieStore.h"

#include "service/CurlLibraryFile.h"
#include "service/SharedTransferState.h"

#include <utility>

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

SharedTransferState::SharedTransferState(std::string curlLibraryFile)
    : curlLibraryFile_(std::move(curlLibraryFile)) {}

const CurlLibrary& SharedTransferState::curl() {
    std::call_once(startOnce_, [this] {
        start();
        loadAttempted_ = true;
    });
    return curl_;
}

CURLSH* SharedTransferState::share() {
    curl();
    return share_;
}

void SharedTransferState::start() {
    curl_ = CurlLibrary::load(curlLibraryFile_);
    if (!curl_.loaded()) {
        return;
    }
    curl_.globalInit(CURL_GLOBAL_DEFAULT);
    share_ = curl_.shareInit();
    if (share_ == nullptr) {
        return;
    }
    curl_.shareSetopt(share_, CURLSHOPT_LOCKFUNC, &lockShared);
    curl_.shareSetopt(share_, CURLSHOPT_UNLOCKFUNC, &unlockShared);
    curl_.shareSetopt(share_, CURLSHOPT_USERDATA, this);
    curl_.shareSetopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    // Kept-alive connections serve both clients. libcurl's pool is not safe for two transfers
    // at once on different threads; the program never runs two exchanges at once.
    curl_.shareSetopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
    curl_.shareSetopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
}

// The clients are gone by now (CookieStore outlives them), so nothing runs beside this.
SharedTransferState::~SharedTransferState() {
    if (!started()) {
        return;
    }
    if (share_ != nullptr) {
        curl_.shareCleanup(share_);
    }
    curl_.globalCleanup();
}

CookieStore::CookieStore() : CookieStore(std::string(build_settings::kCurlLibraryFile)) {}

CookieStore::CookieStore(std::string curlLibraryFile)
    : shared_(std::make_unique<SharedTransferState>(std::move(curlLibraryFile))) {}

CookieStore::~CookieStore() = default;

bool CookieStore::transfersStarted() const {
    return shared_->started();
}

namespace {

using EasyHandle = CurlOwned<CURL>;

// A handle that sees the shared cookies; null without a share, when no client shares any.
EasyHandle cookieHandle(SharedTransferState& shared) {
    CURLSH* share = shared.share();  // sets libcurl up, as a client's first exchange does
    if (share == nullptr) {
        return nullptr;
    }
    const CurlLibrary& curl = shared.curl();
    EasyHandle handle(curl.easyInit(), {curl.easyCleanup});
    if (handle) {
        curl.easySetopt(handle.get(), CURLOPT_SHARE, share);
        curl.easySetopt(handle.get(), CURLOPT_COOKIEFILE, "");  // turns the cookie engine on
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
    const CurlLibrary& curl = shared_->curl();
    curl_slist* list = nullptr;
    if (curl.easyGetinfo(handle.get(), CURLINFO_COOKIELIST, &list) == CURLE_OK) {
        for (const curl_slist* item = list; item != nullptr; item = item->next) {
            lines.emplace_back(item->data);
        }
    }
    curl.slistFreeAll(list);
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
        shared_->curl().easySetopt(handle.get(), CURLOPT_COOKIELIST, line.c_str());
    }
}

}  // namespace vorpa
