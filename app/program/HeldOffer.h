#pragma once

// The numbers an earlier run left held, in the desktop client. This program owns what it rents
// (each rental and hold is claimed as it is recorded) and heartbeats while it runs; after each
// login, the numbers of that account and service that no running program owns are offered in
// every attached label ("有 N 个号码尚未结束：恢复 / 全部释放"). 恢复 puts them on the board with
// their time since rental and remaining tries and polls them; 全部释放 puts them on the board and
// releases them. A number the service no longer holds ends on its first request, as any board
// row does. At the end of the program, what it still owns is let go for the next run.

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/program/ProgramBoard.h"
#include "app/widgets/HeldOfferLabel.h"
#include "history/ClaimingRecorder.h"
#include "history/HeldNumberStore.h"
#include "history/HistoryStore.h"

namespace vorpa {

class HeldOffer : public QObject {
    Q_OBJECT

  public:
    // `store` null: no history, nothing is kept or offered. `history` is what records go on to
    // (the store, or a recorder in front of it); all outlive this.
    HeldOffer(ProgramBoard& board, HistoryStore* store, HistoryRecorder& history);
    ~HeldOffer() override;

    // What the program records through: claims rentals and holds, notices logins.
    HistoryRecorder& recorder();
    // What the main window's polling tells of its number (its request counts); no history:
    // nothing is kept.
    HeldLedger& ledger();

    // Shows the offer in `label` too (from now on, and the one standing now).
    void attach(HeldOfferLabel* label);
    // Called when 恢复 has put numbers on the board (the board window is shown then).
    void setShowBoard(std::function<void()> showBoard) { showBoard_ = std::move(showBoard); }

    // The numbers offered now.
    const std::vector<HeldNumber>& offered() const { return offered_; }
    // After a login of `account` at `service` (UTF-8): offers what no running program owns.
    // While the history migrates it knows no numbers: the offer follows once it is done.
    void offerFor(const std::string& account, const std::string& service);
    void resume();
    void releaseAll();

    // The end of the program: what it owns is nobody's now.
    void retire();

  private:
    class Recorder;

    void show();
    // Claims the offered numbers and puts them on the board; the offer ends.
    std::vector<RowId> takeOffered();

    ProgramBoard& board_;
    NoHeldLedger noLedger_;
    std::unique_ptr<HeldNumberStore> held_;
    std::unique_ptr<Recorder> recorder_;
    std::vector<QPointer<HeldOfferLabel>> labels_;
    std::vector<HeldNumber> offered_;
    std::function<void()> showBoard_;
    QTimer heartbeat_;
    // A login made while the history migrated, offered for once it is done (looked at as often
    // as MigrationWatch looks at its progress).
    HistoryStore* store_ = nullptr;
    std::string waitingAccount_;
    std::string waitingService_;
    QTimer migrationDone_;
};

}  // namespace vorpa
