#pragma once

// What a failed history record leaves for the user to be told. (What a reply means to the
// history is protocol/ReplyRecords.h.)

#include <string>

#include "history/HistoryRecorder.h"

namespace vorpa {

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
