#pragma once

// A recorder in front of the history: passes every event on, then tells whoever shows the
// history (the history window) that there is something new to read.

#include <functional>
#include <string>
#include <utility>

#include "history/HistoryRecorder.h"

namespace vorpa {

class ForwardingRecorder final : public HistoryRecorder {
  public:
    ForwardingRecorder(HistoryRecorder& history, std::function<void()> recorded)
        : history_(history), recorded_(std::move(recorded)) {}

    bool record(const HistoryEvent& event) override {
        const bool kept = history_.record(event);
        if (kept && recorded_) {
            recorded_();
        }
        return kept;
    }

    std::string takeNotice(bool english) override { return history_.takeNotice(english); }

  private:
    HistoryRecorder& history_;
    std::function<void()> recorded_;
};

}  // namespace vorpa
