#pragma once

#include <memory>
#include <string>
#include <vector>

namespace vorpa {

class SharedTransferState;

// The one cookie store of the process: every ServiceClient attached to it sends the cookies
// that any reply on any of them has set. The clients also keep their idle connections here,
// so an action reuses the connection the previous one left open, whichever client made it.
// It holds libcurl's process set-up too, made when the first client opens its first exchange,
// so it must be created before and destroyed after the clients that use it.
class CookieStore {
  public:
    // libcurl is loaded from the file the program was built against, on the first exchange.
    CookieStore();
    // The same with libcurl loaded from `curlLibraryFile` (a name the dynamic loader looks up,
    // or a path); when it cannot be loaded, every exchange fails as ExchangeFailure::NoTransport.
    explicit CookieStore(std::string curlLibraryFile);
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

    // Whether libcurl has been loaded and set up: not before a client opens its first exchange
    // or the cookies are read or added.
    bool transfersStarted() const;

  private:
    std::unique_ptr<SharedTransferState> shared_;
};

}  // namespace vorpa
