#include "app/widgets/AfterFirstPaint.h"

#include <QEvent>
#include <QTimer>
#include <utility>

namespace vorpa {
namespace {

// Watches the window's paint events; the first one posts the work, which therefore runs after
// the whole frame is painted and flushed, and then the watch goes.
class FirstPaintWatch : public QObject {
  public:
    FirstPaintWatch(QWidget& window, std::function<void()> work)
        : QObject(&window), work_(std::move(work)) {
        window.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && work_) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, watched, std::exchange(work_, {}));
            deleteLater();
        }
        return false;
    }

  private:
    std::function<void()> work_;
};

}  // namespace

void afterFirstPaint(QWidget& window, std::function<void()> work) {
    new FirstPaintWatch(window, std::move(work));
}

}  // namespace vorpa
