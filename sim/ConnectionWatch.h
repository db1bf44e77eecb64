#pragma once

// Keeps count of the server's open connections and holds each request to a deadline.
//
// The HTTP library closes a connection that stays silent for its idle time-out, but a client
// that trickles a byte now and then is never silent. The watch gives every request a deadline
// that starts when its connection becomes ready for it (accepted, or the previous reply sent)
// and shuts down the socket of any connection whose request is still incomplete when it
// passes; the library then sees the connection end and closes it. A request cut this way is
// never run. Callable from any thread.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace vorpa::sim {

class ConnectionWatch {
  public:
    using Clock = std::chrono::steady_clock;

    // `onCut` runs (on the watch's thread) for each connection cut by the deadline.
    ConnectionWatch(std::size_t maxConnections, std::chrono::milliseconds requestDeadline,
                    std::function<void()> onCut = {});
    ~ConnectionWatch();
    ConnectionWatch(const ConnectionWatch&) = delete;
    ConnectionWatch& operator=(const ConnectionWatch&) = delete;

    void start();  // starts enforcing deadlines
    void stop();

    // Whether one more connection may be opened.
    bool hasRoom() const;
    std::size_t openCount() const;

    // Connections are known by their socket, which stays open from `opened` to `closed`.
    // The connection on socket `fd` was accepted; its first request's deadline starts now.
    void opened(int fd);
    // The connection is gone; called before its socket is closed.
    void closed(int fd);
    // The connection's request has arrived and is about to be answered: the deadline stops.
    // False when the deadline has already cut it; it must then not be run.
    bool beginReply(int fd);
    // The reply is sent: the connection is ready for its next request, with a new deadline.
    void replyEnded(int fd);

  private:
    struct Connection {
        bool replying = false;  // between beginReply and replyEnded: no deadline
        bool cut = false;
        Clock::time_point deadline;
    };

    void watchLoop();

    const std::size_t maxConnections_;
    const std::chrono::milliseconds requestDeadline_;
    const std::function<void()> onCut_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::unordered_map<int, Connection> connections_;  // by socket
    std::thread thread_;
};

}  // namespace vorpa::sim
