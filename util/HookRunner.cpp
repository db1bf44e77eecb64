/*
 * Starts a checked program as a child process and gives it a watcher thread that waits for its
 * end, its deadline or a stop request, then reaps it. The caller's thread checks and starts the
 * program in run(); the thread shares a heap-held Watch with the runner, through which the
 * destructor asks it to stop and it says that it is done. Both sides pass failures through
 * report(), whose mutex lets one callback run at a time. The threads use the runner's own fields,
 * so they are joined before it goes away.
 */
#include "util/HookRunner.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

#include "util/FileDescriptor.h"

namespace vorpa {
namespace {

// How often a run is looked at when the kernel has no pidfd (before Linux 5.3).
constexpr int kFallbackLookMs = 20;

// Takes the raw status from waitpid. An empty result means nothing to report: exit status 0 gives
// it, while exit status 3 gives "<program> ended with status 3".
std::string exitProblem(const std::string& program, int status) {
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status) == 0
                   ? std::string()
                   : program + " ended with status " + std::to_string(WEXITSTATUS(status));
    }
    if (WIFSIGNALED(status)) {
        return program + " was ended by signal " + std::to_string(WTERMSIG(status));
    }
    return {};
}

// Ends the run's whole process group (a script's own children too), then the child itself in
// case it left the group. The child is not reaped yet, so its ID still names it.
void killRun(pid_t pid) {
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
}

// Retries when a signal interrupts the wait. Any result other than `pid` means that `status` was
// not filled in.
pid_t reap(pid_t pid, int& status) {
    pid_t done = 0;
    do {
        done = ::waitpid(pid, &status, 0);
    } while (done < 0 && errno == EINTR);
    return done;
}

}  // namespace

HookEnvironment codeHookVariables(std::string number, std::string code, std::string sms,
                                  std::string projectId, std::string account) {
    return {{"VORPA_NUMBER", std::move(number)},
            {"VORPA_CODE", std::move(code)},
            {"VORPA_SMS", std::move(sms)},
            {"VORPA_PROJECT_ID", std::move(projectId)},
            {"VORPA_ACCOUNT", std::move(account)}};
}

// `stop` is an eventfd that the destructor writes to; `ended` is set by the thread as its last
// step, so a join after it hardly waits.
struct HookRunner::Watch {
    std::thread thread;
    std::atomic<bool> ended{false};
    FileDescriptor stop;
};

HookRunner::HookRunner(std::string program, ProblemReport report, std::chrono::milliseconds timeout)
    : program_(std::move(program)), report_(std::move(report)), timeout_(timeout) {}

HookRunner::~HookRunner() {
    // All runs are told to stop before the first join, so they end side by side rather than one
    // after another.
    for (const auto& watch : watches_) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(watch->stop.get(), &one, sizeof one);
    }
    for (const auto& watch : watches_) {
        watch->thread.join();
    }
}

void HookRunner::report(const std::string& problem) {
    if (problem.empty() || !report_) {
        return;
    }
    std::lock_guard lock(reportMutex_);
    report_(problem);
}

void HookRunner::collectEnded() {
    std::erase_if(watches_, [](const std::unique_ptr<Watch>& watch) {
        if (!watch->ended.load()) {
            return false;
        }
        watch->thread.join();
        return true;
    });
}

void HookRunner::waitAll() {
    // No stop is sent here: each run ends by itself or at its deadline.
    for (const auto& watch : watches_) {
        watch->thread.join();
    }
    watches_.clear();
}

void HookRunner::run(const HookEnvironment& variables) {
    collectEnded();
    // The file may have changed since it was accepted.
    const CheckedHookProgram program = checkHookProgram(program_);
    if (!program.problem.empty()) {
        report(program.problem);
        return;
    }
    auto watch = std::make_unique<Watch>();
    // Made before the program starts, so that a failure here leaves no child to end and reap.
    watch->stop = FileDescriptor(::eventfd(0, EFD_CLOEXEC));
    if (!watch->stop.valid()) {
        report("cannot run " + program_ + ": " + std::strerror(errno));
        return;
    }

    const StartedHook started = startHookProgram(program, variables);
    if (started.pid < 0) {
        report(started.problem);
        return;
    }
    const pid_t pid = started.pid;

    // The Watch stays at this address when its unique_ptr moves into the vector below.
    Watch* watching = watch.get();
    watch->thread = std::thread([this, watching, pid] {
        FileDescriptor child(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
        const auto deadline = std::chrono::steady_clock::now() + timeout_;
        bool overran = false;
        bool stopped = false;
        while (true) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            // The cast drops fractions, so less than 1 ms left counts as overrun.
            if (left.count() <= 0) {
                overran = true;
                break;
            }
            pollfd looks[2] = {{watching->stop.get(), POLLIN, 0}, {child.get(), POLLIN, 0}};
            // Without a pidfd the wait is cut into short looks: 500 ms left waits 20 ms, 7 ms left
            // waits 7 ms.
            const int wait = child.valid() ? static_cast<int>(left.count())
                                           : std::min<int>(kFallbackLookMs, left.count());
            const int ready = ::poll(looks, child.valid() ? 2 : 1, wait);
            if (ready < 0 && errno != EINTR) {
                stopped = true;  // cannot watch it: end it rather than leave it unreaped
                break;
            }
            // Looked at before the child, so a stop wins when both are ready. After EINTR both
            // revents are still 0 and the loop goes round with a fresh remainder.
            if (looks[0].revents != 0) {
                stopped = true;
                break;
            }
            if (child.valid()) {
                if (looks[1].revents != 0) {
                    break;  // it has ended
                }
            } else {
                siginfo_t info{};
                // WNOWAIT leaves the child unreaped for reap() below. With WNOHANG, success may
                // also mean that nothing has ended; si_pid then stays 0.
                if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) ==
                        0 &&
                    info.si_pid == pid) {
                    break;
                }
            }
        }
        // Must come before reap(), which frees the process ID. A run that ended by itself is not
        // killed, nor is what it left in its group.
        if (overran || stopped) {
            killRun(pid);
        }
        int status = 0;
        const bool reaped = reap(pid, status) == pid;
        if (overran) {
            // 30000 is shown as "30 s", 1500 as "1500 ms".
            const long long ms = timeout_.count();
            report(
                program_ + " was ended after " +
                (ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms"));
        } else if (reaped && !stopped) {
            report(exitProblem(program_, status));
        }
        watching->ended.store(true);
    });
    watches_.push_back(std::move(watch));
}

}  // namespace vorpa
