#pragma once

// A recorder in front of the history for a program that polls the numbers it rents: each
// rental, and each hold that keeps a number for another project, is claimed for this program as
// soon as it is recorded, so that no other program offers the number while this one runs.

#include <string>

#include "history/HeldLedger.h"
#include "history/HistoryRecorder.h"

namespace vorpa {

class ClaimingRecorder final : public HistoryRecorder {
  public:
    // Both outlive this.
    ClaimingRecorder(HistoryRecorder& history, HeldLedger& ledger)
        : history_(history), ledger_(ledger) {}

    bool record(const HistoryEvent& event) override {
        const bool kept = history_.record(event);
        if (kept && beginsHeldNumber(event)) {
            ledger_.claim(event.account, event.number);
        }
        return kept;
    }

    std::string takeNotice(bool english) override { return history_.takeNotice(english); }

    // Whether `event` leaves a number held that was not before: a rental, or a hold.
    static bool beginsHeldNumber(const HistoryEvent& event) {
        if (event.number.empty()) {
            return false;
        }
        switch (event.kind) {
            case HistoryKind::Rental:
            case HistoryKind::Hold:
                return event.outcome == kOutcomeOk;
            case HistoryKind::Sms:
                return event.outcome == kOutcomeHeld;
            default:
                return false;
        }
    }

  private:
    HistoryRecorder& history_;
    HeldLedger& ledger_;
};

}  // namespace vorpa
