#pragma once

// vorpa-sim's HTTP layer: an event-driven server (GNU libmicrohttpd, epoll, a small pool of
// threads) on which idle and slow connections cost no thread. Every connection has an idle
// time-out and every request a deadline; request bodies are capped while they arrive, chunked
// or not; a head whose framing is in doubt is refused; a connection above the cap takes the
// place of the one idle longest. The handler may be called from several threads at the same
// time.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vorpa::sim {

struct HttpLimits {
    std::size_t maxBodyBytes = 64 * 1024;  // larger bodies get 413, chunked or not
    // Also kept below the open-file limit. A connection beyond it closes the one idle longest.
    std::size_t maxConnections = 2048;
    // A connection silent this long is closed (a kept-alive one after whole seconds: the
    // library counts its time-out in seconds, rounded up here).
    std::chrono::milliseconds idleTimeout{15000};
    // A request must be complete this long after its connection became ready for it
    // (accepted, or the previous reply sent); longer than idleTimeout, so that an idle kept
    // connection is closed as idle first and a request always has the difference.
    std::chrono::milliseconds requestDeadline{30000};
    int listenBacklog = 1024;
    unsigned threads = 2;
};

struct HttpRequest {
    std::string method;
    std::string path;                                          // without the query, percent-decoded
    std::vector<std::pair<std::string, std::string>> query;    // decoded, in order
    std::vector<std::pair<std::string, std::string>> headers;  // in order
    std::string body;

    // The first query value named `name`, if any.
    std::optional<std::string> queryValue(const std::string& name) const;
    // The first header named `name` (in any case), if any.
    std::optional<std::string> headerValue(const std::string& name) const;
};

struct HttpReply {
    int status = 200;
    std::string contentType;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
};

class HttpServer {
  public:
    using Handler = std::function<HttpReply(const HttpRequest&)>;

    // `log` gets a line for events outside any request (a connection cut by its deadline).
    HttpServer(HttpLimits limits, Handler handler,
               std::function<void(const std::string&)> log = {});
    ~HttpServer();  // stops
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Listens and serves; gives the bound port (port 0 picks a free one), or -1 with error()
    // saying why. Connections are accepted from the moment it returns.
    int start(const std::string& bindAddress, int port);
    void stop();  // closes every connection; start() may be called again
    bool running() const;
    const std::string& error() const;

    // The connection cap in force: HttpLimits::maxConnections, lowered to fit the open-file
    // limit.
    std::size_t connectionCap() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vorpa::sim
