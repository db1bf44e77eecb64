#pragma once

// How a window on the history file follows new records while it shows: this client's own at
// once (recorded(); a burst of them is read once), other programs' within a change check's
// interval (the file's change stamp, read on the window's reading thread). The window says
// what to read again and which changes are worth it; this says when.

#include <QObject>
#include <cstdint>
#include <functional>
#include <optional>

class QTimer;
class QWidget;

namespace vorpa {

class HistoryReader;

class HistoryFollower : public QObject {
    Q_OBJECT

  public:
    // What a change check found when the stamp was not the one seen before.
    struct Change {
        // The first check answered: it notes where the file stands (the window's first read
        // follows it) rather than telling of a change.
        bool firstLook = false;
        // The file is there now (it may have gone: a stamp no longer read).
        bool fileThere = false;
    };

    // `readRecorded` reads again after this client's records; `changed` hears of every change
    // the checks find. Both run on `window`'s thread, the follower's parent.
    HistoryFollower(QWidget& window, HistoryReader& reader, int changeCheckMs,
                    std::function<void()> readRecorded, std::function<void(Change)> changed);

    // The window shows: a check at each interval from now on.
    void start();
    // The window is hidden: no more checks, and a read for this client's records is dropped.
    void stop();
    // This client has recorded something: `readRecorded` runs soon, once for a burst, when the
    // window shows.
    void recorded();
    // Reads the file's stamp now (a window calls it as it reads, so that its own reading is
    // not taken for a change later).
    void check();

  private:
    QWidget& window_;
    HistoryReader& reader_;
    std::function<void(Change)> changed_;
    QTimer* changeCheck_ = nullptr;
    QTimer* recordedSoon_ = nullptr;
    std::optional<std::uint64_t> stamp_;
    // A check has answered; until then the stamp above says nothing (no file yet looks alike).
    bool looked_ = false;
};

}  // namespace vorpa
