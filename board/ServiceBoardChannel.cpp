#include "board/ServiceBoardChannel.h"

#include <utility>

#include "actions/LoginRenewal.h"

namespace vorpa {

void ServiceBoardChannel::send(std::string body, std::function<void(ServiceReply)> done) {
    if (!told_) {
        startRequestRenewingLogin(state_, ClientName::Board, std::move(body), std::move(done));
        return;
    }
    const unsigned long stopsBefore = state_.keptLogin.stops();
    startRequestRenewingLogin(
        state_, ClientName::Board, std::move(body),
        // The reply may come after the channel has gone: nothing of it is used then.
        [&state = state_, told = told_, stopsBefore, done = std::move(done)](ServiceReply reply) {
            // Renewing stopped on this request, or had stopped before a later one lapsed: the
            // user hears why the row was refused after its own message.
            const bool stopped = state.keptLogin.stops() != stopsBefore ||
                                 (state.keptLogin.stopped() && answersNotLogin(reply));
            const RenewalStop why = state.keptLogin.lastStop();
            done(std::move(reply));
            if (stopped) {
                told(why);
            }
        });
}

}  // namespace vorpa
