/*
 * Forwards each event to whichever target the shared pointer names at that moment, filling in a
 * missing service address where a held number begins.
 */
#include "state/HistoryRecording.h"

namespace vorpa {

bool CountingRecorder::record(const HistoryEvent& event) {
    const bool beginsHeld = event.kind == HistoryKind::Rental || event.kind == HistoryKind::Hold ||
                            (event.kind == HistoryKind::Sms && event.outcome == kOutcomeHeld);
    bool kept = false;
    if (beginsHeld && event.service.empty()) {
        HistoryEvent stamped = event;
        stamped.service = service_;
        kept = target_->record(stamped);
    } else {
        kept = target_->record(event);
    }
    if (kept) {
        // Only told is reset, the count stays, so the next failure is news again.
        unsaved_.told = false;
        return true;
    }
    ++unsaved_.count;
    return false;
}

}  // namespace vorpa
