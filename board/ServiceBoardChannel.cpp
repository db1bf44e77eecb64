#include "board/ServiceBoardChannel.h"

#include <utility>

namespace vorpa {

BoardReply boardReplyOf(ServiceReply reply) {
    BoardReply board;
    board.failure = std::move(reply.failure);
    if (!board.failure.failed()) {
        board.text = std::move(reply.text);
    }
    return board;
}

void ServiceBoardChannel::send(std::string body, std::function<void(BoardReply)> done) {
    state_.startRequest(
        ClientName::Board, std::move(body),
        [done = std::move(done)](ServiceReply reply) { done(boardReplyOf(std::move(reply))); });
}

}  // namespace vorpa
