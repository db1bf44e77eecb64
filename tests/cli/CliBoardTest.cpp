// vorpa-cli on many numbers at once: rent --count, wait --all and release --all-mine, run as a
// script runs them, against vorpa-sim (SMS delays drawn from a range, a fixed seed) or a
// scripted service.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <sstream>

#include "cli/SessionFile.h"
#include "tests/cli/CliProcess.h"
#include "tests/cli/CliTestSupport.h"
#include "tests/support/CaseName.h"
#include "tests/support/FakeService.h"
#include "tests/support/RawScriptedServer.h"

namespace vorpa::testing {
namespace {

sim::SimOptions boardSim(int maxNumbers, std::chrono::milliseconds shortest,
                         std::chrono::milliseconds longest) {
    sim::SimOptions options;
    options.smsDelay = shortest;
    options.smsDelayUpTo = longest;
    options.maxNumbers = maxNumbers;
    options.seed = 20240601;
    return options;
}

cli::Session savedSession(const Scratch& scratch) {
    const auto loaded = cli::loadSession(scratch.sessionFile().string());
    EXPECT_TRUE(loaded.session) << loaded.problem;
    return loaded.session.value_or(cli::Session{});
}

class CliBoard : public ::testing::Test {
  protected:
    void start(sim::SimOptions options) {
        sim = std::make_unique<Sim>(std::move(options));
        env = scratch.environment(sim->server().baseUrl());
        ASSERT_EQ(runCli({"login", "vorpa"}, env, "vorpa123\n").exitStatus, 0);
    }
    std::vector<std::string> held() { return sim->server().heldNumbers("vorpa"); }

    Scratch scratch;
    std::unique_ptr<Sim> sim;
    Environment env;
};

TEST_F(CliBoard, RentCountPrintsEachNumberAndStopsAtTheFirstRefusal) {
    start(boardSim(3, 10min, 10min));

    CliResult r = runCli({"rent", "--project", "1001", "--count", "5"}, env);
    ASSERT_EQ(r.exitStatus, 0) << r.err;  // a later refusal keeps what was rented
    const auto numbers = lines(r.out);
    ASSERT_EQ(numbers.size(), 3u) << r.out;
    EXPECT_TRUE(std::all_of(numbers.begin(), numbers.end(), isElevenDigits));
    EXPECT_TRUE(contains(r.err, "已经达到了可以获取手机号的最大数量")) << r.err;
    auto sorted = numbers;
    auto holding = held();
    std::sort(sorted.begin(), sorted.end());
    std::sort(holding.begin(), holding.end());
    EXPECT_EQ(sorted, holding);
    EXPECT_EQ(savedSession(scratch).numbers, numbers);
    EXPECT_EQ(savedSession(scratch).number, numbers.back());

    // Refused at once: status 1 with the keyword's message, nothing rented.
    r = runCli({"--json", "rent", "--project", "1001", "--count", "2"}, env);
    EXPECT_EQ(r.exitStatus, 1) << r.err;
    const auto json = parseJson(r.out);
    EXPECT_EQ(json["numbers"], nlohmann::json::array());
    EXPECT_EQ(json["keyword"], "max_count_disable");
    EXPECT_EQ(savedSession(scratch).numbers.size(), 3u);
}

TEST_F(CliBoard, RentCountGivesAJsonArray) {
    start(boardSim(20, 10min, 10min));
    const CliResult r = runCli({"--json", "rent", "--project", "1001", "--count", "20"}, env);
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    const auto json = parseJson(r.out);
    ASSERT_EQ(json["numbers"].size(), 20u);
    EXPECT_EQ(held().size(), 20u);
    EXPECT_EQ(json["ok"], true);
}

TEST_F(CliBoard, WaitAllPrintsEachArrivalAsOneJsonLine) {
    // The SMS come at different times: some at the first request, the rest 5 s later.
    start(boardSim(5, 0ms, 3s));
    ASSERT_EQ(runCli({"rent", "--project", "1002", "--count", "3"}, env).exitStatus, 0);
    const std::vector<std::string> rented = savedSession(scratch).numbers;

    const CliResult r = runCli({"--json", "wait", "--all"}, env);
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    const auto out = lines(r.out);
    ASSERT_EQ(out.size(), 4u) << r.out;  // three arrivals, then the command's own object
    std::vector<std::string> arrived;
    for (std::size_t i = 0; i < 3; ++i) {
        const auto sms = nlohmann::json::parse(out[i]);
        arrived.push_back(sms["number"]);
        const std::string code = sms["code"];
        EXPECT_FALSE(code.empty()) << out[i];
        EXPECT_TRUE(contains(sms["sms"], "校验码" + code)) << out[i];
    }
    std::sort(arrived.begin(), arrived.end());
    auto expected = rented;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(arrived, expected);
    const auto done = nlohmann::json::parse(out[3]);
    EXPECT_EQ(done["command"], "wait");
    EXPECT_EQ(done["exit"], 0);
    // Released by the service with their SMS: the session keeps none of them.
    EXPECT_TRUE(held().empty());
    EXPECT_TRUE(savedSession(scratch).numbers.empty());
}

TEST_F(CliBoard, WaitAllPrintsNumberCodeAndSmsOnALine) {
    start(boardSim(5, 0ms, 0ms));
    ASSERT_EQ(runCli({"rent", "--project", "1008", "--count", "2"}, env).exitStatus, 0);
    const CliResult r = runCli({"wait", "--all"}, env);
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    for (const std::string& line : lines(r.out)) {
        const auto firstTab = line.find('\t');
        const auto secondTab = line.find('\t', firstTab + 1);
        ASSERT_NE(secondTab, std::string::npos) << line;
        EXPECT_TRUE(isElevenDigits(line.substr(0, firstTab))) << line;
        const std::string code = line.substr(firstTab + 1, secondTab - firstTab - 1);
        EXPECT_EQ(line.substr(secondTab + 1),
                  "[Steam] Your verification code is " + code + ". It expires in 10 minutes.");
    }
    EXPECT_EQ(lines(r.out).size(), 2u);
}

TEST_F(CliBoard, WaitAllWithoutNumbersSaysSo) {
    start(boardSim(5, 0ms, 0ms));
    const CliResult r = runCli({"wait", "--all"}, env);
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_TRUE(contains(r.err, "本次登录没有等待中的号码")) << r.err;
}

TEST(CliBoardEnding, WaitAllEndsWithFourWhenANumberGetsNoSms) {
    FakeService service;
    service.respond([](const std::string& body) {
        // 13800000001 gets its SMS; 13800000002 was released by another program.
        const bool first = body.find("mobile=13800000001") != std::string::npos;
        return FakeService::Reply{first ? "验证码 4711" : "not_found_moblie"};
    });
    Scratch scratch;
    cli::Session session;
    session.service = service.baseUrl();
    session.login = {"vorpa", "T0KEN"};
    session.numbers = {"13800000001", "13800000002"};
    ASSERT_EQ(cli::saveSession(scratch.sessionFile().string(), session), "");

    const CliResult r = runCli({"--json", "wait", "--all"}, scratch.environment(service.baseUrl()));
    EXPECT_EQ(r.exitStatus, 4) << r.err;
    const auto out = lines(r.out);
    ASSERT_EQ(out.size(), 2u) << r.out;
    EXPECT_EQ(nlohmann::json::parse(out[0])["code"], "4711");
    const auto done = nlohmann::json::parse(out[1]);
    ASSERT_EQ(done["without_sms"].size(), 1u);
    EXPECT_EQ(done["without_sms"][0]["number"], "13800000002");
    EXPECT_EQ(done["without_sms"][0]["state"], "released");
    EXPECT_TRUE(contains(r.err, "13800000002")) << r.err;
    EXPECT_TRUE(savedSession(scratch).numbers.empty());
    // Each number asked once, one request after the other.
    EXPECT_EQ(service.requestCount(), 2u);
}

// The SMS goes to the history as it came, whichever command waited for it: characters GBK
// cannot hold (an emoji) are no "?".
TEST(CliBoardEnding, WaitAndWaitAllKeepAnEmojiSmsInTheHistory) {
    const std::string sms = "【示例】验证码 482913，请勿告诉他人 😀 👍";
    for (const std::vector<std::string>& wait :
         {std::vector<std::string>{"wait"}, std::vector<std::string>{"wait", "--all"}}) {
        SCOPED_TRACE(wait.back());
        FakeService service;
        service.replyAlways(sms);
        Scratch scratch;
        cli::Session session;
        session.service = service.baseUrl();
        session.login = {"vorpa", "T0KEN"};
        session.number = "13800000001";
        session.numbers = {"13800000001"};
        ASSERT_EQ(cli::saveSession(scratch.sessionFile().string(), session), "");
        const Environment env = scratch.environment(service.baseUrl());

        const CliResult r = runCli(wait, env);
        ASSERT_EQ(r.exitStatus, 0) << r.err;
        const CliResult history = runCli({"history", "--json"}, env);
        ASSERT_EQ(history.exitStatus, 0) << history.err;
        const auto rows = lines(history.out);
        ASSERT_EQ(rows.size(), 1u) << history.out;
        const auto row = nlohmann::json::parse(rows[0]);
        EXPECT_EQ(row["sms"], sms);
        EXPECT_EQ(row["code"], "482913");
    }
}

TEST(CliBoardEnding, WaitAllEndsWithThreeWhenTheServiceIsGone) {
    RefusingPort dead;
    Scratch scratch;
    cli::Session session;
    session.service = dead.baseUrl();
    session.login = {"vorpa", "T0KEN"};
    session.numbers = {"13800000001"};
    ASSERT_EQ(cli::saveSession(scratch.sessionFile().string(), session), "");
    const CliResult r = runCli({"wait", "--all"}, scratch.environment(dead.baseUrl()));
    EXPECT_EQ(r.exitStatus, 3) << r.err;
    EXPECT_TRUE(contains(r.err, dead.baseUrl().substr(7))) << r.err;
    EXPECT_EQ(savedSession(scratch).numbers.size(), 1u);
}

// A service that takes every code request and never gives a whole answer: each exchange fails
// only after the server has held it, long enough for another number to fall due meanwhile.
struct SilentServiceCase {
    std::string name;
    int numbers;
    ScriptedReply reply;
    std::string said;  // the failure on standard error, after "服务 127.0.0.1:PORT "
};

void PrintTo(const SilentServiceCase& c, std::ostream* os) {
    *os << c.name;
}

class CliBoardSilentService : public ::testing::TestWithParam<SilentServiceCase> {};

TEST_P(CliBoardSilentService, WaitAllEndsWithThreeAtTheFirstFailedExchange) {
    RawScriptedServer service;
    service.script({GetParam().reply});
    Scratch scratch;
    cli::Session session;
    session.service = service.baseUrl();
    session.login = {"vorpa", "T0KEN"};
    for (int i = 0; i < GetParam().numbers; ++i) {
        session.numbers.push_back("138000000" + std::to_string(10 + i));
    }
    ASSERT_EQ(cli::saveSession(scratch.sessionFile().string(), session), "");

    CliProcess process({"wait", "--all"}, scratch.environment(service.baseUrl()), "");
    // A wait that went on asking would never end by itself; it is killed at this bound.
    const CliResult r = process.finish(60s);
    ASSERT_EQ(r.exitStatus, 3) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "vorpa-cli: 服务 127.0.0.1:" + std::to_string(service.port()) + " " +
                         GetParam().said + "\n");
    EXPECT_EQ(service.requestCount(), 1u);
    // Nothing was released: every number stays in the session for another wait or release.
    EXPECT_EQ(savedSession(scratch).numbers, session.numbers);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, CliBoardSilentService,
    ::testing::Values(
        // The case: two numbers, each reply held past the 5-s pause and then cut off.
        SilentServiceCase{"TwoNumbersTrickledReplyCutOff", 2,
                          ScriptedReply::droppedMidBody("not_receive", 3).after(5500ms),
                          "的回复中途断开"},
        // Twenty numbers fall due every 250 ms: a connection held 400 ms without a byte.
        SilentServiceCase{"TwentyNumbersNoAnswerAtAll", 20,
                          ScriptedReply{ScriptedReply::Kind::SendAndDrop, {}}.after(400ms),
                          "的回复中途断开"}),
    NameField());

struct InterruptCase {
    std::string name;
    bool releaseOnAbort;
};

class CliBoardInterrupt : public CliBoard, public ::testing::WithParamInterface<InterruptCase> {};

TEST_P(CliBoardInterrupt, CtrlCEndsWaitAll) {
    start(boardSim(5, 10min, 10min));  // far longer than the test
    ASSERT_EQ(runCli({"rent", "--project", "1001", "--count", "3"}, env).exitStatus, 0);

    std::vector<std::string> arguments{"--json", "wait", "--all"};
    if (GetParam().releaseOnAbort) {
        arguments.push_back("--release-on-abort");
    }
    CliProcess process(arguments, env, "");
    ASSERT_TRUE(sim->waitForAction("getVcodeAndReleaseMobile"));
    process.signal(SIGINT);
    // Well within the 5-s pause: a wait that ignored the signal would sleep on.
    const CliResult r = process.finish(30s);
    ASSERT_EQ(r.exitStatus, 130) << r.err;
    const auto json = parseJson(r.out);
    EXPECT_EQ(json["interrupted"], true);
    EXPECT_EQ(held().empty(), GetParam().releaseOnAbort);
    EXPECT_EQ(savedSession(scratch).numbers.empty(), GetParam().releaseOnAbort);
}

INSTANTIATE_TEST_SUITE_P(Modes, CliBoardInterrupt,
                         ::testing::Values(InterruptCase{"KeepsTheNumbers", false},
                                           InterruptCase{"ReleasesTheNumbers", true}),
                         NameField());

TEST_F(CliBoard, ReleaseAllMineReleasesEveryNumberOfTheSessionOneByOne) {
    start(boardSim(5, 10min, 10min));
    ASSERT_EQ(runCli({"rent", "--project", "1001", "--count", "2"}, env).exitStatus, 0);
    ASSERT_EQ(runCli({"rent", "--project", "1003"}, env).exitStatus, 0);
    const std::vector<std::string> rented = savedSession(scratch).numbers;
    ASSERT_EQ(rented.size(), 3u);
    // One of them is released by hand first: the session forgets it.
    ASSERT_EQ(runCli({"release", rented[0]}, env).exitStatus, 0);
    EXPECT_EQ(savedSession(scratch).numbers.size(), 2u);

    const CliResult r = runCli({"--json", "release", "--all-mine"}, env);
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    const auto json = parseJson(r.out);
    EXPECT_EQ(json["released"], (nlohmann::json{rented[1], rented[2]}));
    EXPECT_TRUE(held().empty());
    EXPECT_TRUE(savedSession(scratch).numbers.empty());

    const CliResult again = runCli({"release", "--all-mine"}, env);
    EXPECT_EQ(again.exitStatus, 1);
    EXPECT_TRUE(contains(again.err, "无需释放,当前已无号码可释放")) << again.err;
}

}  // namespace
}  // namespace vorpa::testing
