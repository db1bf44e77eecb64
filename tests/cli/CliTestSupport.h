#pragma once

// What the vorpa-cli tests share: a scratch home, vorpa-sim in the test's process, and small
// readers of the output.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "cli/SessionFile.h"
#include "sim/SimServer.h"

namespace vorpa::testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Environment = std::map<std::string, std::string>;

// A scratch home for one test: the session file lands under it, removed at the end.
class Scratch {
  public:
    Scratch() {
        std::string pattern = (fs::temp_directory_path() / "vorpa-cli-test-XXXXXX").string();
        root_ = mkdtemp(pattern.data());
    }
    ~Scratch() {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    const fs::path& root() const { return root_; }
    fs::path sessionFile() const { return root_ / "state" / "vorpa-sms" / "cli-session"; }
    // Saves a session logged in at `serviceUrl` as u123 with token tok456, `number` rented last;
    // empty when saved, else saveSession's error.
    std::string saveLogin(const std::string& serviceUrl, const std::string& number = "") const {
        cli::Session session;
        session.service = serviceUrl;
        session.login = {"u123", "tok456"};
        session.number = number;
        return cli::saveSession(sessionFile().string(), session);
    }
    Environment environment(const std::string& serviceUrl) const {
        return {{"HOME", root_.string()},
                {"XDG_STATE_HOME", (root_ / "state").string()},
                {"VORPA_SERVICE_URL", serviceUrl},
                {"LANG", "C.UTF-8"}};
    }

  private:
    fs::path root_;
};

inline std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

inline nlohmann::json parseJson(const std::string& out) {
    // One object, one line.
    EXPECT_EQ(out.find('\n'), out.size() - 1) << out;
    return nlohmann::json::parse(out);
}

// The output's lines, without their line feeds.
inline std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> all;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        all.push_back(line);
    }
    return all;
}

// The tab-separated fields of one line of plain output.
inline std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> all;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, '\t');) {
        all.push_back(field);
    }
    return all;
}

inline bool isElevenDigits(const std::string& s) {
    return s.size() == 11 && s.find_first_not_of("0123456789") == std::string::npos;
}

// vorpa-sim in this process, telling when an action has arrived.
class Sim {
  public:
    explicit Sim(std::chrono::milliseconds smsDelay)
        : Sim([smsDelay] {
              sim::SimOptions options;
              options.smsDelay = smsDelay;
              return options;
          }()) {}
    explicit Sim(sim::SimOptions options) {
        options.log = [this](const std::string& line) {
            std::lock_guard lock(mutex_);
            lines_.push_back(line);
            arrived_.notify_all();
        };
        server_ = std::make_unique<sim::SimServer>(std::move(options));
        EXPECT_GT(server_->start(), 0);
    }
    sim::SimServer& server() { return *server_; }
    // Blocks until a logged request names `action`; false after a generous limit.
    bool waitForAction(const std::string& action) {
        std::unique_lock lock(mutex_);
        return arrived_.wait_for(lock, 30s, [&] {
            for (const std::string& line : lines_) {
                if (line.starts_with(action)) {
                    return true;
                }
            }
            return false;
        });
    }

  private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<std::string> lines_;
    std::unique_ptr<sim::SimServer> server_;
};

}  // namespace vorpa::testing
