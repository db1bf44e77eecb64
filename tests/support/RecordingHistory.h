#pragma once

// A history recorder that keeps the events in memory, for tests of what the operations record;
// it can be told to fail, as a full disk would make the real one.

#include <string>
#include <vector>

#include "history/HistoryRecorder.h"

namespace vorpa::testing {

class RecordingHistory final : public HistoryRecorder {
  public:
    bool record(const HistoryEvent& event) override {
        events.push_back(event);
        return !failing;
    }
    std::string takeNotice(bool english) override {
        std::string taken = english ? std::string() : notice;
        notice.clear();
        return taken;
    }

    std::vector<HistoryEvent> events;
    bool failing = false;
    std::string notice;  // given once by takeNotice(false)
};

}  // namespace vorpa::testing
