#include "app/events/LoginRenewalReport.h"

#include "actions/LoginRenewal.h"
#include "seam/WindowRules.h"
#include "util/Encoding.h"

namespace vorpa {

void reportLoginRenewal(const AppState& state, MainWindow& window, unsigned long stopsBefore) {
    if (state.keptLogin.stops() == stopsBefore || !window.isOpen()) {
        return;
    }
    window.setStatusText(window_rules::kMessagePart,
                         utf8ToLocal(renewalStopMessage(state.keptLogin.lastStop())));
}

}  // namespace vorpa
