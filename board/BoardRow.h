#pragma once

// One row of the number board: a number rented for a project and what has become of it. Plain
// data, so that a window can show rows without the rest of the board. Texts are GBK, as every
// text inside the program.

#include <cstdint>
#include <optional>
#include <string>

namespace vorpa {

// The most numbers one rental asks for.
inline constexpr int kBoardMaxRental = 20;

// A project as the project list names it.
struct BoardProject {
    std::string id;
    std::string title;
    std::string price;  // as the project list gave it; empty when unknown
};

enum class RowState {
    Waiting,      // polled for its SMS: `requests` of kCodePollMaxRequests asked
    Arrived,      // the SMS is in (`sms`, `code`); the service released the number with it
    Kept,         // the SMS is in; the number is kept for a second SMS of `project`
    Released,     // released: here, by the service's release-all, or elsewhere
    Blacklisted,  // blacklisted for its project
    GaveUp,       // every request answered "not_receive"
    Refused,      // the service refused: the rental (no number), or a code request (`refusal`)
};

// A row's identity: stays the same while the row lives, never reused by the board.
using RowId = std::uint64_t;

struct BoardRow {
    RowId id = 0;
    // The project the number waits for (after a hold, the project it was kept for).
    BoardProject project;
    std::string number;  // empty for a refused rental
    // The user ID of the login it was rented under: its requests go out with that account's
    // login even after a login with another account.
    std::string account;
    // When it was rented, in milliseconds since the Unix epoch.
    std::int64_t rentedAtMs = 0;
    RowState state = RowState::Waiting;
    // Code requests answered in the current round (n of n/37); a request that got no answer
    // does not count.
    int requests = 0;
    // The SMS that arrived, and the code found in it (ASCII digits, empty when none).
    std::string sms;
    std::string code;
    // Keep for a second SMS of this project: its code requests are getVcodeAndHoldMobilenum.
    std::optional<BoardProject> holdFor;
    // The reply that refused (its result keyword, if any, names the message).
    std::string refusal;
    // Why the last exchange for this row brought no answer; empty once one is answered.
    std::string failure;
    // What the last row action that did not succeed said (its fixed message), or how the row
    // ended when it did not end by this board's doing ("released elsewhere").
    std::string notice;
    // Whether the service holds the number for this account, as far as the board knows.
    bool held = false;
    // An action for this row (release, blacklist) is queued or on the wire: no code request
    // goes out for it meanwhile.
    bool actionPending = false;
    // When its next code request falls due (the steady time of the program's clock, milliseconds).
    std::int64_t nextPollMs = 0;
    // When its current round of code requests began (the same clock): 放弃秒数 counts from it.
    std::int64_t roundStartMs = 0;
};

// Which row actions a row takes, for the board and for a window's buttons alike.
// Release: the service holds the number for us and no action for it is under way.
inline bool takesRelease(const BoardRow& row) {
    return row.held && !row.actionPending;
}
// Blacklist: any number not blacklisted yet, once no action for it is under way.
inline bool takesBlacklist(const BoardRow& row) {
    return !row.number.empty() && row.state != RowState::Blacklisted && !row.actionPending;
}
// Keep for a second SMS: a held number still waiting, or kept already.
inline bool takesKeep(const BoardRow& row) {
    return row.held && (row.state == RowState::Waiting || row.state == RowState::Kept);
}
// Remove (清除已结束): a row that holds no number and has nothing pending.
inline bool isFinished(const BoardRow& row) {
    return !row.held && !row.actionPending;
}
// Ask again: a held number whose requests have ended: kept, gave up, or a code request the
// service refused (as when the login had lapsed and the user has logged in again).
inline bool takesAskAgain(const BoardRow& row) {
    return row.held && !row.number.empty() &&
           (row.state == RowState::Kept || row.state == RowState::GaveUp ||
            row.state == RowState::Refused);
}

}  // namespace vorpa
