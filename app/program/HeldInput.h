#pragma once

// Holds the user's input to one window while the program waits for a service reply, and hands
// it back afterwards in the order it came: a click made meanwhile takes effect once the
// reply is handled, neither dropped nor run in the middle of the action. Everything else
// (painting, moving, the close button, timers) goes on as usual.

#include <QObject>
#include <QPointer>
#include <memory>
#include <set>
#include <utility>
#include <vector>

class QEvent;
class QWidget;

namespace vorpa {

class HeldInput : public QObject {
  public:
    // Watches the input of `window` and its children from now on (an application-wide
    // filter); lets it through while not holding.
    explicit HeldInput(QWidget* window);
    ~HeldInput() override;
    HeldInput(const HeldInput&) = delete;
    HeldInput& operator=(const HeldInput&) = delete;

    // Starts holding; holds nest.
    void hold() { ++holds_; }
    // Ends one hold. When the last one ends, the held input is posted back to its receivers,
    // in order, to run once the program returns to its event loop.
    void release();
    // Forgets what is held (the window is going away).
    void drop() { held_.clear(); }

  protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;

  private:
    bool belongsToWindow(const QObject* receiver) const;

    QWidget* window_;
    int holds_ = 0;
    std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> held_;
    // Input posted back and not yet delivered: if a modal dialog blocks the window by then,
    // it is dropped as the window system would drop a click on a blocked window.
    std::set<const QEvent*> handedBack_;
};

}  // namespace vorpa
