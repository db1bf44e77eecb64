#pragma once

// How the program waits for the service on the Qt event loop: the main window's requests run on
// a worker thread while the window stays alive, and the number board's start from the event
// loop and hear of their end through it, one exchange on the wire at a time
// (service/ExchangeTurns.h). The window knows nothing of it: the waiter watches it for its close.

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

#include "service/ExchangeWaiter.h"

class QEvent;
class QEventLoop;
class QWidget;

namespace vorpa {

class ExchangeTurns;
class HeldInput;

class QtExchangeWaiter : public QObject, public ExchangeWaiter {
  public:
    // `window` is the one kept alive during a wait and whose input is held; once it is closed
    // (or gone), no exchange waits any more. It accepts every close.
    explicit QtExchangeWaiter(QWidget& window);
    // Ends the exchanges (endExchanges).
    ~QtExchangeWaiter() override;
    QtExchangeWaiter(const QtExchangeWaiter&) = delete;
    QtExchangeWaiter& operator=(const QtExchangeWaiter&) = delete;

    // Runs the exchange on a worker thread while this thread keeps the window alive in a
    // nested event loop: it repaints and can be closed, a busy cursor shows, and the user's
    // clicks and keys are held until the exchange has ended (HeldInput). Closing the window
    // aborts the exchange; once closed, no exchange starts. When an exchange started by
    // startExchange is on the wire, this one waits for it the same way, then goes.
    bool awaitExchange(const std::function<void()>& exchange,
                       const std::function<void()>& abort) override;

    // Exchanges started from the event loop (the number board's): one on the wire at a time
    // with the window's own, in turn; `finished` is delivered through the event loop. They go
    // on after the window is closed, until endExchanges.
    bool startExchange(std::function<void()> exchange, std::function<void()> abort,
                       std::function<void(bool ran)> finished) override;
    // Aborts the started exchange on the wire and drops the queued ones (each finished(false));
    // none starts afterwards. Before the service clients go; the destructor does it too.
    void endExchanges();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool windowOpen() const { return open_ && !window_.isNull(); }

    QPointer<QWidget> window_;
    // Belongs to the window, and goes with it.
    QPointer<HeldInput> heldInput_;
    bool open_ = true;
    // The exchange in flight, if any: its event loop and how to abort it.
    QEventLoop* exchangeLoop_ = nullptr;
    const std::function<void()>* abortExchange_ = nullptr;
    std::unique_ptr<ExchangeTurns> turns_;
};

}  // namespace vorpa
