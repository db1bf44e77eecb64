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

struct TypedCase {
    const char* name;
    std::string userId;
    std::string password;
};

void PrintTo(const TypedCase& c, std::ostream* os) {
    *os << c.name;
}

class LoginRequestTest : public LoginFixture, public ::testing::WithParamInterface<TypedCase> {};

TEST_P(LoginRequestTest, TypedValuesStayInTheirFields) {
    const auto& c = GetParam();
    answerLoginWith({"login_error"});

    clickLogin(c.userId, c.password);

    const auto bodies = loginBodies();
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(formFields(bodies.front()),
              (Fields{{"action", "loginIn"}, {"uid", c.userId}, {"pwd", c.password}}));
}

INSTANTIATE_TEST_SUITE_P(Typed, LoginRequestTest,
                         ::testing::Values(TypedCase{"PlainValues", "vorpa", "s3cret"},
                                           TypedCase{"PasswordAddsField", "vorpa", "secret&pwd=x"},
                                           TypedCase{"UserIdAddsField", "vorpa&uid=admin", "pw"},
                                           TypedCase{"BlanksAndSigns", " vorpa ", "100% + a=b"},
                                           TypedCase{"Gbk", "\xD6\xD0\xCE\xC4", "\xB0\x7C"},
                                           TypedCase{"Empty", "", ""}),
                         vorpa::testing::NameField());

using LoginBodyTest = LoginFixture;

TEST_F(LoginBodyTest, EmptyValuesAreSentEmpty) {
    answerLoginWith({"login_error"});
    clickLogin("", "");
    EXPECT_EQ(loginBodies(), std::vector<std::string>{body::loginIn("", "")});
}

}  // namespace
}  // namespace vorpa::testing
