#include "tests/support/FakeService.h"

#include <httplib.h>

#include <stdexcept>

namespace vorpa::testing {

FakeService::FakeService() : server_(std::make_unique<httplib::Server>()) {
    server_->Post("/do.aspx", [this](const httplib::Request& req, httplib::Response& res) {
        const Reply reply = answer(req.body);
        res.status = reply.status;
        res.set_content(reply.body, reply.contentType.c_str());
    });
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) {
        throw std::runtime_error("FakeService: cannot bind a loopback port");
    }
    // The socket listens from here on; connections queue until the accept loop runs.
    thread_ = std::thread([this] {
        server_->listen_after_bind();
        loopEnded_ = true;
    });
    // stop() is ignored until the accept loop runs, so a service destroyed before its first
    // request would never stop: hold the constructor until the loop is up (microseconds).
    while (!server_->is_running() && !loopEnded_) {
        std::this_thread::yield();
    }
}

FakeService::~FakeService() {
    server_->stop();
    thread_.join();
}

std::string FakeService::baseUrl() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

void FakeService::replyAlways(std::string body) {
    replySequence({std::move(body)});
}

void FakeService::replySequence(std::vector<std::string> bodies) {
    std::lock_guard lock(mutex_);
    responder_ = nullptr;
    sequence_.assign(bodies.begin(), bodies.end());
}

void FakeService::respond(Responder responder) {
    std::lock_guard lock(mutex_);
    responder_ = std::move(responder);
}

std::vector<std::string> FakeService::bodies() const {
    std::lock_guard lock(mutex_);
    return bodies_;
}

std::size_t FakeService::requestCount() const {
    std::lock_guard lock(mutex_);
    return bodies_.size();
}

FakeService::Reply FakeService::answer(const std::string& body) {
    Responder responder;
    Reply reply;
    {
        std::lock_guard lock(mutex_);
        bodies_.push_back(body);
        if (responder_) {
            responder = responder_;
        } else if (!sequence_.empty()) {
            reply.body = sequence_.front();
            if (sequence_.size() > 1) {
                sequence_.pop_front();
            }
        }
    }
    return responder ? responder(body) : reply;
}

}  // namespace vorpa::testing
