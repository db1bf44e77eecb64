#include "sim/Acceptor.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace vorpa::sim {
namespace {

constexpr char kBadRequest[] =
    "HTTP/1.1 400 Bad Request\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
constexpr char kBusy[] =
    "HTTP/1.1 503 Service Unavailable\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";

// No method is this long; a first line without a space by then is not HTTP.
constexpr std::size_t kLongestMethod = 32;

enum class FirstLine { Http, NotHttp, Incomplete };

// Reads the start of what a client sent. Empty lines before the request line are allowed, as
// the HTTP library allows them.
FirstLine classify(std::string_view bytes) {
    const std::size_t start = bytes.find_first_not_of("\r\n");
    if (start == std::string_view::npos) {
        return FirstLine::Incomplete;
    }
    const std::string_view line = bytes.substr(start);
    const std::size_t stop = line.find_first_of(" \r\n");
    if (stop == std::string_view::npos) {
        return line.size() > kLongestMethod ? FirstLine::NotHttp : FirstLine::Incomplete;
    }
    return line[stop] == ' ' && stop > 0 && stop <= kLongestMethod ? FirstLine::Http
                                                                   : FirstLine::NotHttp;
}

void answerAndClose(int fd, const char* reply, std::size_t length) {
    ::send(fd, reply, length, MSG_NOSIGNAL | MSG_DONTWAIT);
    ::close(fd);
}

}  // namespace

Acceptor::Acceptor(int listenFd, ConnectionWatch& watch, HandOff handOff)
    : listenFd_(listenFd), watch_(watch), handOff_(std::move(handOff)) {}

Acceptor::~Acceptor() {
    stop();
}

bool Acceptor::start(std::string& error) {
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    epoll_event listenEvent{};
    listenEvent.events = EPOLLIN;
    listenEvent.data.fd = listenFd_;
    epoll_event wakeEvent{};
    wakeEvent.events = EPOLLIN;
    wakeEvent.data.fd = wake_;
    if (epoll_ < 0 || wake_ < 0 ||
        ::epoll_ctl(epoll_, EPOLL_CTL_ADD, listenFd_, &listenEvent) != 0 ||
        ::epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &wakeEvent) != 0) {
        error = std::string("cannot set up the event loop: ") + std::strerror(errno);
        stop();
        return false;
    }
    thread_ = std::thread([this] { run(); });
    return true;
}

void Acceptor::stop() {
    if (thread_.joinable()) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wake_, &one, sizeof one);
        thread_.join();
    }
    while (!held_.empty()) {
        drop(held_.begin()->first);
    }
    for (int* fd : {&epoll_, &wake_}) {
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
    }
}

void Acceptor::run() {
    epoll_event events[64];
    for (;;) {
        const int count = ::epoll_wait(epoll_, events, 64, -1);
        if (count < 0 && errno != EINTR) {
            return;
        }
        for (int i = 0; i < count; ++i) {
            const int fd = events[i].data.fd;
            if (fd == wake_) {
                return;
            }
            if (fd == listenFd_) {
                acceptWaiting();
            } else {
                inspect(fd, (events[i].events & (EPOLLRDHUP | EPOLLHUP | EPOLLERR)) != 0);
            }
        }
    }
}

void Acceptor::acceptWaiting() {
    for (;;) {
        Held held;
        held.length = sizeof held.address;
        const int fd = ::accept4(listenFd_, reinterpret_cast<sockaddr*>(&held.address),
                                 &held.length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            // EAGAIN: none left. Out of descriptors: the next connection that ends makes room;
            // until then the kernel queues new ones.
            return;
        }
        if (!watch_.hasRoom()) {
            const ConnectionWatch::Room room = watch_.makeRoom();
            if (room.heldFd >= 0) {
                drop(room.heldFd);
            }
            if (!room.made) {
                answerAndClose(fd, kBusy, sizeof kBusy - 1);
                continue;
            }
        }
        watch_.opened(fd);
        held_.emplace(fd, held);
        // A client usually sends its request right after connecting, so it is often here
        // already and the connection need not wait in the event loop at all.
        if (inspect(fd, false)) {
            continue;
        }
        epoll_event event{};
        event.events = EPOLLIN | EPOLLRDHUP | EPOLLET;
        event.data.fd = fd;
        if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event) != 0) {
            drop(fd);
        }
        // Bytes that came since the look above raise the edge-triggered event all the same.
    }
}

bool Acceptor::inspect(int fd, bool peerDone) {
    const auto found = held_.find(fd);
    if (found == held_.end()) {
        return true;
    }
    char bytes[256];
    const ssize_t peeked = ::recv(fd, bytes, sizeof bytes, MSG_PEEK | MSG_DONTWAIT);
    if (peeked < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && !peerDone) {
        return false;
    }
    if (peeked > 0) {
        watch_.heard(fd);
    }
    const FirstLine kind = peeked > 0
                               ? classify(std::string_view(bytes, static_cast<std::size_t>(peeked)))
                               : FirstLine::Incomplete;
    if (kind == FirstLine::Http) {
        const Held held = found->second;
        held_.erase(found);
        ::epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);  // fails harmlessly when never added
        watch_.handedOff(fd);
        // The bytes were only peeked: the library reads the request from its start.
        handOff_(fd, reinterpret_cast<const sockaddr*>(&held.address), held.length);
        return true;
    }
    if (kind == FirstLine::NotHttp) {
        watch_.closed(fd);
        held_.erase(found);
        answerAndClose(fd, kBadRequest, sizeof kBadRequest - 1);
        return true;
    }
    if (peerDone || peeked == 0 || (peeked < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
        drop(fd);  // ended (or cut by its deadline) before a request line could arrive
        return true;
    }
    return false;
}

void Acceptor::drop(int fd) {
    watch_.closed(fd);
    held_.erase(fd);
    ::close(fd);  // also leaves the epoll set
}

}  // namespace vorpa::sim
