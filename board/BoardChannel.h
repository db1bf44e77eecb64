#pragma once

// How the number board reaches the service: one request at a time, never waiting for it. The
// board hands over a form body and goes on; the reply comes back through `done`.

#include <functional>
#include <string>

#include "service/ExchangeFailure.h"

namespace vorpa {

struct BoardReply {
    std::string text;  // the body as received; empty when no answer came
    // Why no good answer came (an answer of status 400 or above counts as none here: its body
    // is an error page, not the service's reply); Kind::None when one did.
    ExchangeFailure failure;

    bool answered() const { return !failure.failed(); }
};

class BoardChannel {
  public:
    virtual ~BoardChannel() = default;

    // Sends `body` (a whole form body) to the action endpoint. `done` is called exactly once
    // with the reply, on the thread that sent it: later, from its event loop, for a channel
    // that has one; a channel without one may call it before send returns.
    virtual void send(std::string body, std::function<void(BoardReply)> done) = 0;
};

}  // namespace vorpa
