#pragma once

// The listening half of the scripted loopback servers: a socket on 127.0.0.0/8 that hands each
// connection to a handler on a thread of its own, and a stop signal that wakes every thread
// waiting through it. The owner calls stop() in its own destructor, before what the handlers
// use goes away.

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vorpa::testing {

// Binds `host` (inside 127.0.0.0/8) and `port` (0: a free port, set to the one chosen); -1 when
// it cannot. Not listening yet.
int boundLoopbackSocket(int& port, const std::string& host = "127.0.0.1");

class LoopbackListener {
  public:
    // The handler of connection number `number` (1, 2, ...): it owns `fd` and closes it.
    using Serve = std::function<void(int fd, int number)>;

    // Listens at once, so a client may connect from here on. Throws std::runtime_error when it
    // cannot listen there.
    LoopbackListener(const std::string& address, int port);
    // stop().
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    int port() const { return port_; }

    // Accepts connections on a thread of its own, each served on a new thread.
    void start(Serve serve);
    // Wakes every wait below and joins the accepting thread and every handler; once only.
    void stop();

    // Waits until `fd` is readable; false once stopping.
    bool waitReadable(int fd) const;
    // Waits `delay`; false once stopping.
    bool pause(std::chrono::milliseconds delay) const;
    // Readable once stopping, for a handler's own poll.
    int stopFd() const { return stopPipe_[0]; }
    int connectionCount() const;

  private:
    void acceptLoop();

    int listenFd_ = -1;
    int stopPipe_[2] = {-1, -1};
    int port_ = 0;
    Serve serve_;
    std::thread acceptThread_;
    bool stopped_ = false;

    mutable std::mutex mutex_;
    std::vector<std::thread> connectionThreads_;
    int connections_ = 0;
};

}  // namespace vorpa::testing
