// vorpa-cli's login run in this process, so that the test sees the process the way a core dump
// would: not dumpable while the password is on its way out.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/prctl.h>

#include <atomic>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/Program.h"
#include "tests/cli/CliTestSupport.h"
#include "tests/support/FakeService.h"

namespace vorpa::testing {
namespace {

// Sets environment variables for one test and puts back what was there before.
class EnvironmentFor {
  public:
    explicit EnvironmentFor(const Environment& variables) {
        for (const auto& [name, value] : variables) {
            const char* before = getenv(name.c_str());
            saved_.emplace_back(name, before ? std::optional<std::string>(before) : std::nullopt);
            setenv(name.c_str(), value.c_str(), 1);
        }
    }
    ~EnvironmentFor() {
        for (const auto& [name, value] : saved_) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
    }
    EnvironmentFor(const EnvironmentFor&) = delete;
    EnvironmentFor& operator=(const EnvironmentFor&) = delete;

  private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(CliLoginMemory, ProcessIsNotDumpableWhileTheLoginIsSent) {
    FakeService service;
    std::atomic<int> dumpableWhileSent{-1};
    service.respond([&dumpableWhileSent](const std::string& body) {
        if (body.starts_with("action=loginIn&")) {
            dumpableWhileSent = prctl(PR_GET_DUMPABLE, 0, 0, 0, 0);
            return FakeService::Reply{"vorpa|tok"};
        }
        return FakeService::Reply{};
    });
    Scratch scratch;
    Environment variables = scratch.environment(service.baseUrl());
    variables["VORPA_PASSWORD"] = "s3cret pass";
    const EnvironmentFor environment(variables);
    ASSERT_EQ(prctl(PR_SET_DUMPABLE, 1, 0, 0, 0), 0);  // as the process started

    EXPECT_EQ(cli::runProgram({"login", "vorpa"}), 0);
    EXPECT_EQ(service.bodies().size(), 1u);
    EXPECT_EQ(dumpableWhileSent.load(), 0);
}

}  // namespace
}  // namespace vorpa::testing
