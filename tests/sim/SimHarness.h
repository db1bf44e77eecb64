#pragma once

// Runs a SimServer on a free loopback port and talks to it over real HTTP, writing form
// bodies the way the client does: GBK values, structure bytes percent-encoded.

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "sim/SimServer.h"
#include "tests/support/TestText.h"

namespace vorpa::sim::testing {

using vorpa::testing::gbk;

using Fields = std::vector<std::pair<std::string, std::string>>;  // UTF-8 names and values

struct Reply {
    int status = 0;    // 0 when no answer came
    std::string body;  // bytes as received
    std::string contentType;
    std::string setCookie;
};

struct Session {
    std::string uid;  // UTF-8
    std::string token;
    std::string cookie = {};  // the session cookie of the login, as a Cookie header value
};

// Options for tests: a short SMS delay unless a test needs the code to stay away.
SimOptions testOptions(std::chrono::milliseconds smsDelay = std::chrono::milliseconds(60),
                       int maxNumbers = 5);

class SimHarness {
  public:
    explicit SimHarness(SimOptions options = testOptions(), SimData data = demoData());
    ~SimHarness();

    SimServer& server() { return server_; }

    // POSTs "action=ACTION&name=value..." with every value converted to GBK.
    Reply call(const std::string& action, const Fields& fields);
    // The same carrying the session's uid and token first.
    Reply call(const Session& session, const std::string& action, const Fields& fields = {});
    Reply postRaw(const std::string& path, const std::string& body,
                  const std::string& contentType = "application/x-www-form-urlencoded");
    Reply get(const std::string& pathAndQuery);

    // Logs in and returns the session; an empty token when the login was refused.
    Session login(const std::string& uid, const std::string& password);
    // The project list as the client asks for it, carrying `cookie` (a Cookie header value;
    // none when empty).
    Reply projectList(const std::string& cookie);
    // Rents a number; the part before the first "|" of the reply, or the whole reply.
    std::string rent(const Session& session, int pid);

    // Lines the server logged so far.
    std::vector<std::string> logLines() const;

  private:
    Reply send(const std::string& method, const std::string& path, const std::string& body,
               const std::string& contentType, const std::string& cookie = {});

    std::shared_ptr<std::mutex> logMutex_;
    std::shared_ptr<std::vector<std::string>> log_;
    SimServer server_;
};

// Repeats `request` until `done` holds for its reply or five seconds have passed; returns the
// last reply.
Reply pollUntil(const std::function<Reply()>& request,
                const std::function<bool(const Reply&)>& done);

// Whether the receiving list `list` (GBK) shows the SMS of `number` as arrived.
bool smsArrived(const Reply& list, const std::string& number);

// The account's balance in cents, or -1 when there is no such account.
long long cents(SimServer& server, const std::string& account);

// UTF-8 to GBK bytes, for comparing GBK replies.

}  // namespace vorpa::sim::testing
