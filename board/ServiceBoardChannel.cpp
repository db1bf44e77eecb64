#include "board/ServiceBoardChannel.h"

#include <utility>

namespace vorpa {

void ServiceBoardChannel::send(std::string body, std::function<void(ServiceReply)> done) {
    state_.startRequest(ClientName::Board, std::move(body), std::move(done));
}

}  // namespace vorpa
