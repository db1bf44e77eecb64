/*
 * Runs the account actions against a loopback service and an in-memory window, then checks what
 * the user would see and what went over the wire. Most tests are tables: a case struct feeds a
 * parameterized test, and its name field becomes part of the test name. Each test scripts the
 * reply first, then fills the window, then runs the action, whose effects are complete when it
 * returns, so the checks follow directly. Window texts are compared as GBK, while the scripted
 * replies and the expected words are written in UTF-8.
 */
#include "account/AccountOperations.h"
#include "actions/AccountActions.h"
#include "protocol/AccountReply.h"

#include <gtest/gtest.h>

#include <ostream>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/CaseName.h"
#include "tests/support/FakeService.h"
#include "tests/support/InMemoryWindow.h"
#include "tests/support/RawScriptedServer.h"
#include "tests/support/RequestBodies.h"
#include "tests/support/TestSettings.h"
#include "tests/support/TestText.h"
#include "util/Encoding.h"

namespace vorpa {
namespace {

using vorpa::testing::gbk;
using vorpa::testing::testSettings;

using testing::FakeService;
using testing::InMemoryWindow;
using testing::RawScriptedServer;
using testing::RefusingPort;
namespace body = testing::body;

// Each call builds a fresh state, so no login or last response carries over from one case to the
// next.
std::unique_ptr<AppState> stateFor(const std::string& baseUrl) {
    AppSettings settings = testSettings(baseUrl);
    return std::make_unique<AppState>(std::move(settings));
}

// Builds the whole box text in UTF-8 and converts it once: "12.50" gives 当前余额为:12.50元 in GBK. The
// colon here is the ASCII one, unlike the full-width colon of the status label.
std::string balanceMessage(const std::string& amountUtf8) {
    return gbk("当前余额为:" + amountUtf8 + "元");
}

// --- showBalance -------------------------------------------------------------------------------

struct BalanceCase {
    // Becomes part of the test name, so it must be unique within the suite and hold only letters,
    // digits and underscores, as GoogleTest requires.
    const char* name;
    std::string replyUtf8;
    std::string amountUtf8;  // what the message box shows between its two fixed pieces
};

// GoogleTest finds this by argument-dependent lookup. Without it a failing case would be printed
// as the raw bytes of the struct.
void PrintTo(const BalanceCase& c, std::ostream* os) {
    *os << c.name;
}

class BalanceReplyTest : public ::testing::TestWithParam<BalanceCase> {};

TEST_P(BalanceReplyTest, MessageBoxShowsTheAmountBetweenStrongMarkers) {
    const auto& c = GetParam();
    FakeService service;
    service.replyAlways(c.replyUtf8);
    auto state = stateFor(service.baseUrl());
    InMemoryWindow window;

    showBalance(*state, window);

    // An ASSERT, because the next line indexes the first message and must not run on an empty
    // list.
    ASSERT_EQ(window.messages.size(), 1u);
    EXPECT_EQ(window.messages[0], balanceMessage(c.amountUtf8));
    EXPECT_EQ(state->lastResponse(), c.replyUtf8);  // kept as received
    // The balance is reported by the box alone. Even a "not_login" reply leaves the message part
    // of the status bar empty.
    EXPECT_EQ(window.statusText(1), "");
}

// The markers match in any letter case and the first pair wins, so 7.00 is shown and 8.00 is not.
// If either marker is missing the amount is empty, but the box still appears. Text between the
// markers is taken whole, not checked for being a number: "余额 8.00" passes through.
INSTANTIATE_TEST_SUITE_P(
    Replies, BalanceReplyTest,
    ::testing::Values(BalanceCase{"PlainAmount", "<p>balance <strong>12.50</strong></p>", "12.50"},
                      BalanceCase{"CapitalMarkers", "<STRONG>12.50</STRONG>", "12.50"},
                      BalanceCase{"MixedCaseMarkers", "<Strong>3</sTrOnG>", "3"},
                      BalanceCase{"MissingEndMarker", "<strong>12.50", ""},
                      BalanceCase{"NoStartMarker", "12.50</strong>", ""},
                      BalanceCase{"SeveralStrongElementsFirstWins",
                                  "<strong>7.00</strong> and <strong>8.00</strong>", "7.00"},
                      BalanceCase{"EmptyAmount", "<strong></strong>", ""},
                      BalanceCase{"EmptyReply", "", ""},
                      BalanceCase{"ResultKeywordNotShown", "not_login", ""},
                      BalanceCase{"ChineseAroundAmount",
                                  "<div>账户余额：<strong>余额 8.00</strong>元</div>",
                                  "余额 8.00"}),
    vorpa::testing::NameField());

// The token contains "&" and "=", which would split the form body if sent raw. It must arrive as
// t%26k%3D1, still one value.
TEST(ShowBalance, SendsLoginStateInGetUserInfo) {
    FakeService service;
    service.replyAlways("<strong>1</strong>");
    auto state = stateFor(service.baseUrl());
    state->acceptLogin({"u1", "t&k=1"});
    InMemoryWindow window;

    showBalance(*state, window);

    EXPECT_EQ(service.bodies(), std::vector<std::string>{body::getUserInfo("u1", "t%26k%3D1")});
    EXPECT_EQ(state->login().userId, "u1");  // read, never changed
}

// A refused connection ends like an empty reply: one box with nothing between its fixed pieces,
// and no separate error message.
TEST(ShowBalance, UnreachableServiceStillShowsTheBox) {
    RefusingPort refusing;
    auto state = stateFor(refusing.baseUrl());
    InMemoryWindow window;

    showBalance(*state, window);

    EXPECT_EQ(window.messages, std::vector<std::string>{balanceMessage("")});
}

// --- checkDownline and transferBalance: only the exact "1" is a yes ----------------------------

struct YesNoCommand {
    const char* name;
    // A plain function pointer lets one test body run both actions, which share their signature
    // and differ only in their request and wording.
    void (*run)(AppState&, MainWindow&);
    const char* yesUtf8;
    const char* noUtf8;
};

void PrintTo(const YesNoCommand& c, std::ostream* os) {
    *os << c.name;
}

const YesNoCommand kDownline{"Downline", &checkDownline, "对方是你的下线", "对方不是你的下线"};
const YesNoCommand kTransfer{"Transfer", &transferBalance, "恭喜你转帐成功", "转帐失败"};

struct YesNoReply {
    const char* name;
    std::string reply;
    bool positive;
};

void PrintTo(const YesNoReply& c, std::ostream* os) {
    *os << c.name;
}

// Combine pairs each of the two commands with each of the eight replies, giving 16 tests.
class ExactOneTest : public ::testing::TestWithParam<std::tuple<YesNoCommand, YesNoReply>> {};

TEST_P(ExactOneTest, StatusMessageFollowsTheReply) {
    const auto& [command, reply] = GetParam();
    FakeService service;
    service.replyAlways(reply.reply);
    auto state = stateFor(service.baseUrl());
    InMemoryWindow window;
    // Both boxes are filled whichever command runs. The amount matters to the transfer; the
    // downline request is built without one.
    window.type(ControlId::编辑框_对方账号, "other");
    window.type(ControlId::编辑框_转帐金额, "5");

    command.run(*state, window);

    EXPECT_EQ(window.statusText(1), gbk(reply.positive ? command.yesUtf8 : command.noUtf8));
    // The fixed label in part 0 must survive, since the answer belongs in part 1.
    EXPECT_EQ(window.statusText(0), gbk("状态："));
    EXPECT_TRUE(window.messages.empty());
    // One request per click: a negative or unexpected reply, "not_login" included, is not retried
    // here.
    EXPECT_EQ(service.requestCount(), 1u);
}

// The negative replies are near misses. "1\n", "1\r\n" and " 1" would pass if the reply were
// trimmed, and "11" would pass if only its first character were compared.
INSTANTIATE_TEST_SUITE_P(
    Replies, ExactOneTest,
    ::testing::Combine(
        ::testing::Values(kDownline, kTransfer),
        ::testing::Values(YesNoReply{"One", "1", true}, YesNoReply{"OneLf", "1\n", false},
                          YesNoReply{"OneCrLf", "1\r\n", false}, YesNoReply{"Eleven", "11", false},
                          YesNoReply{"LeadingBlank", " 1", false}, YesNoReply{"Zero", "0", false},
                          YesNoReply{"Keyword", "not_login", false},
                          YesNoReply{"Empty", "", false})),
    [](const auto& caseInfo) {
        // The parameter is a tuple without a name field of its own, so the two names are joined,
        // as in Downline_OneLf.
        return std::string(std::get<0>(caseInfo.param).name) + "_" +
               std::get<1>(caseInfo.param).name;
    });

// Without any reply the user gets the same negative message as for "0", so a transfer whose answer
// never came is reported as 转帐失败.
TEST(ExactOne, UnreachableServiceIsANo) {
    RefusingPort refusing;
    for (const auto& command : {kDownline, kTransfer}) {
        auto state = stateFor(refusing.baseUrl());
        InMemoryWindow window;
        command.run(*state, window);
        // The streamed name tells which command failed, as both run inside one test.
        EXPECT_EQ(window.statusText(1), gbk(command.noUtf8)) << command.name;
    }
}

// State and window are shared by both calls, so the second answer has to overwrite the first
// rather than leave it or add to it.
TEST(ExactOne, LaterNoReplacesEarlierYes) {
    FakeService service;
    service.replySequence({"1", "0"});
    auto state = stateFor(service.baseUrl());
    InMemoryWindow window;

    checkDownline(*state, window);
    EXPECT_EQ(window.statusText(1), gbk("对方是你的下线"));
    checkDownline(*state, window);
    EXPECT_EQ(window.statusText(1), gbk("对方不是你的下线"));
}

// --- request bodies -----------------------------------------------------------------------------

struct BodyCase {
    const char* name;
    void (*run)(AppState&, MainWindow&);
    // Passed to acceptLogin in every case; an empty pair stands for the state before a login.
    LoginState login;
    // In GBK, as the window hands over typed text, so Chinese accounts must reach the request in
    // that encoding.
    std::string account;
    std::string amount;
    std::string expectedBody;
};

void PrintTo(const BodyCase& c, std::ostream* os) {
    *os << c.name;
}

class RequestBodyTest : public ::testing::TestWithParam<BodyCase> {};

// Whole bodies are compared, so a changed field order, a different escape or an extra request each
// fails the test.
TEST_P(RequestBodyTest, FieldsGoOutInTheirOrder) {
    const auto& c = GetParam();
    FakeService service;
    service.replyAlways("1");
    auto state = stateFor(service.baseUrl());
    state->acceptLogin(c.login);
    InMemoryWindow window;
    window.type(ControlId::编辑框_对方账号, c.account);
    window.type(ControlId::编辑框_转帐金额, c.amount);

    c.run(*state, window);

    EXPECT_EQ(service.bodies(), std::vector<std::string>{c.expectedBody});
}

// Transfer bodies are built from user, token, amount and then account, although the account box is
// filled first. Typed text stays a value: "5&transfer_uid=y" goes out as 5%26transfer_uid%3Dy and
// adds no second field, and " x " keeps its blanks as %20x%20. Empty boxes still send a request.
// The downline body takes the account asked about first, then the logged-in user, and no token.
INSTANTIATE_TEST_SUITE_P(
    Bodies, RequestBodyTest,
    ::testing::Values(
        BodyCase{"TransferBeforeLogin",
                 &transferBalance,
                 {},
                 "x",
                 "5",
                 body::transfer("", "", "5", "x")},
        BodyCase{"TransferLoggedIn",
                 &transferBalance,
                 {"vorpa", "tok123"},
                 "vorpa2",
                 "1.5",
                 body::transfer("vorpa", "tok123", "1.5", "vorpa2")},
        BodyCase{"TransferEmptyValues",
                 &transferBalance,
                 {"u", "t"},
                 "",
                 "",
                 body::transfer("u", "t", "", "")},
        BodyCase{"TransferChineseAccount",
                 &transferBalance,
                 {},
                 gbk("张三"),
                 "5",
                 body::transfer("", "", "5", gbk("张三"))},
        BodyCase{"TransferTypedTextCannotAddFields",
                 &transferBalance,
                 {},
                 "x",
                 "5&transfer_uid=y",
                 body::transfer("", "", "5%26transfer_uid%3Dy", "x")},
        BodyCase{"TransferValuesNotTrimmed",
                 &transferBalance,
                 {},
                 " x ",
                 "5",
                 body::transfer("", "", "5", "%20x%20")},
        BodyCase{"DownlineBeforeLogin", &checkDownline, {}, "x", "", body::checkUserRefer("x", "")},
        BodyCase{"DownlineLoggedIn",
                 &checkDownline,
                 {"vorpa", "tok"},
                 "vorpa2",
                 "",
                 body::checkUserRefer("vorpa2", "vorpa")},
        BodyCase{"DownlineChineseAccount",
                 &checkDownline,
                 {"vorpa", "tok"},
                 gbk("李四"),
                 "",
                 body::checkUserRefer(gbk("李四"), "vorpa")}),
    vorpa::testing::NameField());

// --- openRegistrationPage -----------------------------------------------------------------------

struct RegistrationCase {
    const char* name;
    std::string baseUrl;
    // The addresses expected to reach the browser, in order; empty when the base URL must be
    // turned down.
    std::vector<std::string> opened;
};

void PrintTo(const RegistrationCase& c, std::ostream* os) {
    *os << c.name;
}

class RegistrationPageTest : public ::testing::TestWithParam<RegistrationCase> {};

TEST_P(RegistrationPageTest, OpensOnlyWebUrls) {
    const auto& c = GetParam();
    auto state = stateFor(c.baseUrl);
    InMemoryWindow window;

    openRegistrationPage(*state, window);

    EXPECT_EQ(window.openedUrls, c.opened);
    EXPECT_TRUE(window.messages.empty());
    // A base URL that is turned down is ignored silently: no box and no status message.
    EXPECT_EQ(window.statusText(1), "");
}

// A base URL ending in a slash gets no second one before reg.html. Anything that does not start
// with http or https opens nothing, including a bare host and port, which is not completed with a
// scheme.
INSTANTIATE_TEST_SUITE_P(
    BaseUrls, RegistrationPageTest,
    ::testing::Values(RegistrationCase{"Http",
                                       "http://127.0.0.1:8080",
                                       {"http://127.0.0.1:8080/reg.html?refer_uid=qemvo7"}},
                      RegistrationCase{"HttpsTrailingSlash",
                                       "https://sms.example.com/",
                                       {"https://sms.example.com/reg.html?refer_uid=qemvo7"}},
                      RegistrationCase{"FileScheme", "file:///tmp", {}},
                      RegistrationCase{"ScriptScheme", "javascript:alert(1)", {}},
                      RegistrationCase{"NoScheme", "127.0.0.1:8080", {}},
                      RegistrationCase{"Empty", "", {}}),
    vorpa::testing::NameField());

// Without a browser the address goes to the status bar and, when the clipboard takes it, onto
// the clipboard; nothing else is shown.
struct NoBrowserCase {
    const char* name;
    bool clipboardAvailable;
    // GBK wording followed by the plain ASCII address.
    std::string status;
    std::string clipboard;
};

void PrintTo(const NoBrowserCase& c, std::ostream* os) {
    *os << c.name;
}

class RegistrationWithoutBrowserTest : public ::testing::TestWithParam<NoBrowserCase> {};

TEST_P(RegistrationWithoutBrowserTest, ShowsTheAddress) {
    const auto& c = GetParam();
    auto state = stateFor("http://127.0.0.1:8080");
    InMemoryWindow window;
    // The window still records the attempt, which is why openedUrls holds the address below
    // although no browser opened.
    window.browserAvailable = false;
    window.clipboardAvailable = c.clipboardAvailable;

    openRegistrationPage(*state, window);

    EXPECT_EQ(window.openedUrls,
              std::vector<std::string>{"http://127.0.0.1:8080/reg.html?refer_uid=qemvo7"});
    EXPECT_EQ(window.statusText(1), c.status);
    EXPECT_EQ(window.clipboard, c.clipboard);
    EXPECT_TRUE(window.messages.empty());
}

// The status claims 已复制 only when the copy succeeded. With the clipboard busy it asks the user to
// visit the address instead, and the clipboard stays empty.
INSTANTIATE_TEST_SUITE_P(
    Clipboard, RegistrationWithoutBrowserTest,
    ::testing::Values(NoBrowserCase{"Copied", true,
                                    gbk("未能打开浏览器，已复制：") +
                                        "http://127.0.0.1:8080/reg.html?refer_uid=qemvo7",
                                    "http://127.0.0.1:8080/reg.html?refer_uid=qemvo7"},
                      NoBrowserCase{"ClipboardBusy", false,
                                    gbk("未能打开浏览器，请访问：") +
                                        "http://127.0.0.1:8080/reg.html?refer_uid=qemvo7",
                                    ""}),
    vorpa::testing::NameField());

// The server is given no script and merely counts. Two clicks open the page twice, so nothing
// limits it to once per run, and the service is not contacted.
TEST(RegistrationPage, SendsNoRequest) {
    RawScriptedServer service;
    auto state = stateFor(service.baseUrl());
    InMemoryWindow window;

    openRegistrationPage(*state, window);
    openRegistrationPage(*state, window);

    EXPECT_EQ(window.openedUrls.size(), 2u);
    EXPECT_EQ(service.requestCount(), 0u);
}

}  // namespace
}  // namespace vorpa
