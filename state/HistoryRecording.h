#pragma once

// How the operations turn what they did into history events (history/HistoryRecorder.h), and
// what a failed record leaves for the user to be told.

#include <string>
#include <string_view>

#include "history/HistoryRecorder.h"

namespace vorpa {

class AppState;
struct ServiceReply;

// The event of `kind`, with the logged-in account in UTF-8; every record starts so.
HistoryEvent historyEvent(const AppState& state, HistoryKind kind);

// Whether `reply` came from a failed exchange: nothing (whole) arrived, or an error status
// without a result keyword. Such an action records nothing: what the service did is unknown.
bool isFailedExchange(const ServiceReply& reply);

// The outcome of a refused action: the result keyword in the reply (as received), else
// kOutcomeRefused.
std::string refusalOutcome(std::string_view reply);

// A reply as received (UTF-8 from the service) as the history keeps it: as it is when it is
// well-formed UTF-8, else as the window shows it (through GBK), so the file holds valid text.
std::string replyTextForHistory(std::string_view reply);

// Records that could not be saved, and whether the user has been told since the last one
// that could.
struct UnsavedHistory {
    unsigned long count = 0;
    bool told = false;
};

// The recorder AppState hands out: passes each event on and counts the failures.
class CountingRecorder final : public HistoryRecorder {
  public:
    CountingRecorder(HistoryRecorder*& target, UnsavedHistory& unsaved)
        : target_(target), unsaved_(unsaved) {}

    bool record(const HistoryEvent& event) override;
    std::string takeNotice(bool english) override { return target_->takeNotice(english); }

  private:
    HistoryRecorder*& target_;
    UnsavedHistory& unsaved_;
};

}  // namespace vorpa
