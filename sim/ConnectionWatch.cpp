/*
 * Tracks connections by socket and shuts down those that exceed a time limit or must make way for
 * a newcomer. Callers report a connection's progress from opened to closed, while a thread running
 * watchLoop periodically compares the recorded times with the limits. Both sides work on
 * connections_ and cutCount_ under mutex_. A cut only shuts the socket down; its entry stays until
 * closed is called, so cutCount_ tells how many entries are on their way out.
 */
#include "sim/ConnectionWatch.h"

#include <sys/socket.h>

#include <algorithm>
#include <utility>

namespace vorpa::sim {
namespace {

// Shut-down sockets that may wait for their reader to close them before makeRoom stops making
// room; well inside the descriptors the cap keeps in reserve.
constexpr std::size_t kMostLeaving = 32;

}  // namespace

ConnectionWatch::ConnectionWatch(std::size_t maxConnections,
                                 std::chrono::milliseconds requestDeadline,
                                 std::chrono::milliseconds idleTimeout, std::function<void()> onCut)
    : maxConnections_(maxConnections),
      requestDeadline_(requestDeadline),
      idleTimeout_(idleTimeout),
      onCut_(std::move(onCut)) {}

// A std::thread destroyed while joinable ends the program, so the thread is joined first.
ConnectionWatch::~ConnectionWatch() {
    stop();
}

void ConnectionWatch::start() {
    std::lock_guard lock(mutex_);
    if (thread_.joinable()) {
        return;
    }
    stopping_ = false;
    thread_ = std::thread([this] { watchLoop(); });
}

// The lock is released before the join, because watchLoop needs the mutex to wake up and see
// stopping_.
void ConnectionWatch::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}

bool ConnectionWatch::hasRoom() const {
    std::lock_guard lock(mutex_);
    // With a cap of 100, 100 entries and 3 of them cut, 97 count and there is room.
    return connections_.size() - cutCount_ < maxConnections_;
}

std::size_t ConnectionWatch::openCount() const {
    std::lock_guard lock(mutex_);
    return connections_.size();
}

ConnectionWatch::Room ConnectionWatch::makeRoom() {
    std::lock_guard lock(mutex_);
    if (cutCount_ >= kMostLeaving) {
        return {};
    }
    auto idlest = connections_.end();
    for (auto it = connections_.begin(); it != connections_.end(); ++it) {
        const Connection& c = it->second;
        if (!c.replying && !c.cut &&
            (idlest == connections_.end() || c.lastHeard < idlest->second.lastHeard)) {
            idlest = it;
        }
    }
    if (idlest == connections_.end()) {
        return {};
    }
    // Not marked as cut: the entry keeps counting against the cap until the caller reports it
    // closed.
    if (!idlest->second.handedOff) {
        return {true, idlest->first};
    }
    cut(idlest->first, idlest->second);
    return {true, -1};
}

void ConnectionWatch::opened(int fd) {
    std::lock_guard lock(mutex_);
    const auto now = Clock::now();
    // Replaces an entry with the same descriptor, so closed must have run for the previous
    // connection or its cut would stay in cutCount_.
    connections_[fd] = Connection{false, false, false, now + requestDeadline_, now};
}

void ConnectionWatch::handedOff(int fd) {
    std::lock_guard lock(mutex_);
    if (const auto found = connections_.find(fd); found != connections_.end()) {
        // The deadline is left as it was, so the hand-off gains the request no extra time.
        found->second.handedOff = true;
    }
}

void ConnectionWatch::heard(int fd) {
    std::lock_guard lock(mutex_);
    if (const auto found = connections_.find(fd); found != connections_.end()) {
        // Only the idle time moves; the deadline does not, so trickled bytes cannot prolong a
        // request.
        found->second.lastHeard = Clock::now();
    }
}

void ConnectionWatch::closed(int fd) {
    std::lock_guard lock(mutex_);
    if (const auto found = connections_.find(fd); found != connections_.end()) {
        cutCount_ -= found->second.cut ? 1 : 0;
        connections_.erase(found);
    }
}

// The mutex settles the race with the watch: either the cut came first and the request is refused,
// or `replying` is set and spares the connection until replyEnded.
bool ConnectionWatch::beginReply(int fd) {
    std::lock_guard lock(mutex_);
    const auto found = connections_.find(fd);
    if (found == connections_.end()) {
        return true;  // not watched: nothing has cut it
    }
    if (found->second.cut) {
        return false;
    }
    found->second.replying = true;
    return true;
}

void ConnectionWatch::replyEnded(int fd) {
    std::lock_guard lock(mutex_);
    if (const auto found = connections_.find(fd); found != connections_.end()) {
        const auto now = Clock::now();
        found->second.replying = false;
        found->second.deadline = now + requestDeadline_;
        found->second.lastHeard = now;
    }
}

// Call with mutex_ held and on a connection not yet cut, or cutCount_ would count it twice.
void ConnectionWatch::cut(int fd, Connection& connection) {
    // The socket stays open until `closed`, so this descriptor is still the connection's.
    ::shutdown(fd, SHUT_RDWR);
    connection.cut = true;
    ++cutCount_;
}

void ConnectionWatch::watchLoop() {
    // Checking a few times per limit keeps the overshoot small at no real cost.
    const auto period = std::clamp(std::min(requestDeadline_, idleTimeout_) / 8,
                                   std::chrono::milliseconds(10), std::chrono::milliseconds(250));
    std::unique_lock lock(mutex_);
    // wait_for returns false when the period runs out, which leads to another pass, and true once
    // stopping_ is set.
    while (!wake_.wait_for(lock, period, [this] { return stopping_; })) {
        const auto now = Clock::now();
        std::size_t deadlineCuts = 0;
        for (auto& [fd, connection] : connections_) {
            if (connection.replying || connection.cut) {
                continue;
            }
            if (now >= connection.deadline) {
                cut(fd, connection);
                ++deadlineCuts;
            } else if (!connection.handedOff && now >= connection.lastHeard + idleTimeout_) {
                cut(fd, connection);
            }
        }
        // The callback runs unlocked so that it may call the watch; the cuts were counted
        // beforehand because the map may change meanwhile.
        if (deadlineCuts > 0 && onCut_) {
            lock.unlock();
            for (std::size_t i = 0; i < deadlineCuts; ++i) {
                onCut_();
            }
            lock.lock();
        }
    }
}

}  // namespace vorpa::sim
