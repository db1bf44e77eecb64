#include "board/BoardRunner.h"

#include <chrono>

#include "actions/LoginRenewal.h"

namespace vorpa {

void BlockingBoardChannel::send(std::string body, std::function<void(ServiceReply)> done) {
    ServiceReply reply =
        requestRenewingLogin(state_, ClientName::Board, std::move(body), ReplyKeeping::ToItself);
    if (reply.failure.failed() && reply.failure.kind != ExchangeFailure::Kind::Aborted) {
        lastFailure_ = reply.failure;
    }
    ready_.emplace_back(std::move(done), std::move(reply));
}

bool BlockingBoardChannel::deliver() {
    if (ready_.empty()) {
        return false;
    }
    auto [done, reply] = std::move(ready_.front());
    ready_.pop_front();
    done(std::move(reply));
    return true;
}

std::int64_t SleepingBoardDriver::steadyMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::int64_t SleepingBoardDriver::wallMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

bool runBoard(NumberBoard& board, BlockingBoardChannel& channel, SleepingBoardDriver& driver,
              const std::function<bool()>& finished,
              const std::function<bool(long long milliseconds)>& pause) {
    while (true) {
        // A reply may lead to the next request, whose reply is then ready too.
        while (channel.deliver()) {
        }
        if (finished()) {
            return true;
        }
        const std::optional<std::int64_t> at = driver.armed();
        if (!at) {
            return true;  // nothing is due any more
        }
        const long long left = *at - driver.steadyMs();
        if (left > 0 && !pause(left)) {
            return false;
        }
        driver.disarm();
        board.wake();
    }
}

}  // namespace vorpa
