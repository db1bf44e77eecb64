#include "tests/sim/SimHarness.h"

#include <httplib.h>

#include <algorithm>
#include <stdexcept>
#include <thread>

#include "service/FormBody.h"
#include "tests/support/TestText.h"
#include "util/Encoding.h"

namespace vorpa::sim::testing {

SimOptions testOptions(std::chrono::milliseconds smsDelay, int maxNumbers) {
    SimOptions options;
    options.smsDelay = smsDelay;
    options.maxNumbers = maxNumbers;
    return options;
}

namespace {

SimOptions withLog(SimOptions options, std::shared_ptr<std::mutex> mutex,
                   std::shared_ptr<std::vector<std::string>> lines) {
    options.log = [mutex, lines](const std::string& line) {
        std::lock_guard lock(*mutex);
        lines->push_back(line);
    };
    return options;
}

}  // namespace

SimHarness::SimHarness(SimOptions options, SimData data)
    : logMutex_(std::make_shared<std::mutex>()),
      log_(std::make_shared<std::vector<std::string>>()),
      server_(withLog(std::move(options), logMutex_, log_), std::move(data)) {
    if (server_.start("127.0.0.1", 0) <= 0) {
        throw std::runtime_error("SimHarness: cannot bind a loopback port");
    }
}

SimHarness::~SimHarness() {
    server_.stop();
}

Reply SimHarness::send(const std::string& method, const std::string& path, const std::string& body,
                       const std::string& contentType, const std::string& cookie) {
    httplib::Client client("127.0.0.1", server_.port());
    client.set_connection_timeout(5);
    client.set_read_timeout(10);
    if (!cookie.empty()) {
        client.set_default_headers({{"Cookie", cookie}});
    }
    const httplib::Result result = method == "GET"
                                       ? client.Get(path.c_str())
                                       : client.Post(path.c_str(), body, contentType.c_str());
    Reply reply;
    if (result) {
        reply.status = result->status;
        reply.body = result->body;
        reply.contentType = result->get_header_value("Content-Type");
        reply.setCookie = result->get_header_value("Set-Cookie");
    }
    return reply;
}

Reply SimHarness::call(const std::string& action, const Fields& fields) {
    FormBody body(action);
    for (const auto& [name, value] : fields) {
        body.field(name, gbk(value));
    }
    return postRaw("/do.aspx", body.text());
}

Reply SimHarness::call(const Session& session, const std::string& action, const Fields& fields) {
    Fields all = {{"uid", session.uid}, {"token", session.token}};
    all.insert(all.end(), fields.begin(), fields.end());
    return call(action, all);
}

Reply SimHarness::postRaw(const std::string& path, const std::string& body,
                          const std::string& contentType) {
    return send("POST", path, body, contentType);
}

Reply SimHarness::get(const std::string& pathAndQuery) {
    return send("GET", pathAndQuery, {}, {});
}

Session SimHarness::login(const std::string& uid, const std::string& password) {
    const Reply reply = call("loginIn", {{"uid", uid}, {"pwd", password}});
    const std::string prefix = gbk(uid) + "|";
    if (reply.body.rfind(prefix, 0) != 0) {
        return {uid, {}, {}};
    }
    // "vorpa_session=VALUE; Path=/; HttpOnly" is sent back as "vorpa_session=VALUE".
    const std::string cookie = reply.setCookie.substr(0, reply.setCookie.find(';'));
    return {uid, reply.body.substr(prefix.size()), cookie};
}

Reply SimHarness::projectList(const std::string& cookie) {
    return send("POST", "/do.aspx",
                "action=getAllProjectToBind&key=", "application/x-www-form-urlencoded", cookie);
}

std::string SimHarness::rent(const Session& session, int pid) {
    const Reply reply = call(session, "getMobilenum", {{"pid", std::to_string(pid)}});
    return reply.body.substr(0, reply.body.find('|'));
}

std::vector<std::string> SimHarness::logLines() const {
    std::lock_guard lock(*logMutex_);
    return *log_;
}

Reply pollUntil(const std::function<Reply()>& request,
                const std::function<bool(const Reply&)>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    Reply reply = request();
    while (!done(reply) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        reply = request();
    }
    return reply;
}

bool smsArrived(const Reply& list, const std::string& number) {
    const std::size_t line = list.body.find(number + "|");
    if (line == std::string::npos) {
        return false;
    }
    const std::size_t end = std::min(list.body.find("\r\n", line), list.body.size());
    return list.body.substr(line, end - line).find(gbk("|短信已到达")) != std::string::npos;
}

long long cents(SimServer& server, const std::string& account) {
    return server.balanceCents(account).value_or(-1);
}

}  // namespace vorpa::sim::testing
