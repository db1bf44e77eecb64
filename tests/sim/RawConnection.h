#pragma once

// A plain TCP connection to the simulator for tests that need to control the bytes and their
// timing: slow, partial, chunked or many requests on one connection. Every wait is bounded.

#include <chrono>
#include <string>

namespace vorpa::sim::testing {

struct RawReply {
    int status = 0;  // 0 when no complete reply came
    std::string body;
};

class RawConnection {
  public:
    explicit RawConnection(int port);  // connects to 127.0.0.1:port
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool connected() const { return fd_ >= 0; }
    int fd() const { return fd_; }

    // Sends all of `bytes` in one call; false when the connection refuses them.
    bool send(const std::string& bytes);
    // Reads one reply (head and a body of Content-Length bytes), waiting at most `limit`.
    RawReply readReply(std::chrono::milliseconds limit = std::chrono::seconds(5));
    // Whether the server has ended the connection: true when the end (or a reset) arrives
    // within `limit`, false when the connection stays open or data arrives instead.
    bool endedByServer(std::chrono::milliseconds limit);
    // Whether bytes (or the end) are waiting to be read, after waiting at most `limit`.
    bool readable(std::chrono::milliseconds limit) const;
    void close();

  private:
    int fd_ = -1;
    std::string buffered_;  // received, not yet handed out
};

// A POST of `body` to /do.aspx as one write, kept alive.
std::string postRequest(const std::string& body);

}  // namespace vorpa::sim::testing
