#pragma once

// The load program's HTTP client: one blocking connection, one write per request, every wait
// bounded. Kept apart from the project's channel so that the figures are the server's.

#include <chrono>
#include <initializer_list>
#include <string>
#include <utility>

namespace vorpa::bench {

struct Answer {
    int status = 0;  // 0: no complete reply
    std::string body;
};

class LoadConnection {
  public:
    explicit LoadConnection(int port);  // connects to 127.0.0.1:port
    ~LoadConnection();
    LoadConnection(const LoadConnection&) = delete;
    LoadConnection& operator=(const LoadConnection&) = delete;

    bool open() const { return fd_ >= 0; }
    int fd() const { return fd_; }

    // Sends all of `bytes`; false when the connection is gone.
    bool send(const std::string& bytes);
    // POSTs `body` to /do.aspx and reads the reply, waiting at most `limit` for it.
    // `closeAfter` asks the server to close the connection after replying.
    Answer post(const std::string& body, bool closeAfter = false,
                std::chrono::milliseconds limit = std::chrono::seconds(10));
    Answer readAnswer(std::chrono::milliseconds limit);
    void close();

  private:
    int fd_ = -1;
    std::string buffered_;
};

// The form body of `action` with ASCII fields, as the client writes it.
std::string form(const std::string& action,
                 std::initializer_list<std::pair<const char*, std::string>> fields);

}  // namespace vorpa::bench
