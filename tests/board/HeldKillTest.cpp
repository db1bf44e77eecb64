// The numbers a program holds survive it: the board's logic runs in a child process
// (HeldBoardChild) against vorpa-sim and is killed with SIGKILL at 50 moments drawn from a
// fixed seed, while it rents, polls and releases. After each kill, as a restart finds it: every
// number the simulator still holds for the account is offered (held, no running owner) or ended
// in the history, no number is offered twice, and every SMS the simulator delivered is in the
// history. The one exchange a kill may cut short (its reply never read, or read and not yet
// recorded) is the last one the simulator handled for that run: a number it rented or an SMS
// it delivered is excused then, and only then. A last run without a kill ends every number.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <iostream>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "history/HeldNumberStore.h"
#include "history/HistoryStore.h"
#include "sim/SimServer.h"

extern char** environ;

namespace vorpa {
namespace {

using namespace std::chrono_literals;

constexpr int kKills = 50;
constexpr int kPollMs = 40;

// The simulator's request log, as lines, with a wait for the next ones.
class SimLog {
  public:
    void add(const std::string& line) {
        const std::lock_guard lock(mutex_);
        lines_.push_back(line);
        grew_.notify_all();
    }
    std::size_t size() {
        const std::lock_guard lock(mutex_);
        return lines_.size();
    }
    std::vector<std::string> from(std::size_t first) {
        const std::lock_guard lock(mutex_);
        return {lines_.begin() + static_cast<long>(std::min(first, lines_.size())), lines_.end()};
    }
    // Until `count` lines are in, or `limit` has passed.
    bool waitForSize(std::size_t count, std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex_);
        return grew_.wait_for(lock, limit, [&] { return lines_.size() >= count; });
    }
    // Until a line after `first` starts with `start`; its index.
    std::optional<std::size_t> waitForLine(std::size_t first, const std::string& start) {
        std::unique_lock lock(mutex_);
        std::optional<std::size_t> found;
        grew_.wait_for(lock, 30s, [&] {
            for (std::size_t i = first; i < lines_.size(); ++i) {
                if (lines_[i].starts_with(start)) {
                    found = i;
                    return true;
                }
            }
            return false;
        });
        return found;
    }

  private:
    std::mutex mutex_;
    std::condition_variable grew_;
    std::vector<std::string> lines_;
};

pid_t spawnChild(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& a : arguments) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        return -1;
    }
    return pid;
}

// The number a rental line names ("getMobilenum uid=vorpa -> 13812345678|1001|0.50").
std::optional<std::string> rentedIn(const std::string& line) {
    const std::string head = "getMobilenum uid=vorpa -> ";
    if (!line.starts_with(head) || line.size() < head.size() + 12 ||
        line[head.size() + 11] != '|') {
        return std::nullopt;
    }
    return line.substr(head.size(), 11);
}

// The number an SMS delivery line names ("... -> SMS delivered, 13812345678 released").
std::optional<std::string> deliveredIn(const std::string& line) {
    const std::string mark = "-> SMS delivered, ";
    const auto at = line.find(mark);
    if (at == std::string::npos || line.size() < at + mark.size() + 11) {
        return std::nullopt;
    }
    return line.substr(at + mark.size(), 11);
}

class HeldKillTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::path(::testing::TempDir()) / "held-kill-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        sim::SimOptions options;
        options.smsDelay = 100ms;
        options.smsDelayUpTo = 1500ms;
        options.maxNumbers = 60;
        options.seed = 2929;
        options.log = [this](const std::string& line) { log_.add(line); };
        server_ = std::make_unique<sim::SimServer>(std::move(options));
        ASSERT_GT(server_->start(), 0);
    }
    void TearDown() override {
        server_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    std::string history() const { return folder_ + "/vorpa-sms/history.db"; }

    // One run of the child; killed after `killAfterRequests` of its requests (and `jitterUs`)
    // unless it ends first. Whether it was killed.
    bool runChild(unsigned seed, std::optional<std::size_t> killAfterRequests, int jitterUs) {
        const std::size_t before = log_.size();
        const pid_t child = spawnChild({VORPA_HELD_CHILD, server_->baseUrl(), history(),
                                        std::to_string(seed), std::to_string(kPollMs)});
        EXPECT_GT(child, 0);
        int status = 0;
        bool ended = false;
        if (killAfterRequests) {
            // Until its requests are in, or it has ended by itself.
            while (!log_.waitForSize(before + *killAfterRequests, 5ms)) {
                if (::waitpid(child, &status, WNOHANG) == child) {
                    ended = true;
                    break;
                }
            }
            if (!ended) {
                std::this_thread::sleep_for(std::chrono::microseconds(jitterUs));
                ::kill(child, SIGKILL);
            }
        }
        if (!ended) {
            ::waitpid(child, &status, 0);
        }
        const bool killed = WIFSIGNALED(status);
        EXPECT_TRUE(killed || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << status;
        // Every request the child got out is handled once the simulator has answered a later one.
        const std::size_t probeFrom = log_.size();
        const pid_t probe = spawnChild({VORPA_HELD_CHILD, server_->baseUrl(), "probe"});
        ::waitpid(probe, &status, 0);
        const auto probed = log_.waitForLine(probeFrom, "getUserInfo uid=probe");
        EXPECT_TRUE(probed.has_value());
        std::vector<std::string> lines = log_.from(before);
        std::erase_if(lines,
                      [](const std::string& l) { return l.starts_with("getUserInfo uid=probe"); });
        for (const std::string& line : lines) {
            if (const auto number = deliveredIn(line)) {
                ++delivered_[*number];
            }
        }
        if (killed && !lines.empty()) {
            // The exchange the kill may have cut short.
            if (const auto number = rentedIn(lines.back())) {
                excusedRentals_.insert(*number);
            }
            if (const auto number = deliveredIn(lines.back())) {
                ++excusedSms_[*number];
            }
        }
        return killed;
    }

    // What a restart finds, checked against the simulator.
    void checkAsARestartFindsIt(const std::string& when) {
        SCOPED_TRACE(when);
        auto store = HistoryStore::open(history(), {.keepDays = 0});
        HeldNumberStore held(*store, OwnerIdentity::ofThisProcess());
        const std::vector<HeldNumber> offered = held.unowned("vorpa", server_->baseUrl());
        std::set<std::string> offeredNumbers;
        for (const HeldNumber& h : offered) {
            EXPECT_TRUE(offeredNumbers.insert(h.number).second) << h.number << " offered twice";
        }
        EXPECT_EQ(offered.size(), held.held("vorpa", server_->baseUrl()).size())
            << "a number still owned by a killed program";
        for (const std::string& number : server_->heldNumbers("vorpa")) {
            if (offeredNumbers.contains(number) || excusedRentals_.contains(number)) {
                continue;
            }
            const auto rows = store->page({.number = number}, {}, 100).rows;
            const auto newest = std::find_if(rows.begin(), rows.end(), [](const HistoryRow& r) {
                return r.kind == HistoryKind::Rental || r.kind == HistoryKind::Hold;
            });
            EXPECT_TRUE(newest != rows.end() && !newest->outcome.empty())
                << number << " is held by the service, neither offered nor ended";
        }
        for (const auto& [number, count] : delivered_) {
            int recorded = 0;
            for (const HistoryRow& row : store->page({.number = number}, {}, 100).rows) {
                recorded += row.sms.empty() ? 0 : 1;
            }
            const int excused = excusedSms_.contains(number) ? excusedSms_.at(number) : 0;
            EXPECT_GE(recorded, count - excused) << "an SMS to " << number << " is missing";
            EXPECT_LE(recorded, count) << number;
        }
    }

    std::string folder_;
    SimLog log_;
    std::unique_ptr<sim::SimServer> server_;
    std::map<std::string, int> delivered_;
    std::set<std::string> excusedRentals_;
    std::map<std::string, int> excusedSms_;
};

TEST_F(HeldKillTest, NumbersSurviveKillsAtRandomMoments) {
    std::mt19937 random(20261218);
    int killed = 0;
    for (int run = 0; run < kKills; ++run) {
        const std::size_t requests = 1 + random() % 10;
        const int jitterUs = static_cast<int>(random() % 4000);
        killed += runChild(static_cast<unsigned>(run), requests, jitterUs) ? 1 : 0;
        checkAsARestartFindsIt("after run " + std::to_string(run));
        if (HasFailure()) {
            return;
        }
    }
    // Most runs are cut short; a run with nothing to do may end before its kill.
    EXPECT_GT(killed, kKills / 2);
    std::cout << killed << " runs killed; excused: " << excusedRentals_.size() << " rentals, "
              << excusedSms_.size() << " SMS\n";
    // A run to the end takes over what is left and ends it.
    runChild(kKills, std::nullopt, 0);
    checkAsARestartFindsIt("after the last run");
    auto store = HistoryStore::open(history(), {.keepDays = 0});
    HeldNumberStore held(*store, OwnerIdentity::ofThisProcess());
    EXPECT_TRUE(held.held("vorpa", server_->baseUrl()).empty());
    for (const std::string& number : server_->heldNumbers("vorpa")) {
        EXPECT_TRUE(excusedRentals_.contains(number)) << number << " is still held";
    }
}

}  // namespace
}  // namespace vorpa
