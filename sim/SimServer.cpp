#include "sim/SimServer.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "sim/FormFields.h"
#include "sim/HttpServer.h"
#include "sim/RegistrationPage.h"
#include "sim/ServiceState.h"
#include "sim/SessionCookie.h"
#include "util/Encoding.h"
#include "util/Utf8Check.h"

namespace vorpa::sim {
namespace {

constexpr std::size_t kMaxLoggedFieldBytes = 40;

// A request value made fit for one log line: bounded, without control characters.
std::string loggable(const std::string& text) {
    std::size_t length = std::min(text.size(), kMaxLoggedFieldBytes);
    // Cut at the start of a UTF-8 character, not inside one.
    while (length < text.size() && length > 0 &&
           (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) {
        --length;
    }
    std::string out;
    for (const char c : text.substr(0, length)) {
        out.push_back(static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c);
    }
    return length < text.size() ? out + "..." : out;
}

std::string asUtf8(const std::string& bytes) {
    return isNulFreeUtf8(bytes) ? bytes : localToUtf8(bytes);
}

HttpReply page(int status, std::string html) {
    return {status, "text/html; charset=utf-8", std::move(html), {}};
}

}  // namespace

struct SimServer::Impl {
    Impl(SimOptions opts, SimData data)
        : options(std::move(opts)),
          state(std::move(data), options.smsDelay, options.smsDelayUpTo, options.maxNumbers,
                options.seed),
          http(
              limits(options), [this](const HttpRequest& request) { return serve(request); },
              [this](const std::string& line) { log(line); }) {
        state.setSilentRentals(options.silentRentals);
    }

    static HttpLimits limits(const SimOptions& options) {
        HttpLimits limits;
        limits.maxBodyBytes = options.maxBodyBytes;
        limits.maxConnections = options.maxConnections;
        limits.idleTimeout = options.idleTimeout;
        limits.requestDeadline = options.requestDeadline;
        return limits;
    }

    void log(const std::string& line) {
        if (options.log) {
            std::lock_guard lock(logMutex);
            options.log(line);
        }
    }

    // Called by the HTTP layer, possibly from several threads at once.
    HttpReply serve(const HttpRequest& request);
    HttpReply serveAction(const HttpRequest& request);
    HttpReply serveSignUpForm(const HttpRequest& request);
    HttpReply serveSignUp(const HttpRequest& request);

    SimOptions options;
    mutable std::mutex stateMutex;
    ServiceState state;
    std::mutex logMutex;
    HttpServer http;
    std::string address;
    int port = -1;
};

HttpReply SimServer::Impl::serve(const HttpRequest& request) {
    // HEAD is answered as GET; the HTTP layer leaves the body out.
    const bool get = request.method == "GET" || request.method == "HEAD";
    const bool post = request.method == "POST";
    if (request.path == "/do.aspx" && post) {
        return serveAction(request);
    }
    if (request.path == "/do.aspx" && get) {
        log("GET /do.aspx -> 405");
        return {405,
                "text/plain; charset=gbk",
                std::string(keyword::kUnknownError),
                {{"Allow", "POST"}}};
    }
    if (request.path == "/reg.html" && get) {
        return serveSignUpForm(request);
    }
    if (request.path == "/reg.html" && post) {
        return serveSignUp(request);
    }
    if (request.path == "/" && get) {
        return page(200,
                    "<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
                    "<title>vorpa-sim</title></head>\n<body><p>vorpa-sim is running. The client "
                    "talks to POST /do.aspx; the sign-up page is <a "
                    "href=\"/reg.html\">/reg.html</a>.</p></body></html>\n");
    }
    return {404, "text/plain; charset=utf-8", {}, {}};
}

HttpReply SimServer::Impl::serveAction(const HttpRequest& request) {
    const auto form = FormFields::fromGbkBody(request.body);
    ActionReply reply;
    std::string action = "?";
    std::string uid;
    if (!form) {
        reply = keywordReply(keyword::kParameterError);
        reply.outcome = "parameter_error (malformed body)";
    } else {
        action = loggable(form->value("action"));
        uid = loggable(form->value("uid"));
        std::lock_guard lock(stateMutex);
        reply = state.handle(*form, sessionCookieFrom(request.headerValue("Cookie").value_or("")),
                             ServiceState::Clock::now());
    }
    const bool gbk = reply.charset == Charset::Gbk;
    HttpReply answer{200,
                     reply.mediaType + (gbk ? "; charset=gbk" : "; charset=utf-8"),
                     gbk ? utf8ToLocal(reply.body) : reply.body,
                     {}};
    if (!reply.sessionCookie.empty()) {
        answer.headers.emplace_back("Set-Cookie", sessionCookieHeader(reply.sessionCookie));
    }
    log(action + (uid.empty() ? "" : " uid=" + uid) + " -> " + loggable(reply.outcome));
    return answer;
}

HttpReply SimServer::Impl::serveSignUpForm(const HttpRequest& request) {
    const std::string referrer = asUtf8(request.queryValue("refer_uid").value_or(""));
    log("GET /reg.html refer_uid=" + loggable(referrer));
    return page(200, signUpPage(referrer, {}));
}

HttpReply SimServer::Impl::serveSignUp(const HttpRequest& request) {
    const auto form = FormFields::fromUtf8Body(request.body);
    if (!form) {
        log("POST /reg.html -> malformed form");
        return page(400, signUpPage({}, "表单无法读取"));
    }
    const std::string id = form->value("uid");
    const std::string referrer = form->value("refer_uid");
    std::string refusal;
    {
        std::lock_guard lock(stateMutex);
        refusal = state.registerAccount(id, form->value("pwd"), referrer);
    }
    if (!refusal.empty()) {
        log("POST /reg.html uid=" + loggable(id) + " -> refused");
        return page(200, signUpPage(referrer, refusal));
    }
    log("POST /reg.html uid=" + loggable(id) + " -> registered");
    return page(200, signedUpPage(id, referrer));
}

SimServer::SimServer(SimOptions options) : SimServer(std::move(options), demoData()) {}

SimServer::SimServer(SimOptions options, SimData data)
    : impl_(std::make_unique<Impl>(std::move(options), std::move(data))) {}

SimServer::~SimServer() {
    stop();
}

int SimServer::start(const std::string& bindAddress, int port) {
    const int bound = impl_->http.start(bindAddress, port);
    if (bound > 0) {
        impl_->address = bindAddress;
        impl_->port = bound;
    }
    return bound;
}

std::string SimServer::startError() const {
    return impl_->http.error();
}

void SimServer::stop() {
    impl_->http.stop();
}

int SimServer::port() const {
    return impl_->port;
}

std::string SimServer::baseUrl() const {
    const bool ipv6 = impl_->address.find(':') != std::string::npos;
    const std::string host = ipv6 ? "[" + impl_->address + "]" : impl_->address;
    return "http://" + host + ":" + std::to_string(impl_->port);
}

std::optional<std::int64_t> SimServer::balanceCents(const std::string& account) const {
    std::lock_guard lock(impl_->stateMutex);
    return impl_->state.balance(account);
}

std::vector<std::string> SimServer::heldNumbers(const std::string& account) const {
    std::lock_guard lock(impl_->stateMutex);
    return impl_->state.heldNumbers(account);
}

std::string SimServer::stateSnapshot() const {
    std::lock_guard lock(impl_->stateMutex);
    return impl_->state.snapshot();
}

}  // namespace vorpa::sim
