#pragma once

// Ctrl+C (SIGINT) and SIGTERM as something the program can wait on. The signal handler only
// raises a flag and writes a byte to a pipe; every wait of the program (a pause, an exchange,
// the password prompt) polls that pipe beside what it waits for, so an interrupt ends it at
// once instead of after a sleep.

#include <functional>

#include "service/ExchangeWaiter.h"

namespace vorpa::cli {

class Interrupt {
  public:
    // Installs the handlers; one instance per process.
    Interrupt();
    // Restores the handlers found before.
    ~Interrupt();
    Interrupt(const Interrupt&) = delete;
    Interrupt& operator=(const Interrupt&) = delete;

    bool raised() const;
    // The signal that was caught last, 0 when none.
    int signalNumber() const;
    // Forgets a caught signal, so that a last request (the release after an interrupted wait)
    // can still run; a new Ctrl+C interrupts that one too.
    void clear();

    // Readable once a signal has been caught.
    int fd() const;

    // Sleeps `milliseconds`; false when a signal came first (at once, without sleeping on).
    bool pause(long long milliseconds) const;
};

// Waits for each exchange of the service clients while watching for Ctrl+C: the exchange runs
// on a worker thread, and a signal aborts it, which ends it promptly.
class InterruptibleWaiter : public ExchangeWaiter {
  public:
    explicit InterruptibleWaiter(const Interrupt& interrupt) : interrupt_(interrupt) {}

    bool awaitExchange(const std::function<void()>& exchange,
                       const std::function<void()>& abort) override;

  private:
    const Interrupt& interrupt_;
};

}  // namespace vorpa::cli
