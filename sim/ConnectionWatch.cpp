#include "sim/ConnectionWatch.h"

#include <sys/socket.h>

#include <algorithm>
#include <utility>

namespace vorpa::sim {

ConnectionWatch::ConnectionWatch(std::size_t maxConnections,
                                 std::chrono::milliseconds requestDeadline,
                                 std::function<void()> onCut)
    : maxConnections_(maxConnections),
      requestDeadline_(requestDeadline),
      onCut_(std::move(onCut)) {}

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
    return connections_.size() < maxConnections_;
}

std::size_t ConnectionWatch::openCount() const {
    std::lock_guard lock(mutex_);
    return connections_.size();
}

void ConnectionWatch::opened(int fd) {
    std::lock_guard lock(mutex_);
    connections_[fd] = Connection{false, false, Clock::now() + requestDeadline_};
}

void ConnectionWatch::closed(int fd) {
    std::lock_guard lock(mutex_);
    connections_.erase(fd);
}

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
        found->second.replying = false;
        found->second.deadline = Clock::now() + requestDeadline_;
    }
}

void ConnectionWatch::watchLoop() {
    // Checking a few times per deadline keeps the overshoot small at no real cost.
    const auto period = std::clamp(requestDeadline_ / 8, std::chrono::milliseconds(10),
                                   std::chrono::milliseconds(250));
    std::unique_lock lock(mutex_);
    while (!wake_.wait_for(lock, period, [this] { return stopping_; })) {
        const auto now = Clock::now();
        std::size_t cuts = 0;
        for (auto& [fd, connection] : connections_) {
            if (!connection.replying && !connection.cut && now >= connection.deadline) {
                // The socket stays open until `closed`, so this descriptor is still the
                // connection's. Whoever reads it next sees the end and closes it.
                ::shutdown(fd, SHUT_RDWR);
                connection.cut = true;
                ++cuts;
            }
        }
        if (cuts > 0 && onCut_) {
            lock.unlock();
            for (std::size_t i = 0; i < cuts; ++i) {
                onCut_();
            }
            lock.lock();
        }
    }
}

}  // namespace vorpa::sim
