/*
 * Accepts loopback connections and serves each on its own thread, with a pipe as the stop signal.
 * The constructor binds and listens, start() launches the accept loop, and stop() writes one byte
 * that is never read, so polls on the pipe keep waking. The mutex guards the connection count and
 * the list of handler threads, which the accepting thread fills and stop() empties.
 */
#include "tests/support/LoopbackListener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <stdexcept>

namespace vorpa::testing {

int boundLoopbackSocket(int& port, const std::string& host) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    if (::inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1 ||
        (ntohl(address.sin_addr.s_addr) >> 24) != 127) {
        return -1;  // loopback only
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (port != 0) {
        // A given port may still hold connections of an earlier run in TIME_WAIT.
        const int yes = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    }
    socklen_t length = sizeof address;
    // getsockname reads back the port the system chose when 0 was asked for.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        return -1;
    }
    port = ntohs(address.sin_port);
    return fd;
}

LoopbackListener::LoopbackListener(const std::string& address, int port) : port_(port) {
    listenFd_ = boundLoopbackSocket(port_, address);
    // The pipe is opened last, so on failure only the socket can need closing.
    if (listenFd_ < 0 || ::listen(listenFd_, 16) != 0 || ::pipe2(stopPipe_, O_CLOEXEC) != 0) {
        if (listenFd_ >= 0) {
            ::close(listenFd_);
        }
        throw std::runtime_error("cannot listen on " + address + " port " + std::to_string(port));
    }
}

LoopbackListener::~LoopbackListener() {
    // The threads poll these descriptors, so they must have ended before the closes.
    stop();
    ::close(listenFd_);
    ::close(stopPipe_[0]);
    ::close(stopPipe_[1]);
}

void LoopbackListener::start(Serve serve) {
    serve_ = std::move(serve);
    acceptThread_ = std::thread([this] { acceptLoop(); });
}

void LoopbackListener::stop() {
    if (stopped_) {
        return;
    }
    stopped_ = true;
    // The pipe stays readable once written, which wakes every thread that polls it.
    const char stop = 's';
    [[maybe_unused]] const ssize_t written = ::write(stopPipe_[1], &stop, 1);
    // Not joinable when start() was never called.
    if (acceptThread_.joinable()) {
        // Joined before the handlers: after this nothing adds to connectionThreads_.
        acceptThread_.join();
    }
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(mutex_);
        // Taken out under the lock but joined without it, since a handler may be waiting for the
        // same lock in connectionCount().
        threads.swap(connectionThreads_);
    }
    for (auto& thread : threads) {
        thread.join();
    }
}

int LoopbackListener::connectionCount() const {
    std::lock_guard lock(mutex_);
    return connections_;
}

bool LoopbackListener::waitReadable(int fd) const {
    pollfd fds[2] = {{fd, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
    while (true) {
        const int ready = ::poll(fds, 2, -1);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        // The stop signal is looked at first, so it wins when `fd` is ready too.
        if (ready < 0 || fds[1].revents != 0) {
            return false;
        }
        // Any event counts, a hang-up or an error included; the caller's read then tells which.
        if (fds[0].revents != 0) {
            return true;
        }
    }
}

bool LoopbackListener::pause(std::chrono::milliseconds delay) const {
    pollfd stop = {stopPipe_[0], POLLIN, 0};
    // The end is fixed once, so an interrupted poll goes on with the rest: after 200 of 500 ms,
    // the next one waits 300. A delay of zero or less returns true without looking at the stop
    // signal.
    const auto end = std::chrono::steady_clock::now() + delay;
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return true;
        }
        if (::poll(&stop, 1, static_cast<int>(left.count())) > 0) {
            return false;
        }
    }
}

void LoopbackListener::acceptLoop() {
    while (waitReadable(listenFd_)) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        // Held over both steps, so the count and the thread list change together.
        std::lock_guard lock(mutex_);
        const int number = ++connections_;
        connectionThreads_.emplace_back([this, fd, number] { serve_(fd, number); });
    }
}

}  // namespace vorpa::testing
