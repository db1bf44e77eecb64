/*
 * Decides when a window on the history reads again, with two timers on the window's thread. A
 * repeating one calls check(), which fetches the file's stamp in the background and reports a
 * change when it differs from the last. A zero-length single shot gathers a burst of recorded()
 * calls into one read.
 */
#include "app/historywindow/HistoryFollower.h"

#include <QTimer>
#include <QWidget>
#include <utility>

#include "app/historywindow/ReadInBackground.h"
#include "history/HistoryStore.h"

namespace vorpa {

HistoryFollower::HistoryFollower(QWidget& window, HistoryReader& reader, int changeCheckMs,
                                 std::function<void()> readRecorded,
                                 std::function<void(Change)> changed)
    : QObject(&window), window_(window), reader_(reader), changed_(std::move(changed)) {
    changeCheck_ = new QTimer(this);
    changeCheck_->setInterval(changeCheckMs);
    connect(changeCheck_, &QTimer::timeout, this, &HistoryFollower::check);
    // A burst of records (an SMS and its release) is read once.
    recordedSoon_ = new QTimer(this);
    recordedSoon_->setSingleShot(true);
    recordedSoon_->setInterval(0);
    connect(recordedSoon_, &QTimer::timeout, this, std::move(readRecorded));
}

void HistoryFollower::start() {
    changeCheck_->start();
}

void HistoryFollower::stop() {
    changeCheck_->stop();
    recordedSoon_->stop();
}

void HistoryFollower::recorded() {
    if (window_.isVisible()) {
        recordedSoon_->start();
    }
}

void HistoryFollower::check() {
    readInBackground(
        reader_, this,
        [](HistoryStore* store) {
            return store != nullptr ? std::optional(store->changeStamp()) : std::nullopt;
        },
        [this](std::optional<std::uint64_t> stamp) {
            // Set on every answer, even one that returns below: if the first look found no file,
            // the file's later appearance is reported with firstLook false.
            const bool firstLook = !std::exchange(looked_, true);
            if (stamp == stamp_) {
                return;
            }
            // Stored before the callback, so that a check made from within it does not report the
            // same stamp again.
            stamp_ = stamp;
            changed_({firstLook, stamp.has_value()});
        });
}

}  // namespace vorpa
