#pragma once

// How the number board reaches the service: one request at a time, never waiting for it. The
// board hands over a form body and goes on; the reply comes back through `done`, whole (text,
// status, failure), so that the board reads it by the same rules as the main window.

#include <functional>
#include <string>

#include "protocol/ServiceReply.h"

namespace vorpa {

class BoardChannel {
  public:
    virtual ~BoardChannel() = default;

    // Sends `body` (a whole form body) to the action endpoint. `done` is called exactly once
    // with the reply, on the thread that sent it: later, from its event loop, for a channel
    // that has one; a channel without one may call it before send returns.
    virtual void send(std::string body, std::function<void(ServiceReply)> done) = 0;
};

}  // namespace vorpa
