#pragma once

// The board's way to the service in the program: its own client of the program-wide state
// (ClientName::Board, sharing the login's cookies and the kept-alive connection), each request
// started through the state's waiter without waiting, its reply handed back from the event
// loop. The waiter keeps the channel's turns (service/ExchangeTurns.h), so a board request
// never goes out while another exchange is on the wire. A lapsed login is renewed once on the
// way (actions/LoginRenewal.h).

#include <functional>

#include "board/BoardChannel.h"
#include "state/AppState.h"

namespace vorpa {

class ServiceBoardChannel : public BoardChannel {
  public:
    explicit ServiceBoardChannel(AppState& state) : state_(state) {}

    void send(std::string body, std::function<void(ServiceReply)> done) override;

    // Told, after the reply has been handed over, when renewing a lapsed login stopped on a
    // request of this channel, or a request lapsed once renewing had stopped.
    void setRenewalStopped(std::function<void(RenewalStop)> told) { told_ = std::move(told); }

  private:
    AppState& state_;
    std::function<void(RenewalStop)> told_;
};

}  // namespace vorpa
