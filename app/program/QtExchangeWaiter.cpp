#include "app/program/QtExchangeWaiter.h"

#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QWidget>
#include <atomic>
#include <thread>
#include <utility>

#include "app/program/HeldInput.h"
#include "service/ExchangeTurns.h"

namespace vorpa {

QtExchangeWaiter::QtExchangeWaiter(QWidget& window)
    : window_(&window),
      heldInput_(new HeldInput(&window)),
      turns_(std::make_unique<ExchangeTurns>([this](std::function<void()> task) {
          // Thread-safe: the task runs on this object's thread from its event loop.
          QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
      })) {
    window.installEventFilter(this);
}

QtExchangeWaiter::~QtExchangeWaiter() {
    endExchanges();
    if (!window_.isNull()) {
        window_->removeEventFilter(this);
    }
}

void QtExchangeWaiter::endExchanges() {
    turns_->end();
}

bool QtExchangeWaiter::startExchange(std::function<void()> exchange, std::function<void()> abort,
                                     std::function<void(bool ran)> finished) {
    return turns_->start({std::move(exchange), std::move(abort), std::move(finished)});
}

bool QtExchangeWaiter::eventFilter(QObject* watched, QEvent* event) {
    // The window is closing: the exchange waited for is cut, and nothing waits any more.
    if (watched == window_ && event->type() == QEvent::Close && open_) {
        open_ = false;
        if (exchangeLoop_ != nullptr) {
            (*abortExchange_)();
            exchangeLoop_->quit();
        }
        if (!heldInput_.isNull()) {
            heldInput_->drop();
        }
    }
    return QObject::eventFilter(watched, event);
}

bool QtExchangeWaiter::awaitExchange(const std::function<void()>& exchange,
                                     const std::function<void()>& abort) {
    // One exchange at a time: the handlers never overlap two, and libcurl's shared pool
    // must not see two transfers at once.
    if (!windowOpen() || exchangeLoop_ != nullptr) {
        return false;
    }
    QEventLoop loop;
    exchangeLoop_ = &loop;
    abortExchange_ = &abort;
    heldInput_->hold();
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);

    // A started exchange on the wire ends first: this one waits for it as for its own reply,
    // and goes before any started after it.
    bool onWire = turns_->claim([&loop] { loop.quit(); });
    if (!onWire) {
        loop.exec();
        onWire = windowOpen();
    }
    if (onWire) {
        std::atomic<bool> finished{false};
        // Only the worker touches libcurl until it has finished; the quit it posts reaches the
        // loop even when the exchange ends before the loop has started.
        std::thread worker([&] {
            exchange();
            finished.store(true);
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        loop.exec();
        if (!finished.load()) {
            // The window closed, or the program is leaving its event loop: no waiting for the
            // server. The abort wakes the transfer at once.
            abort();
        }
        worker.join();
        turns_->release();
    } else {
        turns_->withdraw();  // closed while waiting for the wire: this exchange never starts
    }

    QGuiApplication::restoreOverrideCursor();
    exchangeLoop_ = nullptr;
    abortExchange_ = nullptr;
    if (!heldInput_.isNull()) {
        if (!windowOpen()) {
            heldInput_->drop();
        }
        heldInput_->release();
    }
    return onWire;
}

}  // namespace vorpa
