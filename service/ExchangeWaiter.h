#pragma once

#include <functional>

namespace vorpa {

// How the thread that sends a request waits for its exchange. Without a waiter the exchange
// runs right in the sending call; a window supplies one that keeps itself alive meanwhile
// (repaints, closing) while the caller still reads its reply on the next line.
class ExchangeWaiter {
  public:
    virtual ~ExchangeWaiter() = default;

    // Runs `exchange` to its end, on whatever thread, and returns once it has ended. `abort`
    // may be called meanwhile from the waiting thread and makes `exchange` end promptly.
    // Returns false, without running `exchange`, when no exchange may start any more (the
    // window is gone, or another exchange is still waited for).
    virtual bool awaitExchange(const std::function<void()>& exchange,
                               const std::function<void()>& abort) = 0;

    // Starts `exchange` without waiting for it: it runs on another thread once the channel is
    // free, one exchange on the wire at a time, and `finished` is called afterwards on this
    // thread, from its event loop (never inside this call), with true once it has run, or
    // false when it never will (the waiter is ending its exchanges). `abort` may be called
    // from this thread meanwhile. False, calling nothing, when the waiter starts none: it has
    // no event loop to report back through (the default), or it has ended its exchanges.
    virtual bool startExchange(std::function<void()> /*exchange*/, std::function<void()> /*abort*/,
                               std::function<void(bool ran)> /*finished*/) {
        return false;
    }
};

}  // namespace vorpa
