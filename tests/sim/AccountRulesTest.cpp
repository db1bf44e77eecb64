// Accounts: transfers in exact cents, GBK account names, downlines, tokens, the project list
// and the sign-up page.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/sim/SimHarness.h"
#include "tests/support/CaseName.h"
#include "tests/support/TestText.h"
#include "util/Encoding.h"

namespace vorpa::sim::testing {
namespace {

struct TransferCase {
    const char* amount;
    std::string reply;
    // Zero in each refused row, so the same two balance checks also prove that a refusal moves
    // nothing.
    long long moved;  // cents that go from vorpa to vorpa2
};

// GoogleTest finds this by argument-dependent lookup and prints it for a failing row instead of
// the struct's raw bytes.
void PrintTo(const TransferCase& c, std::ostream* os) {
    *os << "amount \"" << c.amount << "\" -> " << c.reply;
}

class SimTransfer : public ::testing::TestWithParam<TransferCase> {};

// Each row gets a simulator of its own, so the balances start at 100.00 and 20.00 whatever an
// earlier row moved. For "12.34" the checks expect 8766 and 3234 cents.
TEST_P(SimTransfer, MovesExactlyTheAmountOrNothing) {
    const TransferCase& c = GetParam();
    SimHarness sim;
    const Session vorpa = sim.login("vorpa", "vorpa123");
    const Reply reply =
        sim.call(vorpa, "transfer", {{"transfer_amount", c.amount}, {"transfer_uid", "vorpa2"}});
    EXPECT_EQ(reply.body, c.reply);
    EXPECT_EQ(cents(sim.server(), "vorpa"), 100'00 - c.moved);
    EXPECT_EQ(cents(sim.server(), "vorpa2"), 20'00 + c.moved);
}

// The accepted amounts have at most two decimals. "100.00" empties the account exactly, while
// "100.01" is well formed but one cent too much, hence its different reply. Signs, exponents,
// blanks, a bare point at either end and full-width digits are all parameter errors.
INSTANTIATE_TEST_SUITE_P(
    Amounts, SimTransfer,
    ::testing::Values(
        TransferCase{"12.34", "1", 1234}, TransferCase{"0.01", "1", 1}, TransferCase{"7", "1", 700},
        TransferCase{"0.1", "1", 10}, TransferCase{"100.00", "1", 100'00},
        TransferCase{"100.01", "balance_not_enough", 0}, TransferCase{"0", "parameter_error", 0},
        TransferCase{"0.00", "parameter_error", 0}, TransferCase{"-5", "parameter_error", 0},
        TransferCase{"1.234", "parameter_error", 0}, TransferCase{"1e2", "parameter_error", 0},
        TransferCase{" 5", "parameter_error", 0}, TransferCase{"5.", "parameter_error", 0},
        TransferCase{".5", "parameter_error", 0}, TransferCase{"１０", "parameter_error", 0},
        TransferCase{"99999999999", "parameter_error", 0}, TransferCase{"", "parameter_error", 0}),
    [](const ::testing::TestParamInfo<TransferCase>& caseInfo) {
        // GoogleTest takes only letters, digits and underscores in a test name and needs each name
        // to be unique, so amounts such as "-5", "5." or ".5" cannot serve as they are.
        return vorpa::testing::caseName(caseInfo.param.amount);
    });

TEST(SimAccounts, ManySmallTransfersAddUpWithoutDrift) {
    SimHarness sim;
    const Session vorpa = sim.login("vorpa", "vorpa123");
    // Thirty times 10 cents is exactly 300 cents. 0.10 has no exact binary form, so a balance
    // summed in floating point could miss that total.
    for (int i = 0; i < 30; ++i) {
        // Stops at the first refusal, since the sums below hold only if all thirty transfers went
        // through.
        ASSERT_EQ(
            sim.call(vorpa, "transfer", {{"transfer_amount", "0.10"}, {"transfer_uid", "vorpa2"}})
                .body,
            "1");
    }
    EXPECT_EQ(cents(sim.server(), "vorpa"), 97'00);
    EXPECT_EQ(cents(sim.server(), "vorpa2"), 23'00);
    // The receiver's own page is read as well, to show that the formatted balance agrees with the
    // stored cents.
    const Session vorpa2 = sim.login("vorpa2", "vorpa456");
    EXPECT_NE(sim.call(vorpa2, "getUserInfo").body.find("<strong>23.00</strong>"),
              std::string::npos);
}

TEST(SimAccounts, ChineseAccountNamesTravelAsGbk) {
    SimHarness sim;
    const Session vorpa = sim.login("vorpa", "vorpa123");
    // As the client sends it: raw GBK bytes in the body.
    EXPECT_EQ(
        sim.call(vorpa, "transfer", {{"transfer_amount", "1.50"}, {"transfer_uid", "小明"}}).body,
        "1");
    // Percent-encoded GBK is read the same way.
    const std::string encoded = "action=transfer&uid=vorpa&token=" + vorpa.token +
                                "&transfer_amount=0.50&transfer_uid=%D0%A1%C3%F7";
    // postRaw() is given the finished body, so the percent signs reach the server as escapes and
    // are not encoded a second time.
    EXPECT_EQ(sim.postRaw("/do.aspx", encoded).body, "1");
    // 1.50 and 0.50 add up to 200 cents on top of the opening 500, so both spellings of the name
    // reached the same account.
    EXPECT_EQ(cents(sim.server(), "小明"), 5'00 + 2'00);

    // The login reply carries the Chinese user id in GBK.
    const Reply login = sim.call("loginIn", {{"uid", "小明"}, {"pwd", "xiaoming789"}});
    // rfind() with position 0 matches only at the very start, which makes this a prefix test; the
    // token after the bar differs from login to login and is not compared.
    EXPECT_EQ(login.body.rfind(gbk("小明") + "|", 0), 0u) << login.body;
    EXPECT_NE(login.contentType.find("charset=gbk"), std::string::npos);
    const Session xiaoming = sim.login("小明", "xiaoming789");
    const Reply info = sim.call(xiaoming, "getUserInfo");
    EXPECT_NE(info.body.find("小明"), std::string::npos);  // UTF-8 reply
    EXPECT_NE(info.body.find("<strong>7.00</strong>"), std::string::npos);
    EXPECT_EQ(sim.call("checkUserRefer", {{"u", "小明"}, {"r_u", "vorpa2"}}).body, "1");
}

TEST(SimAccounts, DownlineIsTheAccountRegisteredThroughTheUser) {
    SimHarness sim;
    struct Case {
        const char* account;
        const char* referrer;
        const char* reply;
    };
    // Only the direct referrer counts: 小明 was registered through vorpa2 and vorpa2 through vorpa,
    // yet 小明 with vorpa gives "0". The relation does not hold in reverse, names are compared with
    // their case, and unknown or empty names give "0" rather than an error.
    const Case cases[] = {
        {"vorpa2", "vorpa", "1"}, {"vorpa", "vorpa2", "0"}, {"小明", "vorpa", "0"},
        {"nobody", "vorpa", "0"}, {"vorpa", "", "0"},       {"", "", "0"},
        {"VORPA2", "vorpa", "0"}, {"vorpa2", "VORPA", "0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sim.call("checkUserRefer", {{"u", c.account}, {"r_u", c.referrer}}).body, c.reply)
            << c.account << " / " << c.referrer;
    }
}

TEST(SimAccounts, EveryLoginIssuesANewTokenAndOldOnesStayValid) {
    SimHarness sim;
    const Session first = sim.login("vorpa", "vorpa123");
    const Session second = sim.login("vorpa", "vorpa123");
    ASSERT_FALSE(first.token.empty());
    EXPECT_NE(first.token, second.token);
    // The first token is used after the second login, which is what shows that a new login does
    // not end the older session.
    EXPECT_NE(sim.call(first, "getUserInfo").body.find("<strong>100.00</strong>"),
              std::string::npos);
    EXPECT_NE(sim.call(second, "getUserInfo").body.find("<strong>100.00</strong>"),
              std::string::npos);
    // The user id is right and the token begins with a valid one, so the token has to match as a
    // whole and not just by its start.
    EXPECT_EQ(sim.call(Session{"vorpa", first.token + "x"}, "getUserInfo").body, "not_login");
}

TEST(SimAccounts, ProjectTitlesAreEscapedJsonInUtf8) {
    SimData data = demoData();
    // The second value is the price in cents: 125 must come out as 1.25 and 5 as 0.05. The first
    // title holds the two characters JSON must escape, a quote and a backslash, next to Chinese
    // text.
    data.projects = {{7, 125, "say \"hi\" \\ 你好", "", ""}, {8, 5, "抖音", "note", ""}};
    SimHarness sim(testOptions(), data);
    const Reply reply = sim.projectList(sim.login("vorpa", "vorpa123").cookie);
    EXPECT_EQ(
        reply.body.rfind("[{\"ID\":7,\"Money\":1.25,\"Title\":\"say \\\"hi\\\" \\\\ 你好\",", 0),
        0u)
        << reply.body;
    // With exceptions turned off, broken JSON gives a discarded value, which the is_array() check
    // then reports as a plain test failure.
    const auto parsed = nlohmann::json::parse(reply.body, nullptr, false);
    ASSERT_TRUE(parsed.is_array());
    ASSERT_EQ(parsed.size(), 2u);
    EXPECT_EQ(parsed[0]["Title"], "say \"hi\" \\ 你好");
    EXPECT_EQ(parsed[1]["Money"], 0.05);

    data.projects.clear();
    SimHarness empty(testOptions(), data);
    // A list without projects is answered with a word of its own, not with an empty JSON array.
    EXPECT_EQ(empty.projectList(empty.login("vorpa", "vorpa123").cookie).body, "no_data");
}

TEST(SimSignUp, PageNamesTheReferrerEscaped) {
    SimHarness sim;
    const Reply plain = sim.get("/reg.html?refer_uid=qemvo7");
    EXPECT_EQ(plain.status, 200);
    EXPECT_NE(plain.contentType.find("charset=utf-8"), std::string::npos);
    EXPECT_NE(plain.body.find("<strong>qemvo7</strong>"), std::string::npos);

    const Reply hostile = sim.get("/reg.html?refer_uid=%3Cscript%3Ealert(%22x%22)%3C%2Fscript%3E");
    // Searches the whole page, so this also relies on the page having no plain script tag of its
    // own.
    EXPECT_EQ(hostile.body.find("<script>"), std::string::npos);
    // The absence of the tag alone would also pass if the name were dropped; this shows that it is
    // displayed, with its quotes escaped too.
    EXPECT_NE(hostile.body.find("&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt;"),
              std::string::npos);

    // A GBK-encoded referrer is shown in UTF-8.
    EXPECT_NE(sim.get("/reg.html?refer_uid=%D0%A1%C3%F7").body.find("<strong>小明</strong>"),
              std::string::npos);
}

TEST(SimSignUp, FormCreatesAnAccountCreditedToTheReferrer) {
    SimHarness sim;
    // In a form body a plus sign stands for a space, so the password stored is "secret 1", as the
    // login below confirms.
    const Reply done = sim.postRaw("/reg.html", "uid=newbie&pwd=secret+1&refer_uid=vorpa");
    EXPECT_NE(done.body.find("注册成功"), std::string::npos) << done.body;
    EXPECT_EQ(cents(sim.server(), "newbie"), 0);
    EXPECT_EQ(sim.call("checkUserRefer", {{"u", "newbie"}, {"r_u", "vorpa"}}).body, "1");
    EXPECT_FALSE(sim.login("newbie", "secret 1").token.empty());

    // Taken after the login above, because a login changes the state too.
    const std::string before = sim.server().stateSnapshot();
    // In turn: a name already taken, a name containing a bar (%7C), an empty name and an empty
    // password. The bar separates the user id from the token in the login reply, so a name holding
    // one would make that reply ambiguous.
    for (const char* refused : {"uid=newbie&pwd=other&refer_uid=", "uid=a%7Cb&pwd=x&refer_uid=",
                                "uid=&pwd=x&refer_uid=", "uid=someone&pwd=&refer_uid="}) {
        const Reply reply = sim.postRaw("/reg.html", refused);
        EXPECT_EQ(reply.body.find("注册成功"), std::string::npos) << refused;
    }
    // A lone 0xFF byte is not valid GBK, so the form cannot be read at all and the request fails
    // with a status, before any sign-up rule applies.
    EXPECT_EQ(sim.postRaw("/reg.html", "uid=%FF&pwd=x").status, 400);
    // One comparison covers all five refused requests: none may leave an account or any other
    // trace.
    EXPECT_EQ(sim.server().stateSnapshot(), before);
}

}  // namespace
}  // namespace vorpa::sim::testing
