#include "sim/HttpServer.h"

#include <microhttpd.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <exception>
#include <mutex>

#include "sim/Acceptor.h"
#include "sim/ConnectionWatch.h"
#include "sim/ListenSocket.h"

namespace vorpa::sim {
namespace {

// Descriptors the process needs besides its connections (listening socket, epoll and wake-up
// descriptors of each thread, log files, a data file being read).
constexpr rlim_t kReservedDescriptors = 64;
// A body refused as too large is answered at once and the write side shut; what the client
// still sends is then read and dropped for this long (and at most this much), so that it
// finishes sending and reads the 413 instead of losing it to a reset. Beyond, it is cut.
constexpr std::chrono::milliseconds kDrainAfterRefusal{2000};
constexpr std::size_t kDiscardAfterRefusal = std::size_t{64} << 20;

constexpr char kMidBodyRefusal[] =
    "HTTP/1.1 413 Payload Too Large\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";

std::size_t capFittingOpenFileLimit(std::size_t wanted) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return wanted;
    }
    const rlim_t room = limit.rlim_cur > kReservedDescriptors * 2
                            ? limit.rlim_cur - kReservedDescriptors
                            : limit.rlim_cur / 2;
    return std::max<std::size_t>(1, std::min<std::size_t>(wanted, room));
}

// The library counts its idle time-out in whole seconds, at least one.
unsigned idleTimeoutSeconds(std::chrono::milliseconds timeout) {
    const auto seconds = std::chrono::ceil<std::chrono::seconds>(timeout).count();
    return static_cast<unsigned>(std::max<long long>(1, seconds));
}

// One request in progress on a connection.
struct Exchange {
    int fd = -1;
    std::string body;
    bool refused = false;  // a 413 went out before the body was all in
    std::chrono::steady_clock::time_point refusedAt;
    std::size_t discarded = 0;

    // Answers 413 on the socket itself (the library cannot queue a reply while a body is
    // still to come) and shuts the write side: the first stage of closing.
    void refuseTooLarge() {
        refused = true;
        refusedAt = std::chrono::steady_clock::now();
        body = std::string();
        ::send(fd, kMidBodyRefusal, sizeof kMidBodyRefusal - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        ::shutdown(fd, SHUT_WR);
    }
    // The second stage: whether what arrives after the 413 is still read and dropped.
    bool draining(std::size_t received) {
        discarded += received;
        return discarded <= kDiscardAfterRefusal &&
               std::chrono::steady_clock::now() - refusedAt < kDrainAfterRefusal;
    }
};

// How a request says where its body ends, read from its head once it has arrived.
struct Framing {
    enum class Verdict {
        Clear,         // no body, one length, or chunked alone
        Ambiguous,     // could be read more than one way: 400
        UnknownCoding  // a transfer coding other than chunked: 501
    };
    Verdict verdict = Verdict::Clear;
    std::optional<std::uint64_t> length;  // the body's declared length, when it has one
    bool chunked = false;
};

bool sameNameIgnoringCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

// A header name is a token: no blank (a name written "Content-Length :" is not the length's
// name to one reader and is to another), no separator, no control byte.
bool isToken(std::string_view name) {
    constexpr std::string_view kSymbols = "!#$%&'*+-.^_`|~";
    return !name.empty() && std::all_of(name.begin(), name.end(), [&](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 ||
               kSymbols.find(c) != std::string_view::npos;
    });
}

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

struct FramingReader {
    Framing framing;
    int chunkedCount = 0;

    void header(std::string_view name, std::string_view value) {
        if (!isToken(name)) {
            framing.verdict = Framing::Verdict::Ambiguous;
        } else if (sameNameIgnoringCase(name, MHD_HTTP_HEADER_CONTENT_LENGTH)) {
            length(trimmed(value));
        } else if (sameNameIgnoringCase(name, MHD_HTTP_HEADER_TRANSFER_ENCODING)) {
            codings(value);
        }
    }

    void length(std::string_view text) {
        std::uint64_t value = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (text.empty() || ec != std::errc() || end != text.data() + text.size() ||
            (framing.length && *framing.length != value)) {
            framing.verdict = Framing::Verdict::Ambiguous;
            return;
        }
        framing.length = value;
    }

    // Exactly "chunked" and nothing else: a blank or tab after it, an empty list element or
    // another coding beside it is read differently by other readers (the library waits for a
    // body it does not know how to end), so anything else is a coding not implemented here.
    void codings(std::string_view value) {
        if (sameNameIgnoringCase(value, "chunked")) {
            ++chunkedCount;
        } else if (framing.verdict == Framing::Verdict::Clear) {
            framing.verdict = Framing::Verdict::UnknownCoding;
        }
    }

    Framing done() {
        framing.chunked = chunkedCount > 0;
        if (framing.verdict == Framing::Verdict::Clear &&
            (chunkedCount > 1 || (framing.chunked && framing.length))) {
            framing.verdict = Framing::Verdict::Ambiguous;
        }
        return framing;
    }
};

MHD_Result readFramingHeader(void* cls, MHD_ValueKind, const char* key, size_t keySize,
                             const char* value, size_t valueSize) {
    static_cast<FramingReader*>(cls)->header(
        std::string_view(key, keySize),
        value ? std::string_view(value, valueSize) : std::string_view());
    return MHD_YES;
}

// Reads the framing the way a strict reader must: every header of the head is looked at, not
// only the first of a name, so that no two readers can disagree on where the body ends.
Framing framingOf(MHD_Connection* connection) {
    FramingReader reader;
    MHD_get_connection_values_n(connection, MHD_HEADER_KIND, readFramingHeader, &reader);
    return reader.done();
}

int socketOf(MHD_Connection* connection) {
    const MHD_ConnectionInfo* info =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
    return info ? info->connect_fd : -1;
}

MHD_Result queueReply(MHD_Connection* connection, const HttpReply& reply, bool closeAfter) {
    MHD_Response* response = MHD_create_response_from_buffer(
        reply.body.size(), const_cast<char*>(reply.body.data()), MHD_RESPMEM_MUST_COPY);
    if (!response) {
        return MHD_NO;
    }
    if (!reply.contentType.empty()) {
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, reply.contentType.c_str());
    }
    for (const auto& [name, value] : reply.headers) {
        MHD_add_response_header(response, name.c_str(), value.c_str());
    }
    if (closeAfter) {
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
    }
    const MHD_Result queued =
        MHD_queue_response(connection, static_cast<unsigned>(reply.status), response);
    MHD_destroy_response(response);
    return queued;
}

MHD_Result collectValue(void* cls, MHD_ValueKind, const char* key, size_t keySize,
                        const char* value, size_t valueSize) {
    auto* query = static_cast<std::vector<std::pair<std::string, std::string>>*>(cls);
    query->emplace_back(std::string(key, keySize),
                        value ? std::string(value, valueSize) : std::string());
    return MHD_YES;
}

}  // namespace

std::optional<std::string> HttpRequest::queryValue(const std::string& name) const {
    for (const auto& [key, value] : query) {
        if (key == name) {
            return value;
        }
    }
    return std::nullopt;
}

std::optional<std::string> HttpRequest::headerValue(const std::string& name) const {
    for (const auto& [key, value] : headers) {
        if (sameNameIgnoringCase(key, name)) {
            return value;
        }
    }
    return std::nullopt;
}

struct HttpServer::Impl {
    Impl(HttpLimits l, Handler h, std::function<void(const std::string&)> lg)
        : limits(l), handler(std::move(h)), log(std::move(lg)) {}

    void handOff(int fd, const sockaddr* address, socklen_t length);
    static void connectionEvent(void* cls, MHD_Connection* connection, void** socketContext,
                                MHD_ConnectionNotificationCode code);
    static MHD_Result onRequest(void* cls, MHD_Connection* connection, const char* url,
                                const char* method, const char* version, const char* uploadData,
                                size_t* uploadDataSize, void** requestContext);
    static void requestEnded(void* cls, MHD_Connection* connection, void** requestContext,
                             MHD_RequestTerminationCode code);

    MHD_Result receiveBody(Exchange& exchange, const char* data, size_t* size) const;
    MHD_Result answer(MHD_Connection* connection, Exchange& exchange, const char* url,
                      const char* method);

    const HttpLimits limits;
    const Handler handler;
    const std::function<void(const std::string&)> log;
    std::size_t cap = 0;
    std::unique_ptr<ConnectionWatch> watch;
    std::unique_ptr<Acceptor> acceptor;
    MHD_Daemon* daemon = nullptr;
    int listenFd = -1;
    std::string error;
};

void HttpServer::Impl::handOff(int fd, const sockaddr* address, socklen_t length) {
    if (MHD_add_connection(daemon, fd, address, length) != MHD_YES) {
        watch->closed(fd);  // the library has closed the socket
    }
}

void HttpServer::Impl::connectionEvent(void* cls, MHD_Connection* connection, void**,
                                       MHD_ConnectionNotificationCode code) {
    auto* impl = static_cast<Impl*>(cls);
    const int fd = socketOf(connection);
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
        // Replies go out as they are written: no Nagle delay against the client's delayed
        // acknowledgement on a kept-alive connection.
        const int yes = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    } else if (code == MHD_CONNECTION_NOTIFY_CLOSED) {
        impl->watch->closed(fd);
    }
}

MHD_Result HttpServer::Impl::onRequest(void* cls, MHD_Connection* connection, const char* url,
                                       const char* method, const char*, const char* uploadData,
                                       size_t* uploadDataSize, void** requestContext) {
    auto* impl = static_cast<Impl*>(cls);
    auto* exchange = static_cast<Exchange*>(*requestContext);
    if (!exchange) {
        // First call: the head has arrived, the body (if any) not yet.
        exchange = new Exchange;
        exchange->fd = socketOf(connection);
        *requestContext = exchange;
        impl->watch->heard(exchange->fd);
        const Framing framing = framingOf(connection);
        int refusal = 0;
        if (framing.verdict == Framing::Verdict::Ambiguous) {
            refusal = MHD_HTTP_BAD_REQUEST;
        } else if (framing.verdict == Framing::Verdict::UnknownCoding) {
            refusal = MHD_HTTP_NOT_IMPLEMENTED;
        } else if (framing.length && *framing.length > impl->limits.maxBodyBytes) {
            // Its end is known: answered now, the body then drained as it arrives.
            if (!impl->watch->beginReply(exchange->fd)) {
                return MHD_NO;
            }
            exchange->refuseTooLarge();
            return MHD_YES;
        }
        if (refusal == 0) {
            return MHD_YES;
        }
        // Answered before any of the body is read, and the connection closed after it: what
        // follows the head cannot be told apart from a next request.
        if (!impl->watch->beginReply(exchange->fd)) {
            return MHD_NO;
        }
        exchange->refused = true;
        return queueReply(connection, {refusal, "text/plain; charset=utf-8", {}, {}}, true);
    }
    if (*uploadDataSize != 0) {
        impl->watch->heard(exchange->fd);
        return impl->receiveBody(*exchange, uploadData, uploadDataSize);
    }
    if (exchange->refused) {
        return MHD_NO;
    }
    return impl->answer(connection, *exchange, url, method);
}

MHD_Result HttpServer::Impl::receiveBody(Exchange& exchange, const char* data, size_t* size) const {
    const std::size_t received = *size;
    *size = 0;
    if (exchange.refused) {
        return exchange.draining(received) ? MHD_YES : MHD_NO;
    }
    if (received > limits.maxBodyBytes - exchange.body.size()) {
        // Only a chunked body gets here (a declared length is refused with the head). Nothing
        // else has been written for this request.
        exchange.refuseTooLarge();
        return MHD_YES;
    }
    exchange.body.append(data, received);
    return MHD_YES;
}

MHD_Result HttpServer::Impl::answer(MHD_Connection* connection, Exchange& exchange, const char* url,
                                    const char* method) {
    if (!watch->beginReply(exchange.fd)) {
        return MHD_NO;  // cut by its deadline: not run
    }
    HttpRequest request;
    request.method = method;
    request.path = url;
    request.body = std::move(exchange.body);
    MHD_get_connection_values_n(connection, MHD_GET_ARGUMENT_KIND, collectValue, &request.query);
    MHD_get_connection_values_n(connection, MHD_HEADER_KIND, collectValue, &request.headers);
    HttpReply reply;
    try {
        reply = handler(request);
    } catch (const std::exception&) {
        reply = {500, "text/plain; charset=utf-8", {}, {}};
    }
    return queueReply(connection, reply, false);
}

void HttpServer::Impl::requestEnded(void* cls, MHD_Connection*, void** requestContext,
                                    MHD_RequestTerminationCode) {
    auto* impl = static_cast<Impl*>(cls);
    auto* exchange = static_cast<Exchange*>(*requestContext);
    if (!exchange) {
        return;
    }
    impl->watch->replyEnded(exchange->fd);
    delete exchange;
    *requestContext = nullptr;
}

HttpServer::HttpServer(HttpLimits limits, Handler handler,
                       std::function<void(const std::string&)> log)
    : impl_(std::make_unique<Impl>(limits, std::move(handler), std::move(log))) {}

HttpServer::~HttpServer() {
    stop();
}

int HttpServer::start(const std::string& bindAddress, int port) {
    if (impl_->daemon) {
        impl_->error = "already serving";
        return -1;
    }
    const ListenSocket listener =
        openListenSocket(bindAddress, port, std::max(impl_->limits.listenBacklog, 128));
    if (listener.fd < 0) {
        impl_->error = listener.error;
        return -1;
    }
    impl_->listenFd = listener.fd;
    impl_->cap = capFittingOpenFileLimit(impl_->limits.maxConnections);
    impl_->watch = std::make_unique<ConnectionWatch>(
        impl_->cap, impl_->limits.requestDeadline, impl_->limits.idleTimeout, [impl = impl_.get()] {
            if (impl->log) {
                impl->log("closed a connection whose request was not complete within " +
                          std::to_string(impl->limits.requestDeadline.count()) + " ms");
            }
        });
    const unsigned threads = std::max(1u, impl_->limits.threads);
    // The acceptor keeps to the cap; the library's own limit (split between its threads) is
    // set so high that it never refuses a connection the acceptor let in.
    const auto libraryLimit = static_cast<unsigned>((impl_->cap + 1) * threads);
    impl_->daemon = MHD_start_daemon(
        MHD_USE_EPOLL_INTERNAL_THREAD | MHD_USE_ITC | MHD_USE_NO_LISTEN_SOCKET, 0, nullptr, nullptr,
        &Impl::onRequest, impl_.get(), MHD_OPTION_THREAD_POOL_SIZE, threads,
        MHD_OPTION_CONNECTION_LIMIT, libraryLimit, MHD_OPTION_CONNECTION_TIMEOUT,
        idleTimeoutSeconds(impl_->limits.idleTimeout), MHD_OPTION_NOTIFY_CONNECTION,
        &Impl::connectionEvent, impl_.get(), MHD_OPTION_NOTIFY_COMPLETED, &Impl::requestEnded,
        impl_.get(), MHD_OPTION_END);
    if (!impl_->daemon) {
        impl_->error = "the HTTP server could not start";
        stop();
        return -1;
    }
    impl_->acceptor = std::make_unique<Acceptor>(
        listener.fd, *impl_->watch,
        [impl = impl_.get()](int fd, const sockaddr* address, socklen_t length) {
            impl->handOff(fd, address, length);
        });
    if (!impl_->acceptor->start(impl_->error)) {
        stop();
        return -1;
    }
    impl_->watch->start();
    impl_->error.clear();
    return listener.port;
}

void HttpServer::stop() {
    // New connections stop first, then deadlines, then the library closes what it holds.
    impl_->acceptor.reset();
    if (impl_->watch) {
        impl_->watch->stop();
    }
    if (impl_->daemon) {
        MHD_stop_daemon(impl_->daemon);
        impl_->daemon = nullptr;
    }
    impl_->watch.reset();
    if (impl_->listenFd >= 0) {
        ::close(impl_->listenFd);
        impl_->listenFd = -1;
    }
}

bool HttpServer::running() const {
    return impl_->daemon != nullptr;
}

const std::string& HttpServer::error() const {
    return impl_->error;
}

std::size_t HttpServer::connectionCap() const {
    return impl_->cap;
}

}  // namespace vorpa::sim
