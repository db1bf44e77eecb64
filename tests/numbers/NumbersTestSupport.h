#pragma once

// What the number tests share: a program state pointed at a test service, with a login in
// place and a short pause between two code requests.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "state/AppState.h"
#include "tests/support/TestSettings.h"
#include "util/Encoding.h"

namespace vorpa::testing {

inline constexpr long long kTestPollWaitMs = 2;

inline std::unique_ptr<AppState> loggedInState(const std::string& baseUrl,
                                               long long pollWaitMs = kTestPollWaitMs) {
    AppSettings settings = testSettings(baseUrl, {.pollWaitMs = pollWaitMs});
    auto state = std::make_unique<AppState>(std::move(settings));
    state->acceptLogin({"vorpa", "T0KEN"});
    return state;
}

// The action named by a raw form body ("action=NAME&...").
inline std::string actionOf(const std::string& body) {
    const auto begin = body.find('=') + 1;
    return body.substr(begin, body.find('&') - begin);
}

// Names parameterised cases after the `name` member of their parameter.
struct CaseName {
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& param) const {
        return param.param.name;
    }
};

}  // namespace vorpa::testing
