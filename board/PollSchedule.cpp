#include "board/PollSchedule.h"

#include <algorithm>

namespace vorpa {

bool isPolled(const BoardRow& row) {
    return row.state == RowState::Waiting && row.held && !row.actionPending;
}

PollSchedule::PollSchedule(long long pollWaitMs)
    : pollWaitMs_(std::max(0LL, pollWaitMs)), gapMs_(pollWaitMs_ / kBoardMaxRental) {}

PollChoice PollSchedule::choose(const std::vector<BoardRow>& rows, std::int64_t nowMs) const {
    std::optional<std::size_t> first;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (isPolled(rows[i]) && (!first || rows[i].nextPollMs < rows[*first].nextPollMs)) {
            first = i;
        }
    }
    if (!first) {
        return {};
    }
    std::int64_t due = rows[*first].nextPollMs;
    if (lastStartMs_) {
        due = std::max<std::int64_t>(due, *lastStartMs_ + gapMs_);
    }
    PollChoice choice;
    if (due <= nowMs) {
        choice.row = first;
    } else {
        choice.wakeAtMs = due;
    }
    return choice;
}

}  // namespace vorpa
