#pragma once

// The history file migrating in the background (HistoryStore::migrationPercent), as the user
// sees it: a status line that follows its progress ("正在升级历史记录… 42%"), then says it is
// done (or what went wrong), while the window stays in use. Looks on the event loop's timer,
// so that the migrating thread never touches a widget.

#include <QTimer>
#include <functional>
#include <string>

#include "history/HistoryStore.h"

namespace vorpa {

class MigrationWatch {
  public:
    // How often the progress is looked at.
    static constexpr int kLookMs = 200;

    // `store` outlives this. `tell` shows a status line; `done` runs once the file is ready
    // and the records made meanwhile are in it. Does nothing when no migration runs.
    MigrationWatch(HistoryStore& store, std::function<void(const std::string&)> tell,
                   std::function<void()> done);
    MigrationWatch(const MigrationWatch&) = delete;
    MigrationWatch& operator=(const MigrationWatch&) = delete;

    bool running() const { return timer_.isActive(); }

  private:
    void look();

    HistoryStore& store_;
    std::function<void(const std::string&)> tell_;
    std::function<void()> done_;
    QTimer timer_;
    int shown_ = -1;
};

// The status line for a migration `percent` done.
std::string migrationProgressLine(int percent);

}  // namespace vorpa
