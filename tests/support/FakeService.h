#pragma once

// A scripted service on 127.0.0.1, on a port it picks itself. It records the raw form body
// of every POST to /do.aspx and answers from a script, always as a well-formed HTTP server
// (cpp-httplib); RawScriptedServer is the one for bytes on the wire and broken answers. Stops
// when destroyed.

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace vorpa::testing {

class FakeService {
  public:
    struct Reply {
        std::string body;
        int status = 200;
        std::string contentType = "text/plain";
    };
    using Responder = std::function<Reply(const std::string& body)>;

    FakeService();
    ~FakeService();
    FakeService(const FakeService&) = delete;
    FakeService& operator=(const FakeService&) = delete;

    int port() const { return port_; }
    // "http://127.0.0.1:PORT"
    std::string baseUrl() const;

    // Every request is answered with `body`.
    void replyAlways(std::string body);
    // Requests are answered with these bodies in turn; the last one repeats.
    void replySequence(std::vector<std::string> bodies);
    // Full control over every reply.
    void respond(Responder responder);

    // The raw bodies received so far, oldest first.
    std::vector<std::string> bodies() const;
    std::size_t requestCount() const;

  private:
    Reply answer(const std::string& body);

    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    std::atomic<bool> loopEnded_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> bodies_;
    std::deque<std::string> sequence_;
    Responder responder_;
};

}  // namespace vorpa::testing
