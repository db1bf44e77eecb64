#pragma once

// What a failed history record leaves for the user to be told. (What a reply means to the
// history is protocol/ReplyRecords.h.)

#include <string>
#include <utility>

#include "history/HistoryRecorder.h"

namespace vorpa {

// Records that could not be saved, and whether the user has been told since the last one
// that could.
struct UnsavedHistory {
    unsigned long count = 0;
    bool told = false;
};

// The recorder AppState hands out: passes each event on and counts the failures. A rental or
// hold (what begins a held number) is stamped with the service address, so that a later run
// knows where its number is held.
class CountingRecorder final : public HistoryRecorder {
  public:
    CountingRecorder(HistoryRecorder*& target, UnsavedHistory& unsaved, std::string service)
        : target_(target), unsaved_(unsaved), service_(std::move(service)) {}

    bool record(const HistoryEvent& event) override;
    std::string takeNotice(bool english) override { return target_->takeNotice(english); }

  private:
    HistoryRecorder*& target_;
    UnsavedHistory& unsaved_;
    std::string service_;
};

}  // namespace vorpa
