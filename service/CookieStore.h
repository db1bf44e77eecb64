#pragma once

#include <curl/curl.h>

namespace vorpa {

// The one cookie store of the process: every ServiceClient attached to it sends the cookies
// that any reply on any of them has set. It also holds libcurl's process set-up, so it must
// be created before and destroyed after the clients that use it.
class CookieStore {
  public:
    CookieStore();
    ~CookieStore();
    CookieStore(const CookieStore&) = delete;
    CookieStore& operator=(const CookieStore&) = delete;

    CURLSH* handle() const { return share_; }

  private:
    CURLSH* share_;
};

}  // namespace vorpa
