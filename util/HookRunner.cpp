#include "util/HookRunner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "util/FileDescriptor.h"
#include "util/PrivateFile.h"

namespace vorpa {
namespace {

// The search path of the clean environment: the system's programs, none of the user's.
constexpr const char* kCleanPath = "PATH=/usr/local/bin:/usr/bin:/bin";
// Texts handed over (the SMS) are UTF-8.
constexpr const char* kCleanLang = "LANG=C.UTF-8";

// How often a run is looked at when the kernel has no pidfd (before Linux 5.3).
constexpr int kFallbackLookMs = 20;

std::vector<std::string> cleanEnvironment(const HookEnvironment& variables) {
    std::vector<std::string> entries{kCleanPath, kCleanLang};
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        entries.push_back(std::string("HOME=") + home);
    }
    for (const auto& [name, value] : variables) {
        entries.push_back(name + "=" + value);
    }
    return entries;
}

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

std::string hookProgramProblem(const std::string& program) {
    if (program.empty() || program.front() != '/') {
        return "the program " + program + " is not an absolute path";
    }
    struct stat info {};
    // What runs is the file a link leads to: that file must keep the rule.
    if (::stat(program.c_str(), &info) != 0) {
        return "the program " + program + " cannot be found (" + std::strerror(errno) + ")";
    }
    if (!S_ISREG(info.st_mode)) {
        return "the program " + program + " is " + fileKindName(info.st_mode) +
               ", not a regular file";
    }
    if (std::string why = ruleProblem(info, kNotWritableByOthers); !why.empty()) {
        return "the program " + program + " " + why;
    }
    if (::access(program.c_str(), X_OK) != 0) {
        return "the program " + program + " is not executable";
    }
    return {};
}

struct HookRunner::Watch {
    std::thread thread;
    std::atomic<bool> ended{false};
    FileDescriptor stop;
};

HookRunner::HookRunner(std::string program, ProblemReport report, std::chrono::milliseconds timeout)
    : program_(std::move(program)), report_(std::move(report)), timeout_(timeout) {}

HookRunner::~HookRunner() {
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
    for (const auto& watch : watches_) {
        watch->thread.join();
    }
    watches_.clear();
}

void HookRunner::run(const HookEnvironment& variables) {
    collectEnded();
    // The file may have changed since it was accepted.
    if (std::string problem = hookProgramProblem(program_); !problem.empty()) {
        report(problem);
        return;
    }
    auto watch = std::make_unique<Watch>();
    watch->stop = FileDescriptor(::eventfd(0, EFD_CLOEXEC));
    if (!watch->stop.valid()) {
        report("cannot run " + program_ + ": " + std::strerror(errno));
        return;
    }

    std::vector<std::string> entries = cleanEnvironment(variables);
    std::vector<char*> environment;
    for (std::string& entry : entries) {
        environment.push_back(entry.data());
    }
    environment.push_back(nullptr);
    std::string argv0 = program_;
    char* argv[] = {argv0.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
    // Nothing of this program's (connections, the history file) is handed on.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD}) {
        sigaddset(&defaults, signal);
    }
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // A group of its own: the timeout ends what it started too, and Ctrl+C on the terminal
    // reaches only this program, which then ends the run itself.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(
        &attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    pid_t pid = 0;
    const int error =
        ::posix_spawn(&pid, program_.c_str(), &actions, &attributes, argv, environment.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        report("cannot run " + program_ + ": " + std::strerror(error));
        return;
    }

    Watch* watching = watch.get();
    watch->thread = std::thread([this, watching, pid] {
        FileDescriptor child(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
        const auto deadline = std::chrono::steady_clock::now() + timeout_;
        bool overran = false;
        bool stopped = false;
        while (true) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                overran = true;
                break;
            }
            pollfd looks[2] = {{watching->stop.get(), POLLIN, 0}, {child.get(), POLLIN, 0}};
            const int wait = child.valid() ? static_cast<int>(left.count())
                                           : std::min<int>(kFallbackLookMs, left.count());
            const int ready = ::poll(looks, child.valid() ? 2 : 1, wait);
            if (ready < 0 && errno != EINTR) {
                stopped = true;  // cannot watch it: end it rather than leave it unreaped
                break;
            }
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
                if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) ==
                        0 &&
                    info.si_pid == pid) {
                    break;
                }
            }
        }
        if (overran || stopped) {
            killRun(pid);
        }
        int status = 0;
        const bool reaped = reap(pid, status) == pid;
        if (overran) {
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
