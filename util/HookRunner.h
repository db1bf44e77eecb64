#pragma once

// Runs the user's program for each code that arrives ([提醒] 命令, `vorpa-cli --exec`), started
// as util/HookProgram.h starts it, so that a command's own output stays what it prints. A run
// never blocks the caller: a thread per run waits for the child on a pidfd and kills its
// process group when it overruns its time, then reaps it, so that no zombie stays and no
// SIGCHLD handler is needed.

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "util/HookProgram.h"

namespace vorpa {

// How long a run may take before it is killed.
inline constexpr std::chrono::milliseconds kHookTimeout{30'000};

// What a run learns of a code (UTF-8): VORPA_NUMBER, VORPA_CODE, VORPA_SMS, VORPA_PROJECT_ID
// and VORPA_ACCOUNT, never a password or a token.
HookEnvironment codeHookVariables(std::string number, std::string code, std::string sms,
                                  std::string projectId, std::string account);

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
