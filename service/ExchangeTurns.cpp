#include "service/ExchangeTurns.h"

#include <optional>
#include <utility>

namespace vorpa {

struct ExchangeTurns::State {
    enum class Wire { Free, Sync, Async };
    Wire wire = Wire::Free;
    std::deque<Job> queue;
    // A synchronous exchange waiting for the wire, and whether it has been given it.
    std::optional<std::function<void()>> claim;
    bool claimGranted = false;
    Job running;
    std::thread worker;
    bool ended = false;
};

ExchangeTurns::ExchangeTurns(Post post)
    : post_(std::move(post)), state_(std::make_shared<State>()) {}

ExchangeTurns::~ExchangeTurns() {
    end();
}

bool ExchangeTurns::busy() const {
    return state_->wire != State::Wire::Free;
}

std::size_t ExchangeTurns::queued() const {
    return state_->queue.size();
}

bool ExchangeTurns::start(Job job) {
    if (state_->ended) {
        return false;
    }
    state_->queue.push_back(std::move(job));
    startNext();
    return true;
}

bool ExchangeTurns::claim(std::function<void()> granted) {
    State& s = *state_;
    if (s.wire == State::Wire::Free && !s.claim) {
        s.wire = State::Wire::Sync;
        return true;
    }
    s.claim = std::move(granted);
    s.claimGranted = false;
    return false;
}

void ExchangeTurns::withdraw() {
    State& s = *state_;
    if (!s.claim) {
        return;
    }
    const bool granted = s.claimGranted;
    s.claim.reset();
    s.claimGranted = false;
    if (granted) {
        release();
    }
}

void ExchangeTurns::release() {
    State& s = *state_;
    s.claim.reset();
    s.claimGranted = false;
    if (s.wire == State::Wire::Sync) {
        s.wire = State::Wire::Free;
    }
    startNext();
}

// Gives the free wire to the synchronous exchange waiting for it, if one waits.
bool ExchangeTurns::grantWaitingClaim() {
    State& s = *state_;
    if (s.wire != State::Wire::Free || s.ended || !s.claim || s.claimGranted) {
        return false;
    }
    s.wire = State::Wire::Sync;
    s.claimGranted = true;
    (*s.claim)();
    return true;
}

// Gives the free wire to the waiting synchronous exchange, else to the first queued one.
void ExchangeTurns::startNext() {
    State& s = *state_;
    if (s.wire != State::Wire::Free || s.ended || grantWaitingClaim()) {
        return;
    }
    if (s.queue.empty()) {
        return;
    }
    s.wire = State::Wire::Async;
    s.running = std::move(s.queue.front());
    s.queue.pop_front();
    const std::weak_ptr<State> weak = state_;
    // The worker touches only its exchange; its end is handed back to the owning thread.
    s.worker = std::thread([this, weak, exchange = s.running.exchange] {
        exchange();
        post_([this, weak] {
            if (weak.lock()) {
                onJobEnded();
            }
        });
    });
}

void ExchangeTurns::onJobEnded() {
    State& s = *state_;
    if (s.wire != State::Wire::Async) {
        return;  // ended already
    }
    s.worker.join();
    s.wire = State::Wire::Free;
    const Job done = std::exchange(s.running, Job{});
    // The waiting handler goes first; a job the finished call queues goes after it. The next
    // queued exchange starts only once this one is reported, so reports keep the wire's order.
    grantWaitingClaim();
    done.finished(true);
    startNext();
}

void ExchangeTurns::end() {
    State& s = *state_;
    if (s.ended) {
        return;
    }
    s.ended = true;
    if (s.wire == State::Wire::Async) {
        s.running.abort();
        s.worker.join();
        s.wire = State::Wire::Free;
        const Job aborted = std::exchange(s.running, Job{});
        aborted.finished(false);
    }
    while (!s.queue.empty()) {
        const Job dropped = std::move(s.queue.front());
        s.queue.pop_front();
        dropped.finished(false);
    }
}

}  // namespace vorpa
