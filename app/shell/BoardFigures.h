#pragma once

// Feeds the number board window the projects' recent figures (board/ProjectFigures.h): the
// statistics of the last kFigureDays days for the account logged in at the board's service
// (rentals recorded without a service address count for none), read from the history
// file on a reading thread of its own (HistoryReader), never on the window's. Read when the
// window asks (shown, a new login) and shortly after this client records something; records
// that come quickly one after another are read once.

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <memory>
#include <string>

#include "app/widgets/WindowClock.h"
#include "board/ProjectFigures.h"

class QTimer;

namespace vorpa {

class BoardWindow;
class HistoryReader;

class BoardFigures : public QObject {
    Q_OBJECT

  public:
    // How long after a record the figures are read again.
    static constexpr int kRecordedDelayMs = 1000;

    // Reads the history at `path` (empty: there is none, and no figures are shown); the recent
    // days end at `clock`'s time (the program's, outliving this; null: the system's).
    BoardFigures(const std::string& path, const Clock* clock, QObject* parent = nullptr);
    ~BoardFigures() override;

    // Feeds `window` from now on, starting with a read.
    void attach(BoardWindow* window);
    // This client has recorded something: the figures are read again soon.
    void recorded();
    // Reads them now.
    void read();

  Q_SIGNALS:
    // The figures read have reached the window.
    void figuresShown();

  private:
    std::string path_;
    WindowClock clock_;
    std::unique_ptr<HistoryReader> reader_;
    QPointer<BoardWindow> window_;
    QTimer* soon_ = nullptr;
    // Raised with each read: an older answer is dropped.
    std::uint64_t reads_ = 0;
};

}  // namespace vorpa
