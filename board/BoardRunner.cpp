#include "board/BoardRunner.h"

#include "actions/LoginRenewal.h"

namespace vorpa {

void BlockingBoardChannel::send(std::string body, std::function<void(ServiceReply)> done) {
    waiting_.emplace_back(std::move(body), std::move(done));
}

bool BlockingBoardChannel::deliver() {
    if (waiting_.empty()) {
        return false;
    }
    auto [body, done] = std::move(waiting_.front());
    waiting_.pop_front();
    ServiceReply reply =
        requestRenewingLogin(state_, ClientName::Board, std::move(body), ReplyKeeping::ToItself);
    if (reply.failure.failed() && reply.failure.kind != ExchangeFailure::Kind::Aborted) {
        lastFailure_ = reply.failure;
    }
    done(std::move(reply));
    return true;
}

bool runBoard(NumberBoard& board, BlockingBoardChannel& channel, SleepingBoardDriver& driver,
              const std::function<bool()>& finished,
              const std::function<bool(long long milliseconds)>& pause) {
    while (true) {
        if (finished()) {
            return true;
        }
        // A reply may lead to the next request, made on the next turn.
        if (channel.deliver()) {
            continue;
        }
        const std::optional<std::int64_t> at = driver.armed();
        if (!at) {
            return true;  // nothing is due any more
        }
        const long long left = *at - driver.clock().steadyMs();
        if (left > 0 && !pause(left)) {
            return false;
        }
        driver.disarm();
        board.wake();
    }
}

}  // namespace vorpa
