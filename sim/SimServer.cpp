#include "sim/SimServer.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <utility>

#include "sim/FormFields.h"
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

}  // namespace

struct SimServer::Impl {
    Impl(SimOptions opts, SimData data)
        : options(std::move(opts)), state(std::move(data), options.smsDelay, options.maxNumbers) {}

    void log(const std::string& line) {
        if (options.log) {
            std::lock_guard lock(logMutex);
            options.log(line);
        }
    }

    void serveAction(const httplib::Request& req, httplib::Response& res);
    void serveSignUpForm(const httplib::Request& req, httplib::Response& res);
    void serveSignUp(const httplib::Request& req, httplib::Response& res);
    void installRoutes();

    SimOptions options;
    mutable std::mutex stateMutex;
    ServiceState state;
    std::mutex logMutex;
    std::unique_ptr<httplib::Server> http;
    std::thread thread;
    std::atomic<bool> listenEnded{false};
    std::string address;
    int port = -1;
};

void SimServer::Impl::serveAction(const httplib::Request& req, httplib::Response& res) {
    const auto form = FormFields::fromGbkBody(req.body);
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
        reply = state.handle(*form, sessionCookieFrom(req.get_header_value("Cookie")),
                             ServiceState::Clock::now());
    }
    const bool gbk = reply.charset == Charset::Gbk;
    res.set_content(gbk ? utf8ToLocal(reply.body) : reply.body,
                    (reply.mediaType + (gbk ? "; charset=gbk" : "; charset=utf-8")).c_str());
    if (!reply.sessionCookie.empty()) {
        res.set_header("Set-Cookie", sessionCookieHeader(reply.sessionCookie));
    }
    log(action + (uid.empty() ? "" : " uid=" + uid) + " -> " + loggable(reply.outcome));
}

void SimServer::Impl::serveSignUpForm(const httplib::Request& req, httplib::Response& res) {
    const std::string referrer = asUtf8(req.get_param_value("refer_uid"));
    res.set_content(signUpPage(referrer, {}), "text/html; charset=utf-8");
    log("GET /reg.html refer_uid=" + loggable(referrer));
}

void SimServer::Impl::serveSignUp(const httplib::Request& req, httplib::Response& res) {
    const auto form = FormFields::fromUtf8Body(req.body);
    if (!form) {
        res.status = 400;
        res.set_content(signUpPage({}, "表单无法读取"), "text/html; charset=utf-8");
        log("POST /reg.html -> malformed form");
        return;
    }
    const std::string id = form->value("uid");
    const std::string referrer = form->value("refer_uid");
    std::string refusal;
    {
        std::lock_guard lock(stateMutex);
        refusal = state.registerAccount(id, form->value("pwd"), referrer);
    }
    if (!refusal.empty()) {
        res.set_content(signUpPage(referrer, refusal), "text/html; charset=utf-8");
        log("POST /reg.html uid=" + loggable(id) + " -> refused");
        return;
    }
    res.set_content(signedUpPage(id, referrer), "text/html; charset=utf-8");
    log("POST /reg.html uid=" + loggable(id) + " -> registered");
}

void SimServer::Impl::installRoutes() {
    // httplib's default sets SO_REUSEPORT, which lets a second server bind the same port and
    // take part of the traffic. Reusing an address still in TIME_WAIT is all a restart needs.
    http->set_socket_options([](socket_t sock) {
        const int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    http->set_payload_max_length(options.maxBodyBytes);
    http->Post("/do.aspx", [this](const httplib::Request& req, httplib::Response& res) {
        serveAction(req, res);
    });
    http->Get("/do.aspx", [this](const httplib::Request&, httplib::Response& res) {
        res.status = 405;
        res.set_header("Allow", "POST");
        res.set_content(std::string(keyword::kUnknownError), "text/plain; charset=gbk");
        log("GET /do.aspx -> 405");
    });
    http->Get("/reg.html", [this](const httplib::Request& req, httplib::Response& res) {
        serveSignUpForm(req, res);
    });
    http->Post("/reg.html", [this](const httplib::Request& req, httplib::Response& res) {
        serveSignUp(req, res);
    });
    http->Get("/", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(
            "<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
            "<title>vorpa-sim</title></head>\n<body><p>vorpa-sim is running. The client talks "
            "to POST /do.aspx; the sign-up page is <a href=\"/reg.html\">/reg.html</a>.</p>"
            "</body></html>\n",
            "text/html; charset=utf-8");
    });
}

SimServer::SimServer(SimOptions options) : SimServer(std::move(options), demoData()) {}

SimServer::SimServer(SimOptions options, SimData data)
    : impl_(std::make_unique<Impl>(std::move(options), std::move(data))) {}

SimServer::~SimServer() {
    stop();
}

int SimServer::start(const std::string& bindAddress, int port) {
    if (impl_->thread.joinable() || port < 0 || port > 65535) {
        return -1;
    }
    impl_->http = std::make_unique<httplib::Server>();
    impl_->installRoutes();
    int bound = -1;
    if (port == 0) {
        bound = impl_->http->bind_to_any_port(bindAddress);
    } else if (impl_->http->bind_to_port(bindAddress, port)) {
        bound = port;
    }
    if (bound <= 0) {
        impl_->http.reset();
        return -1;
    }
    impl_->address = bindAddress;
    impl_->port = bound;
    // The socket listens from here on; connections queue until the accept loop runs.
    impl_->listenEnded = false;
    impl_->thread = std::thread([impl = impl_.get()] {
        impl->http->listen_after_bind();
        impl->listenEnded = true;
    });
    // httplib's stop() only works once the accept loop has begun, so wait for that here:
    // a stop() right after start() must not leave the loop running for ever.
    while (!impl_->http->is_running() && !impl_->listenEnded) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return bound;
}

void SimServer::stop() {
    if (!impl_->thread.joinable()) {
        return;
    }
    impl_->http->stop();
    impl_->thread.join();
    impl_->http.reset();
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
