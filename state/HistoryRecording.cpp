#include "state/HistoryRecording.h"

namespace vorpa {

bool CountingRecorder::record(const HistoryEvent& event) {
    if (target_->record(event)) {
        unsaved_.told = false;
        return true;
    }
    ++unsaved_.count;
    return false;
}

}  // namespace vorpa
