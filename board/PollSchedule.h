#pragma once

// When the board asks for the SMS of its waiting numbers: each number every pollWaitMs after
// its last answer (the pause of the main window's code polling), the numbers in the order they
// fall due, one request at a time, and two requests never closer together than
// pollWaitMs / kBoardMaxRental. So a full rental of 20 numbers makes at most 4 requests a
// second at the product's 5 s, spread out rather than in a burst, however they fell due.

#include <cstdint>
#include <optional>
#include <vector>

#include "board/BoardRow.h"

namespace vorpa {

struct PollChoice {
    std::optional<std::size_t> row;        // ask this row now
    std::optional<std::int64_t> wakeAtMs;  // else: nothing is due before this time
};

class PollSchedule {
  public:
    explicit PollSchedule(long long pollWaitMs);

    // When a number answered (or left unanswered) at `nowMs` is asked next.
    std::int64_t nextPollAfter(std::int64_t nowMs) const { return nowMs + pollWaitMs_; }

    // Among the rows that wait for an SMS and have no action pending, the one due first
    // (ties: the one rented first). Nothing when no row waits.
    PollChoice choose(const std::vector<BoardRow>& rows, std::int64_t nowMs) const;

    // A request has started at `nowMs`: the next one keeps the gap.
    void started(std::int64_t nowMs) { lastStartMs_ = nowMs; }

  private:
    long long pollWaitMs_;
    // The least time between the starts of two requests.
    long long gapMs_;
    std::optional<std::int64_t> lastStartMs_;
};

// Whether `row` is one the schedule asks for its SMS.
bool isPolled(const BoardRow& row);

}  // namespace vorpa
