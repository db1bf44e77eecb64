// vorpa-cli codes (自动换号 from a shell) and --exec, run as a script runs them against
// vorpa-sim: the exit status for each way a run ends, and what the program given to --exec finds
// in its environment.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "cli/SessionFile.h"

#include "tests/cli/CliProcess.h"
#include "tests/cli/CliTestSupport.h"
#include "tests/support/CaseName.h"
#include "tests/support/RawScriptedServer.h"
#include "util/Encoding.h"

namespace vorpa::testing {
namespace {

// Returns an empty string when the session can't be loaded. A caller searching for the token must
// rule that out first, since finding an empty string always succeeds.
std::string savedToken(const Scratch& scratch) {
    const auto loaded = cli::loadSession(scratch.sessionFile().string());
    return loaded.session ? loaded.session->login.token : std::string();
}

// The texts come without delay and the seed is fixed, so only maxNumbers differs between tests: 5
// leaves room for two numbers at once, 1 makes the second rental fail.
sim::SimOptions quickSim(int maxNumbers) {
    sim::SimOptions options;
    options.smsDelay = 0ms;
    options.maxNumbers = maxNumbers;
    options.seed = 11;
    return options;
}

struct CodesCase {
    std::string name;
    int maxNumbers;
    std::vector<std::string> options;  // after codes --project 1001 --count 2
    int exitStatus;
    std::string end;      // the JSON summary's "end"
    int codes;            // codes printed
    std::string message;  // in the summary on standard error
};

class CliCodes : public ::testing::TestWithParam<CodesCase> {};

TEST_P(CliCodes, ExitsByHowTheRunEnded) {
    const CodesCase& c = GetParam();
    Scratch scratch;
    Sim sim(quickSim(c.maxNumbers));
    const Environment env = scratch.environment(sim.server().baseUrl());
    // Logging in comes first because codes takes its login from the session under scratch. The
    // password goes in on standard input.
    ASSERT_EQ(runCli({"login", "vorpa"}, env, "vorpa123\n").exitStatus, 0);

    // --json is a global option and stands before the command. The case's own options are appended
    // after --count, so they belong to codes.
    std::vector<std::string> arguments = {"--json", "codes", "--project", "1001", "--count", "2"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const CliResult r = runCli(arguments, env);
    EXPECT_EQ(r.exitStatus, c.exitStatus) << r.err;
    const auto out = lines(r.out);
    // Standard output holds one JSON line per code and then the summary, so a case with 1 code has
    // 2 lines. This must stop the test on a mismatch, because the loop and out.back() below rely
    // on the size.
    ASSERT_EQ(out.size(), static_cast<std::size_t>(c.codes) + 1) << r.out;
    for (int i = 0; i < c.codes; ++i) {
        const auto arrival = nlohmann::json::parse(out[static_cast<std::size_t>(i)]);
        EXPECT_TRUE(isElevenDigits(arrival["number"])) << out[static_cast<std::size_t>(i)];
        EXPECT_EQ(arrival["code"].get<std::string>().size(), 6u);
    }
    const auto summary = nlohmann::json::parse(out.back());
    EXPECT_EQ(summary["end"], c.end);
    EXPECT_EQ(summary["codes"], c.codes);
    EXPECT_TRUE(contains(r.err, c.message)) << r.err;
    // Nothing is left rented: each number had its SMS.
    EXPECT_TRUE(sim.server().heldNumbers("vorpa").empty());
}

// Each case asks for 2 codes. With --max-spend 0.8 the first rental passes and the second would go
// over, so the case needs a price above 0.40 and at most 0.80. With maxNumbers 1 the service
// refuses the second rental while the first number is held, yet that number's code is still
// collected: 1 code and status 4, as with the two caps.
INSTANTIATE_TEST_SUITE_P(
    Ends, CliCodes,
    ::testing::Values(
        CodesCase{
            "EveryCode", 5, {}, 0, "done", 2, "自动换号完成（已收到 2/2 个验证码，共取号 2 个）"},
        CodesCase{"RentalCap",
                  5,
                  {"--max-rentals", "1"},
                  4,
                  "rental-cap",
                  1,
                  "自动换号已停止：已达取号上限 1 个（已收到 1/2 个验证码，共取号 1 个）"},
        CodesCase{"SpendCap",
                  5,
                  {"--max-spend", "0.8"},
                  4,
                  "spend-cap",
                  1,
                  "自动换号已停止：再取号将超过金额上限 0.80（已收到 1/2 个验证码，共取号 1 个）"},
        CodesCase{
            "MostNumbersHeld",
            1,
            {},
            4,
            "refused",
            1,
            "自动换号已停止：取号被拒绝（已经达到了可以获取手机号的最大数量），再取号也无法解决"}),
    NameField{});

// A service that can't be reached has its own status, 3, apart from the 4 of a run that was
// stopped early.
TEST(CliCodesEnding, NoServiceExitsWithThree) {
    RefusingPort dead;
    Scratch scratch;
    // Nothing answers at this address, so a real login is impossible. The session is written
    // directly, and an empty result means it was saved.
    ASSERT_EQ(scratch.saveLogin(dead.baseUrl()), "");
    const CliResult r =
        runCli({"codes", "--project", "1001", "--count", "1"}, scratch.environment(dead.baseUrl()));
    EXPECT_EQ(r.exitStatus, 3) << r.err;
    EXPECT_TRUE(contains(r.err, "无法连接服务")) << r.err;
}

// The login succeeds first, so the refusal can only come from the setting. The amount is written
// in words, which does not parse as a number.
TEST(CliCodesEnding, ASpendCapInPzIniThatIsNoAmountIsAUsageError) {
    Scratch scratch;
    Sim sim(quickSim(5));
    const Environment env = scratch.environment(sim.server().baseUrl());
    ASSERT_EQ(runCli({"login", "vorpa"}, env, "vorpa123\n").exitStatus, 0);
    const fs::path settings = scratch.root() / "pz.ini";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the command starts. The text is converted from UTF-8 to the local encoding.
    std::ofstream(settings) << utf8ToLocal("[号码面板]\r\n金额上限=五块\r\n");
    const CliResult r = runCli(
        {"--settings", settings.string(), "codes", "--project", "1001", "--count", "1"}, env);
    EXPECT_EQ(r.exitStatus, 2) << r.err;
    EXPECT_TRUE(contains(r.err, "金额上限 不是金额")) << r.err;
    EXPECT_TRUE(sim.server().heldNumbers("vorpa").empty());  // nothing rented
}

// Bad values are usage errors before anything is sent.
TEST(CliCodesEnding, BadValuesAreUsageErrors) {
    Scratch scratch;
    // There is no login and no simulator here, so a command that got past its argument checks
    // would fail with another message.
    const Environment env = scratch.environment("http://127.0.0.1:1");
    // The numeric cases sit just outside their ranges: 21 for a limit of 20, 0 for a minimum of 1.
    // Status 2 also covers bad settings and refused programs, so the message is what proves the
    // right check fired.
    const struct {
        std::vector<std::string> arguments;
        std::string why;
    } cases[] = {
        {{"codes", "--project", "1001"}, "codes needs --count"},
        {{"codes", "--count", "2"}, "codes needs --project"},
        {{"codes", "--project", "1001", "--count", "21"}, "--count takes a number from 1 to 20"},
        {{"codes", "--project", "1001", "--count", "2", "--max-spend", "-1"},
         "--max-spend takes an amount such as 5 or 2.50, not '-1'"},
        {{"codes", "--project", "1001", "--count", "2", "--max-rentals", "0"},
         "--max-rentals takes a number from 1 to 10000, not '0'"},
        {{"codes", "--project", "1001", "--count", "2", "--exec", "hook.sh"},
         "--exec: the program hook.sh is not an absolute path"},
    };
    for (const auto& c : cases) {
        const CliResult r = runCli(c.arguments, env);
        EXPECT_EQ(r.exitStatus, 2) << c.why;
        EXPECT_TRUE(contains(r.err, c.why)) << r.err;
    }
}

// --exec: a script that writes its environment where the test reads it.
class CliExec : public ::testing::Test {
  protected:
    // EXPECT is used because ASSERT returns from the function, which a constructor can't do. The
    // output folder is made up front, as the shell's redirection in the hook does not create
    // folders.
    CliExec() {
        fs::create_directory(output());
        sim = std::make_unique<Sim>(quickSim(5));
        env = scratch.environment(sim->server().baseUrl());
        EXPECT_EQ(runCli({"login", "vorpa"}, env, "vorpa123\n").exitStatus, 0);
    }

    // Entries are written with a NUL after each, so an SMS with line breaks stays whole. The mode
    // is set with chmod after writing, so the umask can't weaken a mode such as 0777.
    std::string hook(mode_t mode = 0755) {
        const fs::path path = scratch.root() / "hook.sh";
        // One file per run ($$: the run's process ID), as runs may overlap.
        std::ofstream(path) << "#!/bin/sh\nexec /usr/bin/env -0 > " << output().string()
                            << "/env.$$\n";
        ::chmod(path.c_str(), mode);
        return path.string();
    }
    // Kept apart from the script itself, so that every file in it stands for one run.
    fs::path output() const { return scratch.root() / "runs"; }

    // The VORPA_ variables of each run, in order.
    std::vector<std::map<std::string, std::string>> runs() const {
        std::vector<std::map<std::string, std::string>> all;
        // With an error code, a folder that can't be opened gives an empty list instead of an
        // exception.
        std::error_code missing;
        for (const auto& file : fs::directory_iterator(output(), missing)) {
            std::ifstream in(file.path(), std::ios::binary);
            // Added before reading, so a run that wrote nothing still counts.
            auto& run = all.emplace_back();
            for (std::string entry; std::getline(in, entry, '\0');) {
                // Only the first equals sign splits the entry, so a value may contain more of
                // them.
                const auto equals = entry.find('=');
                if (entry.starts_with("VORPA_")) {
                    run[entry.substr(0, equals)] = entry.substr(equals + 1);
                }
            }
        }
        return all;
    }

    // Declared before sim, so the folder is made first and removed last.
    Scratch scratch;
    std::unique_ptr<Sim> sim;
    Environment env;
};

TEST_F(CliExec, CodesRunsTheProgramForEachCodeWithItsFiveVariables) {
    const CliResult r =
        runCli({"codes", "--project", "1001", "--count", "2", "--exec", hook()}, env);
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    const auto printed = lines(r.out);
    ASSERT_EQ(printed.size(), 2u);
    const auto seen = runs();
    // The files are read as soon as codes has ended, so this also requires that it waited for both
    // programs.
    ASSERT_EQ(seen.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const std::string& line = printed[i];
        // A row is number, tab, code, tab, SMS. With an 11-digit number and a 6-digit code the
        // tabs are at 11 and 18, and the code is the 18 - 11 - 1 = 6 characters from 12.
        const auto tab = line.find('\t');
        const auto secondTab = line.find('\t', tab + 1);
        // The runs may end in either order; each matches one printed row.
        const bool matchesOne = std::any_of(seen.begin(), seen.end(), [&](const auto& run) {
            // Whole maps are compared, so a missing variable fails and so does an extra one
            // starting with VORPA_.
            return run == std::map<std::string, std::string>{
                              {"VORPA_NUMBER", line.substr(0, tab)},
                              {"VORPA_CODE", line.substr(tab + 1, secondTab - tab - 1)},
                              {"VORPA_SMS", line.substr(secondTab + 1)},
                              {"VORPA_PROJECT_ID", "1001"},
                              {"VORPA_ACCOUNT", "vorpa"}};
        });
        EXPECT_TRUE(matchesOne) << line;
    }
    // Neither the password, the session's token nor the caller's environment reaches it.
    const std::string token = savedToken(scratch);
    ASSERT_FALSE(token.empty());
    // The raw files are searched because runs() drops every entry that doesn't start with VORPA_.
    for (const auto& file : fs::directory_iterator(output())) {
        const std::string everything = readFile(file.path());
        EXPECT_EQ(everything.find("vorpa123"), std::string::npos);
        EXPECT_EQ(everything.find(token), std::string::npos);
        EXPECT_EQ(everything.find("XDG_STATE_HOME"), std::string::npos);
        EXPECT_EQ(everything.find("VORPA_SERVICE_URL"), std::string::npos);
    }
}

// The number is rented by one process and waited on by another, so it has to be carried over
// between them. With --code only the code is printed, hence the bare comparison with a line break.
TEST_F(CliExec, WaitRunsTheProgramForItsCode) {
    ASSERT_EQ(runCli({"rent", "--project", "1004"}, env).exitStatus, 0);
    const CliResult r = runCli({"wait", "--code", "--exec", hook()}, env);
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    const auto seen = runs();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].at("VORPA_CODE") + "\n", r.out);
    EXPECT_EQ(seen[0].at("VORPA_ACCOUNT"), "vorpa");
    EXPECT_TRUE(contains(seen[0].at("VORPA_SMS"), "QQ注册验证码"));
}

// The mode is checked before the rental: no number is held afterwards and the hook left no file.
TEST_F(CliExec, AProgramOthersMayWriteIsRefusedBeforeAnythingIsSent) {
    const std::string program = hook(0777);
    const CliResult r =
        runCli({"codes", "--project", "1001", "--count", "1", "--exec", program}, env);
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_TRUE(contains(
        r.err, "--exec: the program " + program + " can be written by other users (mode 0777)"))
        << r.err;
    EXPECT_TRUE(sim->server().heldNumbers("vorpa").empty());
    EXPECT_TRUE(runs().empty());
}

// The code arrived, so the command still exits with 0. The program's status 7 is only reported on
// standard error.
TEST_F(CliExec, AFailingProgramIsToldBesideTheCommandsOwnOutcome) {
    const fs::path path = scratch.root() / "fails.sh";
    std::ofstream(path) << "#!/bin/sh\nexit 7\n";
    ::chmod(path.c_str(), 0755);
    const CliResult r =
        runCli({"codes", "--project", "1001", "--count", "1", "--exec", path.string()}, env);
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_TRUE(contains(r.err, path.string() + " ended with status 7")) << r.err;
}

}  // namespace
}  // namespace vorpa::testing
