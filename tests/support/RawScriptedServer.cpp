/*
 * Answers HTTP requests from a script, byte for byte, and keeps what was received. The listener
 * hands each connection to serve, which sends the greeting and then loops: readRequest cuts one
 * request out of the stream, record stores it and picks its reply, and the reply goes out after
 * its delay. Unread bytes belong to the one connection, while the script, the recorded requests
 * and the counters are shared with the test's thread under mutex_. The lock is not held while
 * sending or waiting, so a slow client does not block the others.
 */
#include "tests/support/RawScriptedServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>

#include "sim/FormFields.h"

namespace vorpa::testing {
namespace {

constexpr std::string_view kHeadEnd = "\r\n\r\n";

std::string_view reasonPhrase(int code) {
    switch (code) {
        case 200:
            return "OK";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 303:
            return "See Other";
        case 307:
            return "Temporary Redirect";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        // Codes without a phrase here still get a complete status line.
        default:
            return "Status";
    }
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) {
        s.remove_suffix(1);
    }
    return s;
}

// The lines of a header block (request or status line first), without their CRLF.
std::vector<std::string> headLines(std::string_view raw) {
    // Without a blank line, find gives npos and substr takes the whole text, so an unfinished head
    // is split as well.
    const auto end = raw.find(kHeadEnd);
    std::string_view head = raw.substr(0, end);
    std::vector<std::string> lines;
    while (!head.empty()) {
        const auto eol = head.find("\r\n");
        lines.emplace_back(head.substr(0, eol));
        head = eol == std::string_view::npos ? std::string_view() : head.substr(eol + 2);
    }
    return lines;
}

std::optional<std::string> headerValue(const std::vector<std::string>& lines,
                                       std::string_view name) {
    // Starts at 1 because the first line is the request line, not a header.
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        const auto colon = line.find(':');
        // The colon must stand exactly where the name ends: for "Content-Length" at 14, so
        // "X-Content-Length: 5", with its colon at 16, does not match. This also makes sure the
        // line is long enough for the comparison that follows.
        if (colon != std::string_view::npos && colon == name.size() &&
            strncasecmp(line.data(), name.data(), name.size()) == 0) {
            return std::string(trim(line.substr(colon + 1)));
        }
    }
    return std::nullopt;
}

// A malformed escape is kept as it stands: the tests look at what the client sent.
std::string decodeFormPart(std::string_view part) {
    return sim::percentDecode(part).value_or(std::string(part));
}

void sendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // send may accept only a part, so the view is moved past what went out and the rest is
        // tried again. MSG_NOSIGNAL keeps a client that has left from ending the test process by
        // SIGPIPE.
        const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent <= 0) {
            return;  // the client has gone; the test judges what it received
        }
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
}

std::string loopbackUrl(int port, const std::string& host = "127.0.0.1") {
    return "http://" + host + ":" + std::to_string(port);
}

}  // namespace

ScriptedReply ScriptedReply::raw(std::string bytes) {
    return {Kind::Send, std::move(bytes)};
}

ScriptedReply ScriptedReply::status(int code, std::string body,
                                    std::vector<std::string> extraHeaders) {
    std::string bytes = "HTTP/1.1 " + std::to_string(code) + " " + std::string(reasonPhrase(code)) +
                        "\r\n" + "Content-Length: " + std::to_string(body.size()) + "\r\n";
    // Extra lines are added as they stand, after the computed Content-Length, and get their CRLF
    // here.
    for (const auto& line : extraHeaders) {
        bytes += line + "\r\n";
    }
    bytes += "\r\n" + body;
    return {Kind::Send, std::move(bytes)};
}

ScriptedReply ScriptedReply::ok(std::string body, std::vector<std::string> extraHeaders) {
    return status(200, std::move(body), std::move(extraHeaders));
}

ScriptedReply ScriptedReply::redirect(std::string location, int code) {
    return status(code, "", {"Location: " + location});
}

ScriptedReply ScriptedReply::droppedMidBody(std::string body, std::size_t sentBytes) {
    ScriptedReply reply = ok(body);
    // Takes the body off the end and gives back its first part, leaving the head untouched. With
    // "hello" and 2, the head still announces 5 bytes but only "he" follows. The min keeps a
    // larger count from padding the body with zero bytes.
    reply.bytes.resize(reply.bytes.size() - body.size() + std::min(sentBytes, body.size()));
    reply.kind = Kind::SendAndDrop;
    return reply;
}

ScriptedReply ScriptedReply::never() {
    return {Kind::Never, {}};
}

ScriptedReply ScriptedReply::after(std::chrono::milliseconds wait) const {
    ScriptedReply delayed = *this;
    delayed.delay = wait;
    return delayed;
}

std::string ReceivedRequest::requestLine() const {
    const auto lines = headLines(raw);
    return lines.empty() ? std::string() : lines.front();
}

std::vector<std::string> ReceivedRequest::headerLines() const {
    auto lines = headLines(raw);
    if (!lines.empty()) {
        lines.erase(lines.begin());
    }
    return lines;
}

std::optional<std::string> ReceivedRequest::header(std::string_view name) const {
    return headerValue(headLines(raw), name);
}

std::string ReceivedRequest::body() const {
    const auto end = raw.find(kHeadEnd);
    return end == std::string::npos ? std::string() : raw.substr(end + kHeadEnd.size());
}

// Splitting comes before decoding, so an encoded "&" or "=" inside a value does not cut it.
// "a=1&b" gives ("a", "1") and ("b", ""). An empty body gives one field with an empty name and
// value.
std::vector<std::pair<std::string, std::string>> formFields(std::string_view body) {
    std::vector<std::pair<std::string, std::string>> fields;
    while (true) {
        const auto amp = body.find('&');
        const std::string_view field = body.substr(0, amp);
        const auto eq = field.find('=');
        fields.emplace_back(
            decodeFormPart(field.substr(0, eq)),
            eq == std::string_view::npos ? std::string() : decodeFormPart(field.substr(eq + 1)));
        if (amp == std::string_view::npos) {
            return fields;
        }
        body.remove_prefix(amp + 1);
    }
}

// Handlers may run as soon as the listener starts, and they use the other members. That is why
// start is called in the body, when all of them are built.
RawScriptedServer::RawScriptedServer(const std::string& address, int port)
    : address_(address), listener_(address, port) {
    port_ = listener_.port();
    // Connections queue on the listening socket from here on, so the server is ready now.
    listener_.start([this](int fd, int connection) { serve(fd, connection); });
}

// Stops the handlers while the mutex, script and records they use still exist.
RawScriptedServer::~RawScriptedServer() {
    listener_.stop();
}

std::string RawScriptedServer::baseUrl() const {
    return loopbackUrl(port_, address_);
}

void RawScriptedServer::greet(std::string bytes) {
    std::lock_guard lock(mutex_);
    greeting_ = std::move(bytes);
}

// The new script starts at its first reply. Requests recorded so far and the count of answers are
// kept.
void RawScriptedServer::script(std::vector<ScriptedReply> replies) {
    std::lock_guard lock(mutex_);
    script_ = std::move(replies);
    scriptPosition_ = 0;
}

std::vector<ReceivedRequest> RawScriptedServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::size_t RawScriptedServer::requestCount() const {
    std::lock_guard lock(mutex_);
    return requests_.size();
}

std::size_t RawScriptedServer::answeredCount() const {
    std::lock_guard lock(mutex_);
    return answered_;
}

int RawScriptedServer::connectionCount() const {
    return listener_.connectionCount();
}

bool RawScriptedServer::waitForRequests(std::size_t count, std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    // The condition is checked before waiting too, so requests that arrived before the call count.
    // A request counts once it is recorded, which is before its answer is sent.
    return arrived_.wait_for(lock, limit, [&] { return requests_.size() >= count; });
}

bool RawScriptedServer::readRequest(int fd, std::string& pending, std::string& request) const {
    // npos means that the head is not complete yet; afterwards this holds the full size of the
    // request.
    std::size_t needed = std::string::npos;
    while (true) {
        if (needed == std::string::npos) {
            const auto end = pending.find(kHeadEnd);
            if (end != std::string::npos) {
                const auto length = headerValue(headLines(pending), "Content-Length");
                // With the blank line at 60 and a Content-Length of 12, the request takes 60 + 4 +
                // 12 = 76 bytes. Without that header it ends with the blank line.
                needed = end + kHeadEnd.size() +
                         (length ? std::strtoul(length->c_str(), nullptr, 10) : 0);
            }
        }
        if (needed != std::string::npos && pending.size() >= needed) {
            request = pending.substr(0, needed);
            // Bytes past the request stay in pending: a client may send the next one without
            // waiting for the answer.
            pending.erase(0, needed);
            return true;
        }
        // When the client leaves or the server stops in the middle of a request, the partial bytes
        // are not recorded.
        if (!listener_.waitReadable(fd)) {
            return false;
        }
        char buffer[4096];
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        pending.append(buffer, static_cast<std::size_t>(got));
    }
}

ScriptedReply RawScriptedServer::record(std::string request, int connection) {
    // Storing the request and choosing its reply happen under one lock, so with several
    // connections the replies are dealt out in the order of requests_.
    std::lock_guard lock(mutex_);
    requests_.push_back({std::move(request), connection});
    arrived_.notify_all();
    // This check must come first, since size() - 1 below would wrap around for an empty script.
    if (script_.empty()) {
        return ScriptedReply::ok("");
    }
    // The position may run past the end, and min then holds it at the last reply: with two
    // replies, the requests get 0, 1, 1, 1. The reply is returned as a copy, because script() may
    // replace the vector once the lock is gone.
    const ScriptedReply& reply = script_[std::min(scriptPosition_, script_.size() - 1)];
    ++scriptPosition_;
    return reply;
}

void RawScriptedServer::serve(int fd, int connection) {
    std::string pending;
    std::string request;
    std::string greeting;
    {
        std::lock_guard lock(mutex_);
        // Copied so that sending needs no lock. A later greet() does not change what this
        // connection gets.
        greeting = greeting_;
    }
    sendAll(fd, greeting);
    while (readRequest(fd, pending, request)) {
        const ScriptedReply reply = record(std::move(request), connection);
        // A delay cut short by stopping ends the connection without an answer, and it is not
        // counted as answered.
        if (reply.delay.count() > 0 && !listener_.pause(reply.delay)) {
            break;
        }
        if (reply.kind == ScriptedReply::Kind::Never) {
            // Swallow whatever comes until the client gives up or the server stops.
            char buffer[4096];
            while (listener_.waitReadable(fd) && ::recv(fd, buffer, sizeof buffer, 0) > 0) {
            }
            break;
        }
        sendAll(fd, reply.bytes);
        {
            std::lock_guard lock(mutex_);
            // Counted before the drop is looked at, so a reply cut off on purpose counts too,
            // while a Never reply does not.
            ++answered_;
        }
        if (reply.kind == ScriptedReply::Kind::SendAndDrop) {
            break;
        }
    }
    // An orderly end (FIN) so that the client keeps every byte sent before it.
    ::shutdown(fd, SHUT_WR);
    ::close(fd);
}

RefusingPort::RefusingPort() {
    // In the body: port_'s own initialiser would run after fd_'s and overwrite the port.
    fd_ = boundLoopbackSocket(port_);
    // Throwing here means the destructor does not run, so it is not handed a descriptor that was
    // never opened.
    if (fd_ < 0) {
        throw std::runtime_error("RefusingPort: cannot bind a loopback port");
    }
}

RefusingPort::~RefusingPort() {
    ::close(fd_);
}

std::string RefusingPort::baseUrl() const {
    return loopbackUrl(port_);
}

}  // namespace vorpa::testing
