/*
 * Drives a login as the user would, through the two input boxes and the click handler, and leaves
 * the state, messages and request bodies for the test to inspect. The reply must be scripted
 * before the click.
 */
#pragma once

// A program state whose service is a scripted loopback server, and the window the user types
// into. Only loginIn is scripted per test; every other action gets an empty answer.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "account/Login.h"
#include "actions/AccountActions.h"
#include "seam/ControlId.h"
#include "state/AppState.h"
#include "tests/support/FakeService.h"
#include "tests/support/InMemoryWindow.h"
#include "tests/support/TestSettings.h"
#include "tests/support/TestText.h"
#include "util/Encoding.h"

namespace vorpa::testing {

inline AppSettings settingsFor(const std::string& baseUrl) {
    return testSettings(baseUrl,
                        {.settingsFilePath = ::testing::TempDir() + "login_tests_pz.ini",
                         .limits = {.connectTimeoutMs = 5'000, .exchangeTimeoutMs = 5'000}});
}

// The trailing "&" makes the whole action name match, not just its beginning.
inline bool isLoginBody(const std::string& body) {
    return body.starts_with("action=loginIn&");
}

class LoginFixture : public ::testing::Test {
  protected:
    void answerLoginWith(FakeService::Reply reply) {
        // The reply is captured by copy, since the handler runs after this function has returned.
        service.respond([reply](const std::string& body) {
            return isLoginBody(body) ? reply : FakeService::Reply{};
        });
    }

    void clickLogin(std::string_view userId, std::string_view password) {
        window.type(ControlId::编辑框_用户名, userId);
        window.type(ControlId::编辑框_密码, password);
        onLoginClicked(state, window);
    }

    // Logs in successfully as `userId` with `token`.
    void loginAs(const std::string& userId, const std::string& token) {
        // Leaves one success message in the window, which later checks of messages must count.
        answerLoginWith({userId + "|" + token});
        clickLogin(userId, "pw");
        ASSERT_EQ(state.login().userId, userId);
        ASSERT_EQ(state.login().token, token);
    }

    // Filters out the other requests, such as those following a successful login.
    std::vector<std::string> loginBodies() const {
        std::vector<std::string> logins;
        for (const auto& body : service.bodies()) {
            if (isLoginBody(body)) {
                logins.push_back(body);
            }
        }
        return logins;
    }

    const std::string succeeded = gbk("登陆成功");
    const std::string refused = gbk("登陆失败");

    FakeService service;
    // Must stay declared after service: members are initialised in order, and the base URL comes
    // from it.
    AppState state{settingsFor(service.baseUrl())};
    InMemoryWindow window;
};

}  // namespace vorpa::testing
