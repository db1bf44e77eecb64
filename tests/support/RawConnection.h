#pragma once

// A plain TCP connection to a loopback server for tests that need to control the bytes and their
// timing (slow, partial, chunked or many requests on one connection), and for the simulator's
// load benchmark, whose figures must be the server's, not our channel's. One write per send,
// no Nagle delay; every wait is bounded.

#include <chrono>
#include <string>

namespace vorpa::testing {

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
    // Sends postRequest(body, closeAfter) and reads its reply.
    RawReply post(const std::string& body, bool closeAfter = false,
                  std::chrono::milliseconds limit = std::chrono::seconds(10));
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

// A POST of `body` to /do.aspx as one write, kept alive unless `closeAfter` asks the server to
// close the connection after replying.
std::string postRequest(const std::string& body, bool closeAfter = false);

}  // namespace vorpa::testing
