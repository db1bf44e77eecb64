// The program run for each code: what it finds in its environment, which programs are refused,
// how a failure is told, and that an overrunning one is killed and reaped.

#include "util/HookRunner.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "tests/support/OtherUser.h"

namespace vorpa::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class HookRunnerTest : public ::testing::Test {
  protected:
    HookRunnerTest() {
        std::string pattern = (fs::temp_directory_path() / "vorpa-hook-XXXXXX").string();
        folder_ = ::mkdtemp(pattern.data());
    }
    ~HookRunnerTest() override {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    // A shell script `name` holding `body`, mode `mode`.
    std::string script(const std::string& name, const std::string& body, mode_t mode = 0755) {
        const fs::path path = folder_ / name;
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        ::chmod(path.c_str(), mode);
        return path.string();
    }

    // The problems a runner reported, in order.
    HookRunner::ProblemReport collect() {
        return [this](const std::string& problem) {
            std::lock_guard lock(mutex_);
            problems_.push_back(problem);
        };
    }

    static std::map<std::string, std::string> readEnvironment(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::map<std::string, std::string> found;
        // env -0: NAME=VALUE entries ended by NUL, so that a value may hold line breaks.
        for (std::string entry; std::getline(in, entry, '\0');) {
            const auto equals = entry.find('=');
            found[entry.substr(0, equals)] = entry.substr(equals + 1);
        }
        return found;
    }

    fs::path folder_;
    std::mutex mutex_;
    std::vector<std::string> problems_;
};

// No child of this test is left, not even a zombie.
bool noChildLeft() {
    return ::waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD;
}

// Whether process `pid` stops running (gone, or a zombie awaiting its parent) within 10 s.
bool endsSoon(pid_t pid) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        if (!std::getline(stat, line)) {
            return true;
        }
        const auto close = line.rfind(')');
        if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z') {
            return true;
        }
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

TEST_F(HookRunnerTest, TheProgramSeesTheCodeAndNothingSecret) {
    const fs::path out = folder_ / "env.txt";
    const std::string program = script("hook", "exec /usr/bin/env -0 > " + out.string());
    ASSERT_EQ(hookProgramProblem(program), "");
    // What the runner's own process holds must not reach the program.
    ::setenv("VORPA_PASSWORD", "secret-password", 1);
    ::setenv("VORPA_TOKEN_LEAK", "tok456", 1);
    {
        HookRunner runner(program, collect());
        runner.run(codeHookVariables("13800000001", "482913",
                                     "【示例】验证码 482913\n第二行 $(x) `y`", "1001", "小明"));
        runner.waitAll();
    }
    ::unsetenv("VORPA_PASSWORD");
    ::unsetenv("VORPA_TOKEN_LEAK");

    const auto found = readEnvironment(out);
    const std::map<std::string, std::string> expected = {
        {"VORPA_NUMBER", "13800000001"},
        {"VORPA_CODE", "482913"},
        {"VORPA_SMS", "【示例】验证码 482913\n第二行 $(x) `y`"},
        {"VORPA_PROJECT_ID", "1001"},
        {"VORPA_ACCOUNT", "小明"},
        {"PATH", "/usr/local/bin:/usr/bin:/bin"},
        {"LANG", "C.UTF-8"},
        {"HOME", std::getenv("HOME") != nullptr ? std::getenv("HOME") : ""},
    };
    auto withoutHome = found;
    auto expectedWithoutHome = expected;
    if (std::getenv("HOME") == nullptr) {
        expectedWithoutHome.erase("HOME");
    }
    // The shell may add PWD when it runs env; nothing else is there.
    withoutHome.erase("PWD");
    EXPECT_EQ(withoutHome, expectedWithoutHome);
    for (const auto& [name, value] : found) {
        EXPECT_EQ(value.find("secret-password"), std::string::npos) << name;
        EXPECT_EQ(value.find("tok456"), std::string::npos) << name;
    }
    EXPECT_TRUE(problems_.empty());
    EXPECT_TRUE(noChildLeft());
}

TEST_F(HookRunnerTest, ANonZeroExitIsToldOnce) {
    const std::string program = script("fails", "exit 3");
    HookRunner runner(program, collect());
    runner.run(codeHookVariables("1", "2", "3", "4", "5"));
    runner.waitAll();
    ASSERT_EQ(problems_.size(), 1u);
    EXPECT_EQ(problems_[0], program + " ended with status 3");
    EXPECT_TRUE(noChildLeft());
}

TEST_F(HookRunnerTest, AProgramThatOverrunsIsKilledWithWhatItStartedAndReaped) {
    const fs::path started = folder_ / "started";
    // A child of the script's own keeps running too unless the whole group is ended.
    const std::string program =
        script("slow", "/bin/sleep 60 &\necho $! > " + started.string() + "\nwait");
    const auto before = std::chrono::steady_clock::now();
    {
        HookRunner runner(program, collect(), 300ms);
        runner.run(codeHookVariables("1", "2", "3", "4", "5"));
        runner.waitAll();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - before, 20s);
    ASSERT_EQ(problems_.size(), 1u);
    EXPECT_EQ(problems_[0], program + " was ended after 300 ms");
    EXPECT_TRUE(noChildLeft());
    std::ifstream in(started);
    pid_t sleeper = 0;
    ASSERT_TRUE(in >> sleeper);
    // The grandchild was killed with the group: it ends at once (init reaps it).
    EXPECT_TRUE(endsSoon(sleeper));
}

TEST_F(HookRunnerTest, GoingAwayEndsWhatStillRuns) {
    const std::string program = script("forever", "exec /bin/sleep 60");
    const auto before = std::chrono::steady_clock::now();
    {
        HookRunner runner(program, collect());
        runner.run(codeHookVariables("1", "2", "3", "4", "5"));
    }
    EXPECT_LT(std::chrono::steady_clock::now() - before, 20s);
    EXPECT_TRUE(problems_.empty());  // the program's own end is no failure to tell
    EXPECT_TRUE(noChildLeft());
}

TEST_F(HookRunnerTest, UntrustedProgramsAreRefused) {
    const std::string fine = script("fine", "exit 0");
    const std::string open = script("open", "exit 0", 0777);
    const std::string groupWritable = script("group", "exit 0", 0775);
    const std::string notExecutable = script("plain", "exit 0", 0644);
    const struct {
        std::string program;
        std::string problem;
    } cases[] = {
        {"hook.sh", "the program hook.sh is not an absolute path"},
        {"", "the program  is not an absolute path"},
        {open, "the program " + open + " can be written by other users (mode 0777)"},
        {groupWritable,
         "the program " + groupWritable + " can be written by other users (mode 0775)"},
        {folder_.string(), "the program " + folder_.string() + " is a folder, not a regular file"},
        {notExecutable, "the program " + notExecutable + " is not executable"},
        {(folder_ / "missing").string(), "the program " + (folder_ / "missing").string() +
                                             " cannot be found (No such file or directory)"},
    };
    EXPECT_EQ(hookProgramProblem(fine), "");
    for (const auto& c : cases) {
        EXPECT_EQ(hookProgramProblem(c.program), c.problem);
    }
    // A program changed after it was accepted is refused at its run, and not run.
    const fs::path ran = folder_ / "ran";
    const std::string changed = script("changed", "touch " + ran.string());
    HookRunner runner(changed, collect());
    ::chmod(changed.c_str(), 0777);
    runner.run(codeHookVariables("1", "2", "3", "4", "5"));
    runner.waitAll();
    ASSERT_EQ(problems_.size(), 1u);
    EXPECT_EQ(problems_[0],
              "the program " + changed + " can be written by other users (mode 0777)");
    EXPECT_FALSE(fs::exists(ran));
}

// What runs is the file that was checked: one put in its path's place afterwards (renamed over
// it, or a link switched to it) never runs, whatever it is.
TEST_F(HookRunnerTest, TheFileCheckedIsTheFileThatRuns) {
    const fs::path ran = folder_ / "ran";
    for (const bool throughLink : {false, true}) {
        SCOPED_TRACE(throughLink ? "a link switched" : "a file renamed over it");
        fs::remove(ran);
        const std::string checked = script("checked", "echo checked > " + ran.string());
        const std::string other = script("other", "echo other > " + ran.string(), 0777);
        const fs::path link = folder_ / "link";
        if (throughLink) {
            fs::remove(link);
            fs::create_symlink(checked, link);
        }
        const std::string path = throughLink ? link.string() : checked;
        const CheckedHookProgram program = checkHookProgram(path);
        ASSERT_EQ(program.problem, "");

        if (throughLink) {
            const fs::path switched = folder_ / "switched";
            fs::create_symlink(other, switched);
            fs::rename(switched, link);
        } else {
            fs::rename(other, checked);
        }
        const StartedHook started =
            startHookProgram(program, codeHookVariables("1", "2", "3", "4", "5"));
        ASSERT_GT(started.pid, 0) << started.problem;
        int status = 0;
        ASSERT_EQ(::waitpid(started.pid, &status, 0), started.pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        std::ifstream in(ran);
        std::string line;
        EXPECT_TRUE(std::getline(in, line));
        EXPECT_EQ(line, "checked");
    }
}

// A compiled program runs as well as a script; /bin/false says so by its status.
TEST_F(HookRunnerTest, ACompiledProgramRuns) {
    for (const auto& [program, problem] : std::map<std::string, std::string>{
             {"/bin/true", ""}, {"/bin/false", "/bin/false ended with status 1"}}) {
        problems_.clear();
        HookRunner runner(program, collect());
        runner.run(codeHookVariables("1", "2", "3", "4", "5"));
        runner.waitAll();
        EXPECT_EQ(problems_, (problem.empty() ? std::vector<std::string>{}
                                              : std::vector<std::string>{problem}));
    }
    EXPECT_TRUE(noChildLeft());
}

TEST_F(HookRunnerTest, AProgramOfAnotherUserIsRefused) {
    if (!canMakeFilesOfAnotherUser()) {
        GTEST_SKIP() << "needs root to give a file to another user";
    }
    const std::string program = script("theirs", "exit 0");
    ASSERT_TRUE(giveToOtherUser(program));
    EXPECT_EQ(hookProgramProblem(program),
              "the program " + program + " belongs to another user (uid 65534)");
}

}  // namespace
}  // namespace vorpa::testing
