#pragma once

// Runs the user's program for each code that arrives ([提醒] 命令, `vorpa-cli --exec`): without a
// shell (an explicit argv of the program alone), with a clean environment (PATH, HOME and LANG,
// then the variables given, never inherited), its standard input empty and its standard output
// on the runner's standard error, so that a command's own output stays what it prints. A run
// never blocks the caller: a thread per run waits for the child on a pidfd and kills its
// process group when it overruns its time, then reaps it, so that no zombie stays and no
// SIGCHLD handler is needed.
//
// Only a program the user can trust is run, by the rule the settings file keeps: an absolute
// path to a regular file, owned by the user or root, that nobody else may write.

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace vorpa {

// The variables a run adds to its clean environment, NAME and value.
using HookEnvironment = std::vector<std::pair<std::string, std::string>>;

// How long a run may take before it is killed.
inline constexpr std::chrono::milliseconds kHookTimeout{30'000};

// What a run learns of a code (UTF-8): VORPA_NUMBER, VORPA_CODE, VORPA_SMS, VORPA_PROJECT_ID
// and VORPA_ACCOUNT, never a password or a token.
HookEnvironment codeHookVariables(std::string number, std::string code, std::string sms,
                                  std::string projectId, std::string account);

// Why `program` may not be run ("... is not an absolute path", "... can be written by other
// users (mode 0777)"); empty when it may.
std::string hookProgramProblem(const std::string& program);

class HookRunner {
  public:
    // Called, on a runner thread and one call at a time, with why a run failed: it could not
    // start, ended with a non-zero status or a signal, or overran its time and was killed.
    using ProblemReport = std::function<void(const std::string& problem)>;

    // `program` must have passed hookProgramProblem (checked again at each run).
    HookRunner(std::string program, ProblemReport report,
               std::chrono::milliseconds timeout = kHookTimeout);
    // Kills the runs still going and reaps them.
    ~HookRunner();
    HookRunner(const HookRunner&) = delete;
    HookRunner& operator=(const HookRunner&) = delete;

    const std::string& program() const { return program_; }

    // Starts the program with `variables` added to its clean environment; returns at once.
    void run(const HookEnvironment& variables);
    // Waits until every run has ended (each within its time).
    void waitAll();

  private:
    struct Watch;
    void report(const std::string& problem);
    // Joins the watcher threads whose runs have ended.
    void collectEnded();

    std::string program_;
    ProblemReport report_;
    std::chrono::milliseconds timeout_;
    std::mutex reportMutex_;
    std::vector<std::unique_ptr<Watch>> watches_;
};

}  // namespace vorpa
