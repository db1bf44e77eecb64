#pragma once

// What the wire tests share: a scripted server and the two clients of the program attached
// to one cookie store, with limits short enough that a hang ends the test quickly.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "service/CookieStore.h"
#include "service/PostAction.h"
#include "service/ServiceClient.h"
#include "service/ServiceEndpoint.h"
#include "tests/support/RawScriptedServer.h"

namespace vorpa::testing {

inline constexpr ChannelLimits kTestLimits = {
    .connectTimeoutMs = 5'000,
    .exchangeTimeoutMs = 5'000,
    .maxBodyBytes = std::size_t{1} << 20,
};

class ChannelTest : public ::testing::Test {
  protected:
    RawScriptedServer server;
    ServiceEndpoint endpoint{server.baseUrl()};
    CookieStore cookies;
    ServiceClient projectListClient{cookies, kTestLimits};
    ServiceClient actionClient{cookies, kTestLimits};
};

// Sets an environment variable for one scope and puts the old value back afterwards.
class ScopedEnvironment {
  public:
    ScopedEnvironment(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        ::setenv(name, value, 1);
    }
    ~ScopedEnvironment() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  private:
    const char* name_;
    std::optional<std::string> old_;
};

}  // namespace vorpa::testing
