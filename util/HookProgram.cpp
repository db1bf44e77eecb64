#include "util/HookProgram.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "util/PrivateFile.h"

namespace vorpa {
namespace {

// The search path of the clean environment: the system's programs, none of the user's.
constexpr const char* kCleanPath = "PATH=/usr/local/bin:/usr/bin:/bin";
// Texts handed over (the SMS) are UTF-8.
constexpr const char* kCleanLang = "LANG=C.UTF-8";
// Where the run holds the file that was checked. It stays open (without close-on-exec) in the
// run: the kernel starts the program through it, and a script's interpreter reads the script
// from it (the script's $0 is /proc/self/fd/3).
constexpr int kProgramFd = STDERR_FILENO + 1;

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

// The file open as `fd`, by a name that reaches it whatever its path now leads to.
std::string openedPath(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

}  // namespace

CheckedHookProgram checkHookProgram(const std::string& program) {
    CheckedHookProgram checked{program, {}, {}};
    if (program.empty() || program.front() != '/') {
        checked.problem = "the program " + program + " is not an absolute path";
        return checked;
    }
    // Opened once, and everything after is asked of what was opened: a file put in the path's
    // place after this (a rename over it, a link switched) is neither checked nor run. O_PATH
    // reads nothing: no pipe is waited on and a program that may be run but not read is fine.
    // A link is followed; the file it leads to must keep the rule.
    FileDescriptor file(::open(program.c_str(), O_PATH | O_CLOEXEC));
    struct stat info {};
    if (!file.valid() || ::fstat(file.get(), &info) != 0) {
        checked.problem =
            "the program " + program + " cannot be found (" + std::strerror(errno) + ")";
        return checked;
    }
    if (!S_ISREG(info.st_mode)) {
        checked.problem =
            "the program " + program + " is " + fileKindName(info.st_mode) + ", not a regular file";
        return checked;
    }
    if (std::string why = ruleProblem(info, kNotWritableByOthers); !why.empty()) {
        checked.problem = "the program " + program + " " + why;
        return checked;
    }
    if (::access(openedPath(file.get()).c_str(), X_OK) != 0) {
        checked.problem = "the program " + program + " is not executable";
        return checked;
    }
    checked.file = std::move(file);
    return checked;
}

std::string hookProgramProblem(const std::string& program) {
    return checkHookProgram(program).problem;
}

StartedHook startHookProgram(const CheckedHookProgram& program, const HookEnvironment& variables) {
    std::vector<std::string> entries = cleanEnvironment(variables);
    std::vector<char*> environment;
    for (std::string& entry : entries) {
        environment.push_back(entry.data());
    }
    environment.push_back(nullptr);
    std::string argv0 = program.path;
    char* argv[] = {argv0.data(), nullptr};

    if (!program.file.valid()) {
        return {-1, "cannot run " + program.path + ": it was not checked"};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // First, before the standard streams below could take its number. Onto itself (already
    // at kProgramFd) it only loses close-on-exec.
    posix_spawn_file_actions_adddup2(&actions, program.file.get(), kProgramFd);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
    // Nothing else of this program's (connections, the history file) is handed on.
    posix_spawn_file_actions_addclosefrom_np(&actions, kProgramFd + 1);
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
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(
        &attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    StartedHook started;
    // The checked file, not whatever its path leads to now.
    const std::string start = openedPath(kProgramFd);
    const int error =
        ::posix_spawn(&started.pid, start.c_str(), &actions, &attributes, argv, environment.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        started.pid = -1;
        started.problem = "cannot run " + program.path + ": " + std::strerror(error);
    }
    return started;
}

}  // namespace vorpa
