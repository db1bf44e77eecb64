#pragma once

// A byte-level HTTP/1.1 server on a loopback address (127.0.0.1 unless told otherwise) for wire
// tests. It records every request byte for byte and answers from a script, including answers a
// well-behaved server never gives: a body cut off in the middle, or no answer at all. It listens
// once constructed (on a port it picks itself) and stops when destroyed, closing every connection
// it still holds. FakeService is the well-behaved counterpart, for tests that need only bodies.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/LoopbackListener.h"

namespace vorpa::testing {

// One scripted answer to one request.
struct ScriptedReply {
    enum class Kind {
        Send,         // send `bytes`, then serve the next request on the same connection
        SendAndDrop,  // send `bytes`, then close the connection
        Never,        // hold the connection without a byte until the client leaves
    };
    Kind kind = Kind::Send;
    std::string bytes;
    // How long the server keeps the client waiting before it answers (cut short when the
    // server stops).
    std::chrono::milliseconds delay{0};

    // Exactly these bytes, as they stand.
    static ScriptedReply raw(std::string bytes);
    // A complete response with Content-Length; `extraHeaders` are whole lines without CRLF.
    static ScriptedReply status(int code, std::string body,
                                std::vector<std::string> extraHeaders = {});
    static ScriptedReply ok(std::string body, std::vector<std::string> extraHeaders = {});
    // A redirect to `location` with an empty body.
    static ScriptedReply redirect(std::string location, int code = 302);
    // A 200 head announcing the whole `body`, then only its first `sentBytes`, then close.
    static ScriptedReply droppedMidBody(std::string body, std::size_t sentBytes);
    static ScriptedReply never();
    // The same answer, given only after `delay`.
    ScriptedReply after(std::chrono::milliseconds wait) const;
};

// A request as it arrived: the header block and the body its Content-Length announced.
struct ReceivedRequest {
    std::string raw;
    int connection = 0;  // 1-based number of the connection that carried it

    std::string requestLine() const;
    // The header lines after the request line, without their CRLF.
    std::vector<std::string> headerLines() const;
    // The value of the first header called `name` (compared without case), blanks trimmed.
    std::optional<std::string> header(std::string_view name) const;
    std::string body() const;
};

// The fields of a form body as a service would read them: split at "&" and at the first "=",
// "%XX" and "+" decoded.
std::vector<std::pair<std::string, std::string>> formFields(std::string_view body);

class RawScriptedServer {
  public:
    // `address` is a dotted IPv4 address inside 127.0.0.0/8; `port` 0 picks a free port, another
    // is taken as given (a default port such as 80 needs a privileged process). Throws
    // std::runtime_error when it cannot listen there.
    explicit RawScriptedServer(const std::string& address = "127.0.0.1", int port = 0);
    ~RawScriptedServer();
    RawScriptedServer(const RawScriptedServer&) = delete;
    RawScriptedServer& operator=(const RawScriptedServer&) = delete;

    int port() const { return port_; }
    // "http://ADDRESS:PORT"
    std::string baseUrl() const;
    const std::string& address() const { return address_; }

    // Bytes sent to every new connection before anything is read, as a server that speaks
    // first does (an FTP greeting, say).
    void greet(std::string bytes);

    // Requests from now on are answered with these replies in turn; the last one repeats.
    // Without a script every request gets an empty 200 answer.
    void script(std::vector<ScriptedReply> replies);

    std::vector<ReceivedRequest> requests() const;
    std::size_t requestCount() const;
    int connectionCount() const;
    // How many scripted answers have been sent out whole (a delayed one counts once sent).
    std::size_t answeredCount() const;
    // Blocks until `count` requests have arrived; false when `limit` passed first.
    bool waitForRequests(std::size_t count, std::chrono::milliseconds limit) const;

  private:
    void serve(int fd, int connection);
    // Reads one whole request into `request`; false on end of stream or stop.
    bool readRequest(int fd, std::string& pending, std::string& request) const;
    ScriptedReply record(std::string request, int connection);

    std::string address_;
    std::string greeting_;
    int port_ = 0;

    mutable std::mutex mutex_;
    mutable std::condition_variable arrived_;
    std::vector<ScriptedReply> script_;
    std::size_t scriptPosition_ = 0;
    std::vector<ReceivedRequest> requests_;
    std::size_t answered_ = 0;
    // Last: it stops (joining every handler) before the rest goes.
    LoopbackListener listener_;
};

// A loopback port that refuses every connection: bound but never listening, and held until
// destroyed so that no other socket can take it meanwhile.
class RefusingPort {
  public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;

    int port() const { return port_; }
    std::string baseUrl() const;

  private:
    int fd_ = -1;
    int port_ = 0;
};

}  // namespace vorpa::testing
