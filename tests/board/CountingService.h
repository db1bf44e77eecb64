#pragma once

// A loopback service for the board's turn tests: it rents numbers, answers "not_receive" a few
// times per number and then its SMS, and notes how many requests it ever had in hand at once.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/FakeService.h"
#include "tests/support/RawScriptedServer.h"

namespace vorpa::testing {

using namespace std::chrono_literals;

inline const std::string kMainNumber = "13812345678";
inline const std::string kMainSms = "【主窗口】验证码 555000";

// Every answer is held a few milliseconds, long enough for an overlap to show.
class CountingService {
  public:
    CountingService() {
        service.respond([this](const std::string& body) { return answer(body); });
    }

    FakeService::Reply answer(const std::string& body) {
        const int now = ++active_;
        int seen = most_.load();
        while (now > seen && !most_.compare_exchange_weak(seen, now)) {
        }
        std::map<std::string, std::string> fields;
        for (auto& [name, value] : formFields(body)) {
            fields.emplace(name, value);
        }
        const std::string& action = fields["action"];
        std::string reply;
        std::chrono::milliseconds hold = 5ms;  // long enough for an overlap to show
        {
            const std::lock_guard lock(mutex_);
            actions_.push_back(action == "getVcodeAndReleaseMobile" &&
                                       fields["mobile"] == kMainNumber
                                   ? "main-poll"
                                   : action);
            if (action == "getMobilenum") {
                reply = "1390000000" + std::to_string(++rented_) + "|1001|0.50";
            } else if (action == "getVcodeAndReleaseMobile") {
                const std::string& mobile = fields["mobile"];
                const int asked = ++asked_[mobile];
                if (mobile == kMainNumber) {
                    reply = asked < 4 ? "not_receive" : kMainSms;
                } else {
                    reply = asked < boardPollsBeforeSms
                                ? "not_receive"
                                : "验证码 8" + mobile.substr(8) + "，请勿泄露";
                    hold = boardPollHold;
                }
            } else if (action == "getRecvingInfo") {
                reply = "no_data";
                hold = recvingHold;
            } else if (action == "getUserInfo") {
                reply = "<strong>88.00</strong>";
            } else {
                reply = "1";
            }
        }
        std::this_thread::sleep_for(hold);  // the service taking its time
        --active_;
        return {reply};
    }

    int mostAtOnce() const { return most_.load(); }
    std::vector<std::string> actions() const {
        const std::lock_guard lock(mutex_);
        return actions_;
    }
    std::size_t count(const std::string& action) const {
        const auto all = actions();
        return static_cast<std::size_t>(std::count(all.begin(), all.end(), action));
    }

    int boardPollsBeforeSms = 3;
    std::chrono::milliseconds boardPollHold = 5ms;
    std::chrono::milliseconds recvingHold = 5ms;

  private:
    std::atomic<int> active_{0};
    std::atomic<int> most_{0};
    mutable std::mutex mutex_;
    std::vector<std::string> actions_;
    std::map<std::string, int> asked_;
    int rented_ = 0;

  public:
    // Declared last, so it goes first: a request the server reads only as the fixture goes (one
    // aborted on the wire) is still answered from the state above, never from freed memory.
    FakeService service;
};

}  // namespace vorpa::testing
