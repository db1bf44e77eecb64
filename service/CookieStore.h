#pragma once

#include <memory>
#include <string>
#include <vector>

namespace vorpa {

struct SharedTransferState;

// The one cookie store of the process: every ServiceClient attached to it sends the cookies
// that any reply on any of them has set. The clients also keep their idle connections here,
// so an action reuses the connection the previous one left open, whichever client made it.
// It holds libcurl's process set-up too, so it must be created before and destroyed after the
// clients that use it.
class CookieStore {
  public:
    CookieStore();
    ~CookieStore();
    CookieStore(const CookieStore&) = delete;
    CookieStore& operator=(const CookieStore&) = delete;

    // The cookies held, one line of a Netscape cookie file each, so that a program can keep its
    // session from one run to the next. They are secrets: never print or log them.
    std::vector<std::string> cookieLines() const;
    // Takes in cookies given as such lines (as cookieLines gives them); a line that cannot be
    // read is skipped, and a cookie of the same name, domain and path is replaced.
    void addCookieLines(const std::vector<std::string>& lines);

    // What the clients share; defined in service/SharedTransferState.h.
    SharedTransferState& shared() const { return *shared_; }

  private:
    std::unique_ptr<SharedTransferState> shared_;
};

}  // namespace vorpa
