#pragma once

// A scripted service on loopback whose logins lapse: each login with the right password gets a
// fresh token, every other request needs the token of the last login, and the script decides
// which tokens lapse, on the first code request that carries them. Numbers are rented, asked
// `pollsBeforeSms` times "not_receive" and then get their SMS. It notes every action it was asked,
// so that a test counts the logins on the wire. Header-only.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/FakeService.h"
#include "tests/support/RawScriptedServer.h"

namespace vorpa::testing {

class LapsingService {
  public:
    static constexpr const char* kAccount = "vorpa";
    static constexpr const char* kPassword = "vorpa123";

    LapsingService() {
        service.respond([this](const std::string& body) { return answer(body); });
    }

    // The current token and the next ones, `count` in all, lapse on their first code request
    // (-1: every token does).
    void lapseTokens(int count) {
        const std::lock_guard lock(mutex_);
        lapses_ = count;
        lapseNext();
    }
    // The tokens of these logins (the first is 1) lapse on their first code request.
    void lapseLogins(std::set<int> logins) {
        const std::lock_guard lock(mutex_);
        lapsingLogins_ = std::move(logins);
    }
    // From now on logins need `password`.
    void changePassword(std::string password) {
        const std::lock_guard lock(mutex_);
        password_ = std::move(password);
    }
    // Code requests are answered after this long (the service taking its time).
    void holdCodeReplies(std::chrono::milliseconds hold) {
        const std::lock_guard lock(mutex_);
        codeHold_ = hold;
    }

    // Code requests received and not answered yet.
    int codeRequestsInHand() const { return inHand_.load(); }

    std::vector<std::string> actions() const {
        const std::lock_guard lock(mutex_);
        return actions_;
    }
    std::size_t count(const std::string& action) const {
        const auto all = actions();
        return static_cast<std::size_t>(std::count(all.begin(), all.end(), action));
    }
    // The SMS number `mobile` gets.
    static std::string smsFor(const std::string& mobile) {
        return "验证码 8" + mobile.substr(7) + "，请勿泄露";
    }

    int pollsBeforeSms = 1;

  private:
    FakeService::Reply answer(const std::string& body) {
        std::map<std::string, std::string> fields;
        for (auto& [name, value] : formFields(body)) {
            fields.emplace(name, value);
        }
        const std::string& action = fields["action"];
        if (action == "getVcodeAndReleaseMobile") {
            // The service takes its time before it looks at the token: a lapse set meanwhile
            // meets this request too.
            std::chrono::milliseconds hold{0};
            {
                const std::lock_guard lock(mutex_);
                hold = codeHold_;
            }
            ++inHand_;
            std::this_thread::sleep_for(hold);
            --inHand_;
        }
        const std::lock_guard lock(mutex_);
        actions_.push_back(action);
        return {answerLocked(action, fields)};
    }

    std::string answerLocked(const std::string& action,
                             std::map<std::string, std::string>& fields) {
        if (action == "loginIn") {
            if (fields["uid"] != kAccount || fields["pwd"] != password_) {
                return "login_error";
            }
            token_ = "tok" + std::to_string(++logins_);
            lapseNext();
            lapseThis_ = lapseThis_ || lapsingLogins_.count(logins_) > 0;
            return std::string(kAccount) + "|" + token_;
        }
        if (action == "getAllProjectToBind") {
            // The project list goes by the session cookie, which this service does not check.
            return R"([{"ID":1001,"Money":0.50,"Title":"微信注册","State":1}])";
        }
        if (token_.empty() || fields["uid"] != kAccount || fields["token"] != token_) {
            return "not_login";
        }
        if (action == "getMobilenum") {
            return "1390000" + std::to_string(1000 + ++rented_) + "|1001|0.50";
        }
        if (action == "getVcodeAndReleaseMobile") {
            if (lapseThis_) {
                // The token lapses here: this and every later request with it is refused.
                lapseThis_ = false;
                token_.clear();
                return "not_login";
            }
            const std::string& mobile = fields["mobile"];
            return ++asked_[mobile] <= pollsBeforeSms ? "not_receive" : smsFor(mobile);
        }
        if (action == "getUserInfo") {
            return "<strong>88.00</strong>";
        }
        return "1";
    }

    // Whether the current token lapses, by the script.
    void lapseNext() {
        lapseThis_ = lapses_ != 0;
        if (lapses_ > 0) {
            --lapses_;
        }
    }

    mutable std::mutex mutex_;
    std::vector<std::string> actions_;
    std::string password_ = kPassword;
    std::string token_;
    int logins_ = 0;
    int lapses_ = 0;
    std::set<int> lapsingLogins_;
    bool lapseThis_ = false;
    int rented_ = 0;
    std::map<std::string, int> asked_;
    std::chrono::milliseconds codeHold_{0};
    std::atomic<int> inHand_{0};

  public:
    // Declared last, so it goes first: a request the server reads only as the test goes (one
    // aborted on the wire) is still answered from the state above, never from freed memory.
    FakeService service;
};

}  // namespace vorpa::testing
