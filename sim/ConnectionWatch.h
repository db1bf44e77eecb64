#pragma once

// Keeps count of the server's open connections, holds each request to a deadline, closes
// connections that stay silent, and makes room at the cap.
//
// The HTTP library closes a connection that stays silent for its idle time-out, but a client
// that trickles a byte now and then is never silent, and a connection not yet handed to the
// library (see Acceptor) has no library time-out at all. The watch gives every request a
// deadline that starts when its connection becomes ready for it (accepted, or the previous
// reply sent) and shuts down the socket of any connection whose request is still incomplete
// when it passes; it shuts down a connection not yet handed off that has sent nothing for the
// idle time-out; whoever reads such a socket next sees the end and closes it. A request cut
// this way is never run. At the cap, the connection idle longest makes way for a newcomer, so
// that idle connections cannot lock everyone else out. Callable from any thread.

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

    // `onCut` runs (on the watch's thread) for each connection cut by the request deadline.
    ConnectionWatch(std::size_t maxConnections, std::chrono::milliseconds requestDeadline,
                    std::chrono::milliseconds idleTimeout, std::function<void()> onCut = {});
    ~ConnectionWatch();
    ConnectionWatch(const ConnectionWatch&) = delete;
    ConnectionWatch& operator=(const ConnectionWatch&) = delete;

    void start();  // starts enforcing deadlines and the idle time-out
    void stop();

    // Whether one more connection may be opened; connections already shut down count as gone.
    bool hasRoom() const;
    std::size_t openCount() const;

    // What makeRoom did.
    struct Room {
        bool made = false;  // a connection was ended, or is being ended, for the newcomer
        int heldFd = -1;    // the connection chosen, when it is not handed off: close it now
    };
    // At the cap: chooses the connection that has been idle longest (one silent for the idle
    // time-out comes first by that order), leaving alone any whose reply is being made. A
    // handed-off one is shut down here; one not handed off is given back to the caller, who
    // holds it and closes it. Nothing is made while too many shut-down sockets still wait to be
    // closed, which keeps the descriptors in use within the cap's reserve.
    Room makeRoom();

    // Connections are known by their socket, which stays open from `opened` to `closed`.
    // The connection on socket `fd` was accepted; its first request's deadline starts now.
    void opened(int fd);
    // The connection is now the HTTP library's, whose own idle time-out applies from here on.
    void handedOff(int fd);
    // Bytes arrived on the connection.
    void heard(int fd);
    // The connection is gone; called before its socket is closed.
    void closed(int fd);
    // The connection's request has arrived and is about to be answered: the deadline stops.
    // False when the deadline has already cut it; it must then not be run.
    bool beginReply(int fd);
    // The reply is sent: the connection is ready for its next request, with a new deadline.
    void replyEnded(int fd);

  private:
    struct Connection {
        bool handedOff = false;
        bool replying = false;  // between beginReply and replyEnded: no deadline
        bool cut = false;       // shut down, waiting to be closed
        Clock::time_point deadline;
        Clock::time_point lastHeard;  // accepted, bytes arrived, or a reply ended
    };

    void watchLoop();
    // Shuts the connection's socket down; its reader sees the end and closes it.
    void cut(int fd, Connection& connection);

    const std::size_t maxConnections_;
    const std::chrono::milliseconds requestDeadline_;
    const std::chrono::milliseconds idleTimeout_;
    const std::function<void()> onCut_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::unordered_map<int, Connection> connections_;  // by socket
    std::size_t cutCount_ = 0;                         // of connections_
    std::thread thread_;
};

}  // namespace vorpa::sim
