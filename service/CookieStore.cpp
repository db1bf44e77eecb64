#include "service/CookieStore.h"

namespace vorpa {

CookieStore::CookieStore() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    share_ = curl_share_init();
    if (share_ != nullptr) {
        curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    }
}

CookieStore::~CookieStore() {
    if (share_ != nullptr) {
        curl_share_cleanup(share_);
    }
    curl_global_cleanup();
}

}  // namespace vorpa
