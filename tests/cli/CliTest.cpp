// vorpa-cli end to end: the executable run as a script runs it, against vorpa-sim or a scripted
// service on loopback.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include <signal.h>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "cli/SessionFile.h"
#include "sim/SimServer.h"
#include "tests/cli/CliProcess.h"
#include "tests/cli/CliTestSupport.h"
#include "tests/support/CaseName.h"
#include "tests/support/FakeService.h"
#include "tests/support/RawScriptedServer.h"
#include "tests/support/RequestBodies.h"
#include "tests/support/TestText.h"
#include "util/Encoding.h"

namespace vorpa::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Whole-number arithmetic, so nothing is rounded: 1205 gives "12.05" and 5 gives "0.05", the zero
// coming from the two-digit padding. Meant for amounts of zero or more.
std::string money(std::int64_t cents) {
    char text[32];
    // The casts match `%lld` on platforms where `std::int64_t` is `long`.
    std::snprintf(text, sizeof text, "%lld.%02lld", static_cast<long long>(cents / 100),
                  static_cast<long long>(cents % 100));
    return text;
}

// Every `runCli` is a process of its own, so the login and the number pass from one command to the
// next through the session file alone. The order is therefore part of the test: the rent needs the
// login, the wait and the release need the number the rent stored, and the logout has to come
// last.
TEST(CliSession, ScriptLikeSequenceAgainstTheSimulator) {
    // The delay before the simulator has an SMS, short enough that the wait below soon gets one.
    Sim sim(300ms);
    Scratch scratch;
    const Environment env = scratch.environment(sim.server().baseUrl());

    CliResult r = runCli({"login", "vorpa"}, env, "vorpa123\n");
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    // Standard output carries the bare value a script would capture; the sentence for a person
    // goes to standard error. The balance below is split the same way.
    EXPECT_EQ(r.out, "vorpa\n");
    EXPECT_TRUE(contains(r.err, "登陆成功")) << r.err;

    r = runCli({"projects"}, env);
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_TRUE(r.out.starts_with("1001\t微信注册\n1002\t支付宝\n")) << r.out;
    r = runCli({"--json", "projects"}, env);
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    const auto projects = parseJson(r.out);
    EXPECT_EQ(projects["projects"].size(), 9u);
    // Counted from zero, so this is the eighth of the nine projects.
    EXPECT_EQ(projects["projects"][7]["title"], "Steam");
    EXPECT_EQ(projects["ok"], true);

    r = runCli({"rent", "--project", "1001"}, env);
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    ASSERT_EQ(r.out.back(), '\n');
    // Only the final newline is cut off. Any further text or second line stays in `number` and
    // fails the digit check.
    const std::string number = r.out.substr(0, r.out.size() - 1);
    ASSERT_TRUE(isElevenDigits(number)) << r.out;
    // Asks the simulator itself, so a number that was printed but not really rented would be
    // noticed.
    EXPECT_EQ(sim.server().heldNumbers("vorpa"), std::vector<std::string>{number});

    // Held for a second SMS, so that the number is still there to release.
    r = runCli({"--json", "wait", "--hold", "1001"}, env);
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    const auto sms = parseJson(r.out);
    EXPECT_EQ(sms["number"], number);
    const std::string text = sms["sms"];
    EXPECT_TRUE(text.starts_with("【腾讯科技】验证码")) << text;
    const std::string code = sms["code"];
    EXPECT_FALSE(code.empty());
    // Ties the code to its place in the message: a digit run taken from elsewhere in the text
    // would not follow this word.
    EXPECT_TRUE(contains(text, "验证码" + code)) << text;
    // Standard error is a pipe here: no progress on it.
    EXPECT_FALSE(contains(r.err, "等待短信")) << r.err;

    r = runCli({"release"}, env);
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_TRUE(contains(r.err, "当前号码已成功释放")) << r.err;
    EXPECT_TRUE(sim.server().heldNumbers("vorpa").empty());
    // The first release gave back the one number held, so the service now refuses, which is status
    // 1 and not a usage error.
    r = runCli({"release"}, env);
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_TRUE(contains(r.err, "无需释放,当前已无号码可释放")) << r.err;

    // Read after the rent and the SMS, so that whatever they cost is already in the figure the
    // command is compared with.
    const std::string balance = money(*sim.server().balanceCents("vorpa"));
    r = runCli({"balance"}, env);
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, balance + "\n");
    EXPECT_TRUE(contains(r.err, "当前余额为:" + balance + "元")) << r.err;
    // `--lang` changes the sentence on standard error, while the JSON keys and the amount stay as
    // they are for scripts.
    r = runCli({"--json", "--lang", "en", "balance"}, env);
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    const auto json = parseJson(r.out);
    EXPECT_EQ(json["balance"], balance);
    EXPECT_EQ(json["command"], "balance");
    EXPECT_TRUE(contains(r.err, "balance: " + balance)) << r.err;

    r = runCli({"logout"}, env);
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    // Logging out removes the file itself, and the next command then stops with status 1 because
    // it finds no login.
    EXPECT_FALSE(fs::exists(scratch.sessionFile()));
    r = runCli({"balance"}, env);
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_TRUE(contains(r.err, "没有登录")) << r.err;
    r = runCli({"--lang", "en", "balance"}, env);
    EXPECT_TRUE(contains(r.err, "not logged in")) << r.err;
}

TEST(CliSession, SessionFileIsPrivateAndHoldsNoPassword) {
    Sim sim(300ms);
    Scratch scratch;
    const Environment env = scratch.environment(sim.server().baseUrl());
    ASSERT_EQ(runCli({"login", "vorpa"}, env, "vorpa123\n").exitStatus, 0);

    // `struct` is needed here because `stat` is also the name of the function.
    struct stat file {};
    ASSERT_EQ(stat(scratch.sessionFile().c_str(), &file), 0);
    // The mask drops the file type bits and keeps the permissions with the set-id and sticky bits,
    // so the comparison is exact: read and write for the owner, nothing for anyone else.
    EXPECT_EQ(file.st_mode & 07777, 0600u);
    struct stat folder {};
    ASSERT_EQ(stat(scratch.sessionFile().parent_path().c_str(), &folder), 0);
    // The folder needs the execute bit too, without which its owner could not open the files in
    // it.
    EXPECT_EQ(folder.st_mode & 07777, 0700u);
    const std::string content = readFile(scratch.sessionFile());
    EXPECT_FALSE(contains(content, "vorpa123"));
    // The session cookie is what the project list needs: kept, and still private after a
    // command rewrites the file.
    EXPECT_TRUE(contains(content, "vorpa_session"));
    // Renting stores the number, which makes the command write the session file again.
    ASSERT_EQ(runCli({"rent", "--project", "1001"}, env).exitStatus, 0);
    // Looked up afresh by path, because a rewrite through a temporary file leaves a different file
    // under the same name, with permissions of its own.
    ASSERT_EQ(stat(scratch.sessionFile().c_str(), &file), 0);
    EXPECT_EQ(file.st_mode & 07777, 0600u);
    // Nothing of the temporary file is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(scratch.sessionFile().parent_path()),
                            fs::directory_iterator()),
              1);
}

// `extra` is added to the usual environment and `input` is the child's whole standard input, so a
// case can supply the password by either way, or by none.
struct PasswordCase {
    const char* name;
    std::vector<std::string> arguments;
    Environment extra;
    std::string input;
    int exitStatus;
};

void PrintTo(const PasswordCase& c, std::ostream* os) {
    *os << c.name;
}

class CliPassword : public ::testing::TestWithParam<PasswordCase> {};

// Runs a login that may succeed, be refused by the simulator or fail on its arguments, and looks
// for the password in everything it leaves behind: both outputs and the session file.
TEST_P(CliPassword, NeverAppearsInAnyOutput) {
    const PasswordCase& c = GetParam();
    Sim sim(300ms);
    Scratch scratch;
    Environment env = scratch.environment(sim.server().baseUrl());
    // `insert` keeps a key that is already there, so an extra variable cannot replace one that
    // `scratch.environment` has set.
    env.insert(c.extra.begin(), c.extra.end());
    const CliResult r = runCli(c.arguments, env, c.input);
    EXPECT_EQ(r.exitStatus, c.exitStatus) << r.err;
    // Both passwords are looked for in all cases, so the list has to grow with any new password
    // used below.
    for (const std::string secret : {"vorpa123", "wrong-secret"}) {
        EXPECT_FALSE(contains(r.out, secret)) << r.out;
        EXPECT_FALSE(contains(r.err, secret)) << r.err;
        EXPECT_FALSE(contains(readFile(scratch.sessionFile()), secret));
    }
}

// Status 1 is the service turning the password down; status 2 means the command line or the input
// was unusable. The JSON case ends its line with a carriage return and a newline and still logs
// in, so both are taken off before the password is sent.
INSTANTIATE_TEST_SUITE_P(
    Sources, CliPassword,
    ::testing::Values(
        PasswordCase{"StandardInput", {"login", "vorpa"}, {}, "vorpa123\n", 0},
        PasswordCase{"StandardInputJson", {"--json", "login", "vorpa"}, {}, "vorpa123\r\n", 0},
        PasswordCase{"Environment", {"login", "vorpa"}, {{"VORPA_PASSWORD", "vorpa123"}}, "", 0},
        PasswordCase{"Refused", {"--json", "login", "vorpa"}, {}, "wrong-secret\n", 1},
        // There is no way to pass it on the command line, where the process list shows it.
        PasswordCase{"NotAnOption", {"login", "vorpa", "--password", "vorpa123"}, {}, "", 2},
        PasswordCase{"NoInput", {"login", "vorpa"}, {}, "", 2}),
    NameField());

// A password that would go out changed, cut or empty is refused before anything is sent, from
// whichever source it comes; the message says why without showing it.
struct PasswordRuleCase {
    const char* name;
    Environment extra;
    std::string input;
    std::string err;
};

void PrintTo(const PasswordRuleCase& c, std::ostream* os) {
    *os << c.name;
}

class CliPasswordRule : public ::testing::TestWithParam<PasswordRuleCase> {};

// The fake service has a reply ready, so a password that slipped past the checks would show as a
// request counted and a different exit status.
TEST_P(CliPasswordRule, RefusesWithStatusTwoAndSendsNothing) {
    const PasswordRuleCase& c = GetParam();
    FakeService service;
    service.replyAlways("u1|token");
    Scratch scratch;
    Environment env = scratch.environment(service.baseUrl());
    env.insert(c.extra.begin(), c.extra.end());
    const CliResult r = runCli({"login", "vorpa"}, env, c.input);
    EXPECT_EQ(r.exitStatus, 2) << r.err;
    EXPECT_TRUE(contains(r.err, c.err)) << r.err;
    EXPECT_EQ(service.requestCount(), 0u);
    // The readable passwords in the cases contain "pw", which none of the expected messages do, so
    // finding it would mean the message quotes the password. A new case should keep to that
    // spelling.
    EXPECT_FALSE(contains(r.err, "pw")) << r.err;
}

// The NUL case passes a length because a string built from the bare literal would end at the NUL.
// The last case has 257 bytes, one over the limit, and the 10240 bytes show that a long line is
// refused rather than cut. An empty line fails with either line ending, since a carriage return
// before the newline is not part of the password.
INSTANTIATE_TEST_SUITE_P(
    Sources, CliPasswordRule,
    ::testing::Values(
        PasswordRuleCase{"EmptyVariable",
                         {{"VORPA_PASSWORD", ""}},
                         "",
                         "the password in VORPA_PASSWORD is empty"},
        PasswordRuleCase{"EmptyLine", {}, "\n", "the password on standard input is empty"},
        PasswordRuleCase{"EmptyLineCrLf", {}, "\r\n", "the password on standard input is empty"},
        PasswordRuleCase{"EmojiOnInput", {}, "pw\xF0\x9F\x98\x80\n", "GBK cannot hold"},
        PasswordRuleCase{
            "EmojiInVariable", {{"VORPA_PASSWORD", "pw\xF0\x9F\x98\x80"}}, "", "GBK cannot hold"},
        // The system's converter would drop a tag character and send another password.
        PasswordRuleCase{"TagCharacterOnInput", {}, "pw\xF3\xA0\x81\x81\n", "GBK cannot hold"},
        PasswordRuleCase{"Latin1OnInput", {}, "pw caf\xE9\n", "not UTF-8"},
        PasswordRuleCase{"NulOnInput", {}, std::string("pwabc\0def\n", 11), "a NUL byte"},
        PasswordRuleCase{
            "TenKilobytesOnInput", {}, std::string(10240, 'x') + "\n", "longer than 256 bytes"},
        PasswordRuleCase{"OneTooManyInVariable",
                         {{"VORPA_PASSWORD", std::string(257, 'x')}},
                         "",
                         "longer than 256 bytes"}),
    NameField());

TEST(CliPasswordRule, TakesTheLongestPasswordWhole) {
    FakeService service;
    service.replyAlways("login_error");
    Scratch scratch;
    // 254 + 2 = 256 bytes, exactly the limit, both as UTF-8 and after conversion to GBK.
    const std::string longest = std::string(254, 'x') + "\xC3\xA9";  // é: two bytes, in GBK
    // The line ending brings the input to 258 bytes, so the login passes only if the ending is
    // left out of the count.
    const CliResult r =
        runCli({"login", "vorpa"}, scratch.environment(service.baseUrl()), longest + "\r\n");
    // Status 1 is the service's refusal: the password got past the local checks that give status
    // 2.
    EXPECT_EQ(r.exitStatus, 1) << r.err;
    ASSERT_EQ(service.bodies().size(), 1u);
    // The password is the last field of the login form. Comparing it with the converted text shows
    // that it arrived whole, its two-byte last character included.
    EXPECT_EQ(formFields(service.bodies().front()).back().second, utf8ToLocal(longest));
}

// The body each command sends, byte for byte the desktop's (tests/support/RequestBodies.h, which
// the tests of the desktop's request functions use too).
struct BodyCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string body;
    // Empty for the commands that read nothing; the login case uses it for the password.
    std::string input = {};
};

void PrintTo(const BodyCase& c, std::ostream* os) {
    *os << c.name;
}

class CliBody : public ::testing::TestWithParam<BodyCase> {};

// Saves a login and a number first, runs one command and compares the single body the service
// received with the shared builder's.
TEST_P(CliBody, SendsTheDesktopsBody) {
    FakeService service;
    service.replyAlways("1");
    Scratch scratch;
    // The stored number is what `wait`, `release` and `blacklist` fall back on when none is given.
    ASSERT_EQ(scratch.saveLogin(service.baseUrl(), std::string(body::kMobile)), "");

    const CliResult r =
        runCli(GetParam().arguments, scratch.environment(service.baseUrl()), GetParam().input);
    // One fixed reply serves all the commands and may mean success to one and refusal to another,
    // so the status itself is not judged, just that the child ended by itself.
    ASSERT_TRUE(r.exitStatus.has_value()) << r.err;
    // Has to be an ASSERT, since the next line reads the first body. It also catches a command
    // that asks twice.
    ASSERT_EQ(service.requestCount(), 1u) << r.err;
    EXPECT_EQ(service.bodies()[0], GetParam().body);
}

// The builders do not agree on the order of their arguments: `getMobilenum` takes the user id
// before the token, `cancelSMSRecv` the token before the user id. In the login case `&` and `=`
// belong to the password and must arrive as `%26` and `%3D`, or they would split the form into
// other fields. A number on the command line replaces the stored one, as the release of
// 15000000004 shows.
INSTANTIATE_TEST_SUITE_P(
    Commands, CliBody,
    ::testing::Values(
        BodyCase{"Login", {"login", "u123"}, body::loginIn(body::kUid, "p%26w%3Dd"), "p&w=d\n"},
        BodyCase{"Projects", {"projects"}, body::getAllProjectToBind()},
        BodyCase{"Rent",
                 {"rent", "--project", "1001"},
                 body::getMobilenum(body::kPid, body::kUid, body::kToken)},
        BodyCase{"Wait",
                 {"wait", "--tries", "1"},
                 body::getVcodeAndReleaseMobile(body::kMobile, body::kUid, body::kToken)},
        BodyCase{"WaitHolding",
                 {"wait", "--hold", "1002"},
                 body::getVcodeAndHoldMobilenum(body::kMobile, body::kUid, body::kToken, "1002")},
        BodyCase{
            "Release", {"release"}, body::cancelSMSRecv(body::kMobile, body::kToken, body::kUid)},
        BodyCase{"ReleaseGivenNumber",
                 {"release", "15000000004"},
                 body::cancelSMSRecv("15000000004", body::kToken, body::kUid)},
        BodyCase{"ReleaseAll", {"release-all"}, body::cancelSMSRecvAll(body::kToken, body::kUid)},
        BodyCase{"Blacklist",
                 {"blacklist", "--project", "1001"},
                 body::addIgnoreList(body::kPid, body::kMobile, body::kUid, body::kToken)},
        BodyCase{"ClearBlacklist",
                 {"clear-blacklist", "--project", "1001"},
                 body::clearIgnoreList(body::kPid, body::kUid, body::kToken)},
        BodyCase{"Receiving", {"receiving"}, body::getRecvingInfo("0", body::kUid, body::kToken)},
        BodyCase{"Balance", {"balance"}, body::getUserInfo(body::kUid, body::kToken)},
        // Typed Chinese goes out as GBK, as the desktop's edit boxes send it.
        BodyCase{"Downline", {"downline", "小明"}, body::checkUserRefer(gbk("小明"), body::kUid)},
        BodyCase{"Transfer",
                 {"transfer", "--to", "小明", "--amount", "1.5"},
                 body::transfer(body::kUid, body::kToken, "1.5", gbk("小明"))}),
    NameField());

// No login is saved, yet the project list gets as far as connecting, so the failure reported is
// the connection and not a missing login.
TEST(CliService, DeadServiceExitsWithThreeAndTheReason) {
    RefusingPort dead;
    Scratch scratch;
    const Environment env = scratch.environment(dead.baseUrl());
    const std::string port = std::to_string(dead.port());

    CliResult r = runCli({"projects"}, env);
    EXPECT_EQ(r.exitStatus, 3);
    EXPECT_TRUE(contains(r.err, "无法连接服务 127.0.0.1:" + port + "（连接被拒绝）")) << r.err;
    EXPECT_EQ(r.out, "");

    r = runCli({"--json", "--lang", "en", "login", "vorpa"}, env, "vorpa123\n");
    EXPECT_EQ(r.exitStatus, 3);
    // With `--json` the reason goes to standard output as well-formed JSON, so a script reading
    // that stream gets it too.
    EXPECT_EQ(parseJson(r.out)["error"],
              "cannot reach the service at 127.0.0.1:" + port + " (connection refused)");
    // A login that did not reach the service must not leave a session behind for later commands to
    // use.
    EXPECT_FALSE(fs::exists(scratch.sessionFile()));
}

TEST(CliService, AddressFollowsTheDesktopsPrecedence) {
    FakeService service;
    service.replyAlways("1");
    // The losing address: a command that picked it would end with status 3, so status 0 shows
    // which one was used.
    RefusingPort dead;
    Scratch scratch;
    // --service-url wins over VORPA_SERVICE_URL.
    CliResult r = runCli({"--service-url", service.baseUrl(), "release-all"},
                         scratch.environment(dead.baseUrl()));
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    // Without either, pz.ini's [服务] 地址 (a GBK file).
    const fs::path ini = scratch.root() / "pz.ini";
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the child reads it.
    std::ofstream(ini, std::ios::binary) << gbk("[服务]\r\n地址=" + service.baseUrl() + "\r\n");
    Environment env = scratch.environment("");
    // Erased rather than left empty, so that the variable is absent and the settings file is the
    // one source of an address.
    env.erase("VORPA_SERVICE_URL");
    r = runCli({"--settings", ini.string(), "release-all"}, env);
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    // One request from each run, both to the live service.
    EXPECT_EQ(service.requestCount(), 2u);
}

// The saved session names the service it was made for. A command aimed elsewhere stops with status
// 2 before sending, so the token does not reach a host that did not issue it.
TEST(CliService, SavedLoginIsNotSentToAnotherService) {
    FakeService service;
    FakeService other;
    Scratch scratch;
    ASSERT_EQ(scratch.saveLogin(service.baseUrl()), "");
    const CliResult r = runCli({"balance"}, scratch.environment(other.baseUrl()));
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_TRUE(contains(r.err, "the saved login is for " + service.baseUrl())) << r.err;
    EXPECT_EQ(other.requestCount(), 0u);
}

// A byte a terminal acts on: a C0 control but tab and newline, or DEL.
bool hasTerminalControl(const std::string& text) {
    for (const char c : text) {
        // Plain `char` may be signed. The byte 0xE4 of a Chinese character would then be -28, less
        // than 0x20, and ordinary text would count as a control.
        const auto byte = static_cast<unsigned char>(c);
        // A carriage return is not excepted, so one left in the output counts as a control
        // character.
        if ((byte < 0x20 && c != '\t' && c != '\n') || byte == 0x7F) {
            return true;
        }
    }
    return false;
}

// `out` has to match exactly, while `err` is a part to look for; an empty `err` leaves standard
// error unchecked apart from control characters.
struct ReplyCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string reply;
    int exitStatus;
    std::string out;
    std::string err;
};

void PrintTo(const ReplyCase& c, std::ostream* os) {
    *os << c.name;
}

class CliReply : public ::testing::TestWithParam<ReplyCase> {};

// Gives one fixed reply to one command, with a login and a number already saved, and checks how
// the reply is turned into a status, a value on standard output and a message.
TEST_P(CliReply, JudgesTheReplyAsTheDesktopDoes) {
    const ReplyCase& c = GetParam();
    FakeService service;
    service.replyAlways(c.reply);
    Scratch scratch;
    ASSERT_EQ(scratch.saveLogin(service.baseUrl(), "13812345678"), "");
    const CliResult r = runCli(c.arguments, scratch.environment(service.baseUrl()));
    EXPECT_EQ(r.exitStatus, c.exitStatus) << r.err;
    EXPECT_EQ(r.out, c.out);
    EXPECT_TRUE(contains(r.err, c.err)) << r.err;
    // Text from the service or the command line reaches the terminal with its control
    // characters made visible: a reply cannot set the title, clear the screen or write the
    // clipboard.
    EXPECT_FALSE(hasTerminalControl(r.out)) << r.out;
    EXPECT_FALSE(hasTerminalControl(r.err)) << r.err;
}

// The exact text of a reply matters: "not_receive" uses up a try and ends in status 4 when none is
// left, but with a newline after it counts as a refusal, status 1. A rent prints what stands
// before the first `|`. `--code` picks 482913 from the text and not the trailing 5678. In the SMS
// case a carriage return with its newline becomes a plain newline, while a lone one is shown as
// `\x0d`. The doubled backslashes stand for visible text, not for the control byte.
INSTANTIATE_TEST_SUITE_P(
    Replies, CliReply,
    ::testing::Values(
        ReplyCase{"RentKeyword",
                  {"rent", "--project", "1009"},
                  "project_state_error",
                  1,
                  "",
                  "项目状态不对,可能项目还没通过审核"},
        ReplyCase{"RentKeywordInEnglish",
                  {"--lang", "en", "rent", "--project", "1"},
                  "max_count_disable",
                  1,
                  "",
                  "the greatest number of numbers you may hold has been reached"},
        ReplyCase{
            "RentNumber", {"rent", "--project", "1"}, "13900000003|x|y", 0, "13900000003\n", ""},
        ReplyCase{"WaitOutOfTries",
                  {"wait", "--tries", "1"},
                  "not_receive",
                  4,
                  "",
                  "还没有接收到验证码,请等待几秒后再次尝"},
        // Not exactly "not_receive": the wait ends at once, with the keyword's message.
        ReplyCase{"WaitNotReceiveAndMore", {"wait"}, "not_receive\n", 1, "", "还没有接收到验证码"},
        ReplyCase{
            "WaitKeyword", {"wait"}, "mobile_state_error", 1, "", "手机号状态不对,立即放弃该号码"},
        ReplyCase{
            "WaitCodeOnly", {"wait", "--code"}, "您的验证码是 482913，尾号5678", 0, "482913\n", ""},
        ReplyCase{
            "ReleaseNotExactlyOne", {"release"}, "1\r\n", 1, "", "无需释放,当前已无号码可释放"},
        // Any number but 0 blacklists, only one above 0 clears (-1 both ways).
        ReplyCase{"BlacklistMinusOne", {"blacklist", "--project", "1"}, "-1", 0, "", "加黑成功"},
        ReplyCase{"ClearMinusOne", {"clear-blacklist", "--project", "1"}, "-1", 1, "", "清空失败"},
        ReplyCase{"BalanceCaseFolded",
                  {"balance"},
                  "<STRONG>12.50</Strong>",
                  0,
                  "12.50\n",
                  "当前余额为:12.50元"},
        ReplyCase{"DownlineNo", {"downline", "x"}, "0", 1, "no\n", "对方不是你的下线"},
        ReplyCase{"ReceivingNoData", {"receiving"}, "no_data", 1, "", "没有数据"},
        ReplyCase{"ClipboardWriteInARefusal",
                  {"rent", "--project", "1"},
                  "\x1b]52;c;aGk=\x07",
                  1,
                  "",
                  "\\x1b]52;c;aGk=\\x07"},
        ReplyCase{"DeleteInARefusal", {"rent", "--project", "1"}, "no\x7fpe", 1, "", "no\\x7fpe"},
        ReplyCase{"ClearScreenInTheNumber",
                  {"rent", "--project", "1"},
                  "139\x1b[2J|x|y",
                  0,
                  "139\\x1b[2J\n",
                  ""},
        // An SMS keeps its lines and tabs; a lone carriage return could hide what it precedes.
        ReplyCase{"TitleInTheSms",
                  {"wait"},
                  "code 4829\x1b]0;pwned\x07\r\nline\ttwo\rthree",
                  0,
                  "code 4829\\x1b]0;pwned\\x07\nline\ttwo\\x0dthree\n",
                  ""},
        ReplyCase{"ClearScreenInTheReceivingList",
                  {"receiving"},
                  "13800000001\x1b[2J\t1001\n13800000002\t1002\n",
                  0,
                  "13800000001\\x1b[2J\t1001\n13800000002\t1002\n",
                  ""},
        ReplyCase{
            "EscapeInAnArgument", {"rnt\x1b[2J"}, "", 2, "", "unknown command 'rnt\\x1b[2J'"}),
    NameField());

struct UsageCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string err;
};

void PrintTo(const UsageCase& c, std::ostream* os) {
    *os << c.name;
}

class CliUsage : public ::testing::TestWithParam<UsageCase> {};

// No login is saved, and `balance` without one would give status 1. Status 2 therefore shows that
// the command line is judged before the session is looked at, and the request count that the
// service is not asked.
TEST_P(CliUsage, RefusesWithStatusTwo) {
    FakeService service;
    Scratch scratch;
    const CliResult r = runCli(GetParam().arguments, scratch.environment(service.baseUrl()));
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_TRUE(contains(r.err, GetParam().err)) << r.err;
    EXPECT_EQ(service.requestCount(), 0u);
}

// `--project` belongs to a command and has to follow it, unlike `--lang` or `--service-url`, which
// may stand in front. Arguments are counted from 1 after the program name, so in the UTF-8 case
// the bad one is argument 2. Zero tries and a count of 21 lie just outside what is accepted.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, CliUsage,
    ::testing::Values(
        UsageCase{"NoCommand", {}, "no command given"},
        UsageCase{"UnknownCommand", {"rnt"}, "unknown command 'rnt'"},
        UsageCase{"RentWithoutProject", {"rent"}, "rent needs --project"},
        UsageCase{
            "OptionOfAnotherCommand", {"balance", "--tries", "3"}, "balance does not take --tries"},
        UsageCase{"ZeroTries", {"wait", "--tries", "0"}, "--tries takes"},
        UsageCase{"UnknownLanguage", {"--lang", "fr", "balance"}, "--lang takes"},
        UsageCase{"TransferWithoutAmount", {"transfer", "--to", "x"}, "transfer needs --amount"},
        UsageCase{"ExtraArgument", {"release", "1", "2"}, "unexpected argument '2'"},
        UsageCase{"BadAddress",
                  {"--service-url", "ftp://x", "balance"},
                  "is not an http:// or https:// URL"},
        UsageCase{"OptionBeforeItsCommand", {"--project", "1", "rent"}, "give it after 'rent'"},
        UsageCase{"UnknownOption", {"balance", "--verbose"}, "unknown option '--verbose'"},
        UsageCase{"ValueMissing", {"wait", "--tries"}, "--tries needs a value"},
        UsageCase{"UserMissing", {"login"}, "login needs the user id"},
        UsageCase{"NotUtf8", {"downline", "caf\xE9"}, "argument 2 is not valid UTF-8 text"},
        UsageCase{"SecondCommand", {"balance", "projects"}, "unexpected argument 'projects'"},
        UsageCase{"CountAboveTwenty", {"rent", "--project", "1", "--count", "21"}, "--count takes"},
        UsageCase{"WaitAllWithHold", {"wait", "--all", "--hold", "2"}, "wait --all takes"},
        UsageCase{"AllMineWithANumber",
                  {"release", "13800000001", "--all-mine"},
                  "release --all-mine takes no NUMBER"}),
    NameField());

TEST(CliHelp, DocumentsTheExitStatuses) {
    Scratch scratch;
    // No service is started for this address: help has to work without contacting one.
    const CliResult r = runCli({"--help"}, scratch.environment("http://127.0.0.1:1"));
    EXPECT_EQ(r.exitStatus, 0);
    // The spaces are part of the match, so the number and its meaning must stand on the same line
    // in that layout.
    for (const char* line : {"  0    success", "  1    the service refused", "  2    usage error",
                             "  3    the service cannot be reached", "  4    wait ended"}) {
        EXPECT_TRUE(contains(r.out, line)) << line;
    }
}

TEST(CliHelp, ListsEachCommandWithItsArgumentsAndOptions) {
    Scratch scratch;
    // Asks by the command `help`, where the test above uses the option `--help`.
    const CliResult r = runCli({"help"}, scratch.environment("http://127.0.0.1:1"));
    EXPECT_EQ(r.exitStatus, 0);
    // The leading newline ties an entry to the start of a line, so a mention inside another
    // description does not count. Where an entry also ends in a newline, the list of options must
    // be complete: an option added to `wait` has to be added here too.
    for (const char* line :
         {"\n  login USER [--remember]\n                       log in;",
          "\n  logout [--forget-password]\n                       forget the login",
          "\n  wait [--hold NEXT_PID] [--tries N] [--release-on-abort] [--code] [--all] "
          "[--resume] [--exec PROGRAM]\n",
          "\n  codes --project ID --count N [--max-rentals M] [--max-spend AMOUNT] "
          "[--blacklist-failed] [--exec PROGRAM]\n",
          "\n  active ", "\n  rent --project ID [--count N]\n",
          "\n  release [NUMBER] [--all-mine]\n", "\n  blacklist [NUMBER] --project ID\n",
          "\n  transfer --to ACCOUNT --amount AMOUNT\n", "\n  --lang zh|en         language",
          "\n  -h, --help           show this help"}) {
        EXPECT_TRUE(contains(r.out, line)) << line;
    }
}

// The counterpart of the check in the long sequence, where standard error is a pipe and the
// progress text must be absent.
TEST(CliWait, ShowsProgressOnlyOnATerminal) {
    FakeService service;
    service.replyAlways("not_receive");
    Scratch scratch;
    cli::Session session;
    // Only the service address is filled in. It has to match the one in the environment, because a
    // session saved for another service is refused.
    session.service = service.baseUrl();
    ASSERT_EQ(cli::saveSession(scratch.sessionFile().string(), session), "");
    // Started through the class because `runCli` has no parameter for a terminal.
    CliProcess process({"wait", "--tries", "1"}, scratch.environment(service.baseUrl()), "",
                       /*terminalError=*/true);
    const CliResult r = process.finish();
    // The one try was used up without an SMS, which has a status of its own, apart from a refusal.
    EXPECT_EQ(r.exitStatus, 4);
    // The try under way and the number of tries allowed.
    EXPECT_TRUE(contains(r.err, "等待短信 1/1")) << r.err;
}

struct InterruptCase {
    const char* name;
    bool releaseOnAbort;
};

void PrintTo(const InterruptCase& c, std::ostream* os) {
    *os << c.name;
}

class CliInterrupt : public ::testing::TestWithParam<InterruptCase> {};

// Rents a number that gets no SMS in time, interrupts the wait once it has begun, and then asks
// the simulator whether the number is still held.
TEST_P(CliInterrupt, CtrlCEndsTheWait) {
    // The SMS would take far longer than the test.
    Sim sim(10min);
    Scratch scratch;
    const Environment env = scratch.environment(sim.server().baseUrl());
    ASSERT_EQ(runCli({"login", "vorpa"}, env, "vorpa123\n").exitStatus, 0);
    ASSERT_EQ(runCli({"rent", "--project", "1001"}, env).exitStatus, 0);
    // Makes sure there is something to keep or release; without it an empty list at the end would
    // prove nothing.
    ASSERT_EQ(sim.server().heldNumbers("vorpa").size(), 1u);

    std::vector<std::string> arguments{"--json", "wait"};
    if (GetParam().releaseOnAbort) {
        arguments.push_back("--release-on-abort");
    }
    // `runCli` would return after the child had ended. Here the child has to go on running while
    // the test watches the simulator and sends the signal.
    CliProcess process(arguments, env, "");
    // The signal must not go out before the wait has begun. During start-up it could end the
    // process by its default action, and the result would then have no exit status.
    ASSERT_TRUE(sim.waitForAction("getVcodeAndReleaseMobile"));
    process.signal(SIGINT);
    // Far beyond the 5-s pause: a wait that ignored the signal would pause and ask again.
    const CliResult r = process.finish(30s);
    // 130 is the shell's convention for an interrupt, 128 plus signal number 2. A child ended by
    // the signal itself would have no status here, so the program has to catch it, print its JSON
    // and exit by itself.
    ASSERT_EQ(r.exitStatus, 130) << r.err;
    const auto json = parseJson(r.out);
    EXPECT_EQ(json["interrupted"], true);
    // One comparison serves both modes: nothing is held exactly when the release was asked for.
    EXPECT_EQ(sim.server().heldNumbers("vorpa").empty(), GetParam().releaseOnAbort);
}

// Both modes run the same steps and differ in one option, so a number released without
// `--release-on-abort` fails the first case and one kept despite it fails the second.
INSTANTIATE_TEST_SUITE_P(Modes, CliInterrupt,
                         ::testing::Values(InterruptCase{"KeepsTheNumber", false},
                                           InterruptCase{"ReleasesTheNumber", true}),
                         NameField());

}  // namespace
}  // namespace vorpa::testing
