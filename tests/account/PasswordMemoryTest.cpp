// The password in memory and on its way out: one rule in the window before anything is sent,
// the login body wiped (its whole buffer) once it has gone out, and the process not dumpable
// while the login is under way.

#include <gtest/gtest.h>
#include <sys/prctl.h>

#include <algorithm>
#include <atomic>
#include <ostream>
#include <string>
#include <vector>

#include "protocol/LoginReply.h"
#include "tests/account/LoginFixture.h"
#include "tests/support/CaseName.h"
#include "tests/support/RawScriptedServer.h"

namespace vorpa::testing {
namespace {

using PasswordMemoryTest = LoginFixture;

TEST_F(PasswordMemoryTest, LoginBodyIsWipedOnceSentAndTheProcessNotDumpableMeanwhile) {
    const std::string password = "Correct horse battery staple & more";
    std::atomic<int> dumpableWhileSent{-1};
    service.respond([&dumpableWhileSent](const std::string& body) {
        if (isLoginBody(body)) {
            dumpableWhileSent = prctl(PR_GET_DUMPABLE, 0, 0, 0, 0);
            return FakeService::Reply{"vorpa|tok"};
        }
        return FakeService::Reply{};
    });
    ASSERT_EQ(prctl(PR_SET_DUMPABLE, 1, 0, 0, 0), 0);  // as a process starts

    std::string body = loginBody("vorpa", password);
    const char* const buffer = body.data();
    const std::size_t capacity = body.capacity();
    ASSERT_TRUE(sendLogin(state, "vorpa", body));

    // The service got the password: the body went out whole before it was wiped.
    const auto bodies = loginBodies();
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(formFields(bodies.front()).back().second, password);
    EXPECT_EQ(dumpableWhileSent.load(), 0);
    EXPECT_EQ(prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 0);
    // The same buffer, still the body's own, holds nothing but zeros now.
    ASSERT_EQ(body.data(), buffer);
    ASSERT_EQ(body.capacity(), capacity);
    EXPECT_TRUE(std::all_of(buffer, buffer + capacity, [](char c) { return c == '\0'; }));
}

struct RuleCase {
    const char* name;
    std::string password;  // as typed, UTF-8
    std::string message;   // empty: sent
};

void PrintTo(const RuleCase& c, std::ostream* os) {
    *os << c.name;
}

class WindowPasswordRule : public LoginFixture, public ::testing::WithParamInterface<RuleCase> {};

// The window follows vorpa-cli's rule: what it refuses is refused before anything is sent.
TEST_P(WindowPasswordRule, RefusesBeforeSendingOrSendsWhole) {
    const RuleCase& c = GetParam();
    answerLoginWith({"login_error"});
    window.type(ControlId::编辑框_用户名, "vorpa");
    window.typeUtf8(ControlId::编辑框_密码, c.password);
    onLoginClicked(state, window);
    if (c.message.empty()) {
        const auto bodies = loginBodies();
        ASSERT_EQ(bodies.size(), 1u);
        EXPECT_EQ(formFields(bodies.front()).back().second, utf8ToLocal(c.password));
        EXPECT_EQ(window.messages, std::vector<std::string>{gbk("登陆失败")});
    } else {
        EXPECT_TRUE(loginBodies().empty());
        EXPECT_EQ(window.messages, std::vector<std::string>{utf8ToLocal(c.message)});
    }
}

INSTANTIATE_TEST_SUITE_P(
    Typed, WindowPasswordRule,
    ::testing::Values(RuleCase{"Empty", "", "密码为空,未登录"},
                      RuleCase{"OneTooMany", std::string(257, 'x'), "密码超过256字节,未登录"},
                      // 256 bytes of UTF-8 (é is two), fewer in GBK: the limit is the same
                      // count vorpa-cli makes.
                      RuleCase{"Longest", std::string(254, 'x') + "\xC3\xA9", ""},
                      RuleCase{"LongestInUtf8", std::string(255, 'x') + "\xC3\xA9",
                               "密码超过256字节,未登录"},
                      RuleCase{"Emoji", "pw\xF0\x9F\x98\x80",
                               "密码中含有GBK编码无法表示的字符(如表情符号),未登录"},
                      // The system's converter drops a tag character without a word: sent,
                      // it would log in with another password than the one typed.
                      RuleCase{"TagCharacter", "pw\xF3\xA0\x81\x81",
                               "密码中含有GBK编码无法表示的字符(如表情符号),未登录"}),
    NameField());

}  // namespace
}  // namespace vorpa::testing
