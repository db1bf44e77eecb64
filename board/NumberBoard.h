#pragma once

// The number board: many numbers at once, each polled for its SMS on its own, beside the main
// window's one current number (which is never a board row). Rentals, code requests, releases
// and blacklists use the same request bodies and reply readings as the main window (protocol/),
// and record what a reply means by the same builders; they go out one at a time through a
// BoardChannel and never wait, so the board runs from an event loop (or the command line's
// sleep) without blocking it. Everything it does is recorded in the history. Qt-free: a window
// shows rows() and takes the listener's calls.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "board/BoardChannel.h"
#include "board/BoardDriver.h"
#include "board/BoardListener.h"
#include "board/BoardRow.h"
#include "board/BoardSettings.h"
#include "board/PollSchedule.h"
#include "history/HeldLedger.h"
#include "state/AppState.h"

namespace vorpa {

class NumberBoard {
  public:
    // The board sends with the login `state` holds at each request (a row's own requests with
    // the latest login of the account that rented it), waits state.pollWaitMs()
    // between two requests for one number, and records into state.history(). All four must
    // outlive the board.
    NumberBoard(AppState& state, BoardChannel& channel, BoardDriver& driver,
                BoardSettings settings = {});
    ~NumberBoard();
    NumberBoard(const NumberBoard&) = delete;
    NumberBoard& operator=(const NumberBoard&) = delete;

    // Null: nobody listens.
    void setListener(BoardListener* listener) { listener_ = listener; }
    // Where the board keeps each held number's request count, and a number it gives up without
    // releasing it (null: nowhere). Must outlive the board.
    void setLedger(HeldLedger* ledger) { ledger_ = ledger; }

    const std::vector<BoardRow>& rows() const { return rows_; }
    std::optional<std::size_t> indexOf(RowId id) const;
    const BoardRow* row(RowId id) const;

    // Rents `count` (1 to kBoardMaxRental) numbers for `project`: getMobilenum one after
    // another, each a Waiting row, until the first refusal (a Refused row with its reply) or
    // a request without an answer (nothing is asked again: its lost reply may have rented a
    // number). The rows rented before stay. False, doing nothing, for a count out of range,
    // while another rental is under way, or once closed.
    bool rent(const BoardProject& project, int count);
    bool renting() const { return rental_.has_value(); }

    // Takes on a number rented before (by an earlier run of the command line): a Waiting row,
    // asked for its SMS at once (in turn with the others). `project` may be empty.
    RowId track(const BoardProject& project, std::string number, std::int64_t rentedAtMs);
    // Takes on a number an earlier run held and never saw end (the caller owns it now):
    // rented under `account` (GBK) at `rentedAtMs`, `requests` of its round already asked. A
    // Waiting row, asked at the next wake() (a release asked for it first goes first); with
    // all its requests asked, that one request is the last before it gives up.
    RowId resume(const BoardProject& project, std::string number, std::string account,
                 std::int64_t rentedAtMs, int requests);

    // Row actions. Each is false, doing nothing, when the row does not take it (see below).
    // Release (cancelSMSRecv): a row whose number the service holds for us.
    bool release(RowId id);
    // Blacklist the number for the row's project (addIgnoreList): any row with a number not
    // blacklisted yet; polling the number ends.
    bool blacklist(RowId id);
    // Keep the number for a second SMS of `next` (getVcodeAndHoldMobilenum with next_pid): a
    // waiting row asks that way from its next request on; a kept row starts asking again.
    bool keepFor(RowId id, const BoardProject& next);
    // Ask again, for another SMS: a kept row (its second SMS), or a row that gave up or was
    // refused while the service still holds its number. A new round of requests starts.
    bool askAgain(RowId id);

    // Board actions. Releases every number the board holds, one cancelSMSRecv each; false when
    // it holds none.
    bool releaseAll();
    // The service's own release of every number of the account (cancelSMSRecvAll, numbers of
    // other programs too); when it succeeds the board is emptied.
    void releaseEverything();
    // Asks for the balance (getUserInfo); the listener hears balanceChanged.
    void refreshBalance();
    // Drops the rows that hold no number and have nothing pending.
    void removeFinished();

    // Closing the board: polling stops and, with releaseOnClose, the numbers still waiting
    // (Waiting or Kept) are released; those requests still go out. Rentals and row actions
    // other than release and blacklist are refused until reopen().
    void close();
    void reopen();
    bool closed() const { return closed_; }

    // Whether nothing is queued or on the wire.
    bool idle() const { return !inFlight_ && actions_.empty(); }
    // Rows polled for an SMS now.
    std::size_t waitingCount() const;

    // Driver hook: the time asked for through BoardDriver::armTimer has come.
    void wake();

  private:
    enum class JobKind { Rent, Poll, Release, Blacklist, ReleaseEverything, Balance };
    struct Job {
        JobKind kind;
        RowId row = 0;
        // Rent: the project, kept with the request so that a number it rents is never lost,
        // even when the rental has ended meanwhile.
        BoardProject project;
        // The logged-in account when it was sent: the one a rental's number and the service's
        // release-all belong to.
        std::string account;
    };
    struct Rental {
        BoardProject project;
        int asked = 0;
        int rented = 0;
    };

    // Starts the next exchange when none is on the wire: a queued action first, else the code
    // request that is due; arms the driver's timer for the next one otherwise.
    void pump();
    void startNext();
    void send(Job job, std::string body);
    void onReply(const Job& job, const ServiceReply& reply);
    void onRentReply(const Job& job, const ServiceReply& reply);
    void onPollReply(RowId id, const ServiceReply& reply);
    void onReleaseReply(RowId id, const ServiceReply& reply);
    void onBlacklistReply(RowId id, const ServiceReply& reply);
    void onReleaseEverythingReply(const Job& job, const ServiceReply& reply);
    void endRental(std::string refusal, std::string failure);
    void startRound(BoardRow& row);

    void addRow(BoardRow row);
    std::string bodyFor(const Job& job) const;
    // The login a request for `row` goes out with: the current one for the row's account, else
    // the last one seen for it. Null row: the current login.
    const LoginState& loginFor(const BoardRow* row) const;
    // Remembers the current login for its account.
    void noteLogin();
    BoardRow* find(RowId id);
    void queueAction(JobKind kind, RowId row);
    void changed(RowId id);
    // Records the event at its own time, else now by the board's clock.
    void record(std::optional<HistoryEvent> event);
    // The project's price for the history: as given, else from the last project list.
    std::string priceOf(const BoardProject& project) const;

    AppState& state_;
    BoardChannel& channel_;
    BoardDriver& driver_;
    BoardSettings settings_;
    BoardListener* listener_ = nullptr;
    HeldLedger* ledger_ = nullptr;
    PollSchedule schedule_;

    std::vector<BoardRow> rows_;
    // The last login seen for each account that rented a row, by user ID.
    std::map<std::string, LoginState> logins_;
    RowId nextId_ = 1;
    std::deque<Job> actions_;
    std::optional<Rental> rental_;
    bool inFlight_ = false;
    bool closed_ = false;
    // pump() runs one at a time: a reply delivered inside send() asks for another pass.
    bool pumping_ = false;
    bool pumpAgain_ = false;
    // Replies that arrive after the board is gone find this expired.
    std::shared_ptr<NumberBoard*> self_;
};

}  // namespace vorpa
