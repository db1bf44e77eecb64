// vorpa-cli and the numbers still held: `active` lists them with their owner, `wait --all
// --resume` takes over those no running program polls, and a number another running vorpa-cli
// waits on is left to it.

#include <gtest/gtest.h>
#include <signal.h>

#include <sstream>

#include "tests/cli/CliProcess.h"
#include "tests/cli/CliTestSupport.h"

namespace vorpa::testing {
namespace {

class CliHeld : public ::testing::Test {
  protected:
    void start(std::chrono::milliseconds smsDelay) {
        sim::SimOptions options;
        options.smsDelay = smsDelay;
        options.seed = 2929;
        sim = std::make_unique<Sim>(std::move(options));
        env = scratch.environment(sim->server().baseUrl());
        ASSERT_EQ(runCli({"login", "vorpa"}, env, "vorpa123\n").exitStatus, 0);
    }
    std::vector<std::string> rent(int count) {
        const CliResult r =
            runCli({"rent", "--project", "1001", "--count", std::to_string(count)}, env);
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        return lines(r.out);
    }

    Scratch scratch;
    std::unique_ptr<Sim> sim;
    Environment env;
};

TEST_F(CliHeld, ActiveListsTheRentedNumbersUntilTheyEnd) {
    start(std::chrono::minutes(10));
    const std::vector<std::string> rented = rent(2);
    ASSERT_EQ(rented.size(), 2U);

    CliResult r = runCli({"active"}, env);
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    const auto shown = lines(r.out);
    ASSERT_EQ(shown.size(), 2U) << r.out;
    for (std::size_t i = 0; i < 2; ++i) {
        const auto row = fields(shown[i]);
        ASSERT_EQ(row.size(), 4U) << shown[i];
        EXPECT_EQ(row[0], rented[i]);
        EXPECT_EQ(row[1], "1001");  // vorpa-cli rents without the project list: no title
        EXPECT_EQ(row[2].size(), 19U) << row[2];  // 2026-12-18 03:20:00
        EXPECT_EQ(row[3], "-");                   // the rent command has ended
    }

    r = runCli({"--json", "active"}, env);
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    const auto json = parseJson(r.out);
    ASSERT_EQ(json["numbers"].size(), 2U);
    EXPECT_EQ(json["numbers"][0]["number"], rented[0]);
    EXPECT_EQ(json["numbers"][0]["tries_left"], 37);
    EXPECT_TRUE(json["numbers"][0]["owner"].is_null());

    ASSERT_EQ(runCli({"release", rented[0]}, env).exitStatus, 0);
    r = runCli({"active"}, env);
    EXPECT_EQ(lines(r.out),
              std::vector<std::string>{fields(shown[1])[0] + "\t" + fields(shown[1])[1] + "\t" +
                                       fields(shown[1])[2] + "\t-"});
}

TEST_F(CliHeld, WaitAllResumeTakesOverTheHeldNumbers) {
    start(std::chrono::milliseconds(0));
    const std::vector<std::string> rented = rent(2);
    ASSERT_EQ(rented.size(), 2U);
    // Another login forgets the session's numbers; the history still knows them.
    ASSERT_EQ(runCli({"login", "vorpa"}, env, "vorpa123\n").exitStatus, 0);

    const CliResult r = runCli({"wait", "--all", "--resume"}, env);
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    const auto arrived = lines(r.out);
    ASSERT_EQ(arrived.size(), 2U) << r.out;
    for (const std::string& line : arrived) {
        const auto row = fields(line);
        EXPECT_TRUE(row[0] == rented[0] || row[0] == rented[1]) << line;
        EXPECT_FALSE(row[1].empty()) << line;
    }
    EXPECT_TRUE(sim->server().heldNumbers("vorpa").empty());
    EXPECT_TRUE(lines(runCli({"active"}, env).out).empty());
    // Nothing left to take over.
    const CliResult again = runCli({"wait", "--all", "--resume"}, env);
    EXPECT_EQ(again.exitStatus, 1);
    EXPECT_TRUE(contains(again.err, "没有尚未结束的号码")) << again.err;
}

TEST_F(CliHeld, ANumberARunningProgramWaitsOnIsLeftToIt) {
    start(std::chrono::minutes(10));
    const std::vector<std::string> rented = rent(1);
    ASSERT_EQ(rented.size(), 1U);
    CliProcess first({"wait", "--all"}, env, "");
    ASSERT_TRUE(sim->waitForAction("getVcodeAndReleaseMobile"));

    const auto row = fields(lines(runCli({"active"}, env).out).at(0));
    EXPECT_EQ(row.at(3), "pid " + std::to_string(first.pid()));
    CliResult r = runCli({"wait", "--all", "--resume"}, env);
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_TRUE(contains(r.err, "没有尚未结束的号码")) << r.err;
    r = runCli({"wait"}, env);
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_TRUE(contains(r.err, "另一个正在运行的程序正在等待这个号码：" + rented[0])) << r.err;

    // Once it has stopped, the number is free to take over.
    first.signal(SIGINT);
    EXPECT_EQ(first.finish(std::chrono::seconds(30)).exitStatus, 130);
    EXPECT_EQ(fields(lines(runCli({"active"}, env).out).at(0)).at(3), "-");
}

TEST_F(CliHeld, AWaitThatEndsWithoutItsSmsLeavesItsTriesCounted) {
    start(std::chrono::minutes(10));
    const std::vector<std::string> rented = rent(1);
    ASSERT_EQ(rented.size(), 1U);
    const CliResult r = runCli({"wait", "--tries", "2"}, env);
    ASSERT_EQ(r.exitStatus, 4) << r.err;  // every try answered without the SMS
    // Still held: a run that takes it over has the rest of the 37 tries.
    const auto json = parseJson(runCli({"--json", "active"}, env).out);
    ASSERT_EQ(json["numbers"].size(), 1U);
    EXPECT_EQ(json["numbers"][0]["number"], rented[0]);
    EXPECT_EQ(json["numbers"][0]["tries_left"], 35);
}

TEST_F(CliHeld, ResumeNeedsAll) {
    start(std::chrono::minutes(10));
    const CliResult r = runCli({"wait", "--resume"}, env);
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_TRUE(contains(r.err, "wait --resume goes with --all")) << r.err;
}

}  // namespace
}  // namespace vorpa::testing
