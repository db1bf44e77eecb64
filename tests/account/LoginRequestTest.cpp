// What the login sends: the typed values, as they stand, in their own fields.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/account/LoginFixture.h"
#include "tests/support/CaseName.h"
#include "tests/support/RawScriptedServer.h"
#include "tests/support/RequestBodies.h"

namespace vorpa::testing {
namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

// Each row is both input and expectation: the bytes given here are typed, and the same bytes must
// come back from the decoded form.
struct TypedCase {
    const char* name;
    std::string userId;
    std::string password;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the struct's
// namespace. Without it a failure would print the struct as raw bytes.
void PrintTo(const TypedCase& c, std::ostream* os) {
    *os << c.name;
}

class LoginRequestTest : public LoginFixture, public ::testing::WithParamInterface<TypedCase> {};

// The whole ordered list is compared, not just uid and pwd. If the "&" in "secret&pwd=x" went out
// unescaped, the body would decode to a fourth pair and the comparison would fail.
TEST_P(LoginRequestTest, TypedValuesStayInTheirFields) {
    const auto& c = GetParam();
    answerLoginWith({"login_error"});

    clickLogin(c.userId, c.password);

    const auto bodies = loginBodies();
    // Has to be an ASSERT: front() on an empty vector is undefined behaviour.
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(formFields(bodies.front()),
              (Fields{{"action", "loginIn"}, {"uid", c.userId}, {"pwd", c.password}}));
}

// In "100% + a=b" the percent, plus and equals signs all mean something in form encoding; a bare
// "+", for one, would decode to a blank. The blanks around " vorpa " must survive untrimmed. The
// second byte of the Gbk password, 0x7C, is "|" in ASCII, yet it must travel as part of its
// character.
INSTANTIATE_TEST_SUITE_P(Typed, LoginRequestTest,
                         ::testing::Values(TypedCase{"PlainValues", "vorpa", "s3cret"},
                                           TypedCase{"PasswordAddsField", "vorpa", "secret&pwd=x"},
                                           TypedCase{"UserIdAddsField", "vorpa&uid=admin", "pw"},
                                           TypedCase{"BlanksAndSigns", " vorpa ", "100% + a=b"},
                                           TypedCase{"Gbk", "\xD6\xD0\xCE\xC4", "\xB0\x7C"},
                                           TypedCase{"EmptyUserId", "", "pw"}),
                         vorpa::testing::NameField());

using LoginBodyTest = LoginFixture;

struct UnsendableCase {
    const char* name;
    std::string password;  // as typed, UTF-8
};

void PrintTo(const UnsendableCase& c, std::ostream* os) {
    *os << c.name;
}

class UnsendablePasswordTest : public LoginFixture,
                               public ::testing::WithParamInterface<UnsendableCase> {};

// "?" in its place would send another password, the same for every such character.
TEST_P(UnsendablePasswordTest, IsRefusedWithAMessageAndNotSent) {
    // This reply would log the user in, so a password that slipped through would also show up as a
    // non-empty token below.
    answerLoginWith({"u1|token"});
    window.type(ControlId::编辑框_用户名, "vorpa");
    window.typeUtf8(ControlId::编辑框_密码, GetParam().password);
    onLoginClicked(state, window);
    EXPECT_TRUE(loginBodies().empty());
    EXPECT_EQ(window.messages, std::vector<std::string>{utf8ToLocal(kPasswordNotLocalMessage)});
    EXPECT_EQ(state.login().token, "");
}

// The Nul row passes its length, 7, because building the string from the literal alone would stop
// at the NUL and leave the sendable "abc".
INSTANTIATE_TEST_SUITE_P(Typed, UnsendablePasswordTest,
                         ::testing::Values(UnsendableCase{"Emoji", "pw\xF0\x9F\x98\x80"},
                                           UnsendableCase{"Hangul", "\xED\x95\x9C"},
                                           UnsendableCase{"Nul", std::string("abc\0def", 7)}),
                         vorpa::testing::NameField());

TEST_F(LoginBodyTest, PasswordTypedInCharactersGbkHoldsIsSentInGbk) {
    answerLoginWith({"login_error"});
    window.type(ControlId::编辑框_用户名, "vorpa");
    window.typeUtf8(ControlId::编辑框_密码, "caf\xC3\xA9密码");
    onLoginClicked(state, window);
    const auto bodies = loginBodies();
    ASSERT_EQ(bodies.size(), 1u);
    // back() is the password because pwd is the last of the three fields.
    EXPECT_EQ(formFields(bodies.front()).back(),
              (std::pair<std::string, std::string>{"pwd", utf8ToLocal("caf\xC3\xA9密码")}));
}

// The password rule stops an empty password; an empty user ID is the service's to judge.
TEST_F(LoginBodyTest, EmptyUserIdIsSentEmpty) {
    answerLoginWith({"login_error"});
    clickLogin("", "pw");
    // Comparing the whole list checks in one step that exactly one body went out and what it held.
    EXPECT_EQ(loginBodies(), std::vector<std::string>{body::loginIn("", "pw")});
}

}  // namespace
}  // namespace vorpa::testing
