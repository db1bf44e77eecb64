#pragma once

// Accepts the server's connections and holds each until its first line shows an HTTP request
// (a method, then a space), then hands it to the HTTP library. Bytes that cannot start a
// request are answered "400 Bad Request" here, since the library would close such a
// connection without a word. A connection beyond the cap takes the place of the connection
// idle longest (see ConnectionWatch::makeRoom); only when none can make way is it answered
// "503" and closed at once, so the others never wait behind it. One thread; held connections
// cost it nothing until they send something.

#include <sys/socket.h>

#include <functional>
#include <string>
#include <thread>
#include <unordered_map>

#include "sim/ConnectionWatch.h"

namespace vorpa::sim {

class Acceptor {
  public:
    // Takes over an accepted socket, or closes it.
    using HandOff = std::function<void(int fd, const sockaddr* address, socklen_t length)>;

    // `listenFd` stays the caller's. Every held connection is registered with `watch`, which
    // also holds it to its deadline.
    Acceptor(int listenFd, ConnectionWatch& watch, HandOff handOff);
    ~Acceptor();  // stops
    Acceptor(const Acceptor&) = delete;
    Acceptor& operator=(const Acceptor&) = delete;

    // False, with `error` set, when the event loop cannot be set up.
    bool start(std::string& error);
    void stop();  // closes the connections still held

  private:
    struct Held {
        sockaddr_storage address{};
        socklen_t length = 0;
    };

    void run();
    void acceptWaiting();
    // Looks at what a held connection has sent; true when it is no longer held (handed off,
    // answered or closed).
    bool inspect(int fd, bool peerDone);
    void drop(int fd);

    const int listenFd_;
    ConnectionWatch& watch_;
    const HandOff handOff_;
    int epoll_ = -1;
    int wake_ = -1;
    std::unordered_map<int, Held> held_;
    std::thread thread_;
};

}  // namespace vorpa::sim
