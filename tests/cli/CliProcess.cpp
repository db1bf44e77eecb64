/*
 * Runs a program, vorpa-cli unless another path is given, as a child process and collects what it
 * prints. The constructor connects the standard streams, spawns the child and writes the input
 * before it returns. finish() then reads both output streams until they close or the time limit
 * passes, and reaps the child. The two share pid_, outFd_ and errFd_, where -1 marks a stream that
 * is closed. The destructor calls finish() if that has not happened yet.
 */
#include "tests/cli/CliProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace vorpa::testing {
namespace {

// Setting the descriptor to -1 makes a second call do nothing, and tells the loop in finish() that
// this stream has ended.
void closeFd(int& fd) {
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
}

}  // namespace

CliProcess::CliProcess(const std::vector<std::string>& arguments,
                       const std::map<std::string, std::string>& environment,
                       const std::string& input, bool terminalError, const std::string& program) {
    int in[2];
    int out[2];
    int err[2];
    // Close-on-exec keeps the pipe ends themselves out of the child; only the copies made by dup2
    // survive there. Otherwise the child would hold the write end of its own input and never see
    // it end.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe");
    }
    if (terminalError) {
        // The master end is read like a pipe; the child writes to the slave end.
        err[0] = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (err[0] < 0 || grantpt(err[0]) != 0 || unlockpt(err[0]) != 0) {
            throw std::runtime_error("pseudo-terminal");
        }
        err[1] = open(ptsname(err[0]), O_RDWR | O_NOCTTY | O_CLOEXEC);
    } else if (pipe2(err, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe");
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    // A new session: no controlling terminal, so the password can never be asked for on the
    // terminal of whoever runs the tests.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t defaults;
    // Ignored signals stay ignored across exec, and this process ignores SIGPIPE once a first
    // child was started, so the defaults are restored for the child.
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);

    const std::string path = program.empty() ? std::string(VORPA_CLI_PATH) : program;
    std::vector<std::string> argvText{path};
    argvText.insert(argvText.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // argvText must be complete by now: the pointers lead into its strings, and a later insertion
    // could move them.
    for (std::string& a : argvText) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> envText;
    for (const auto& [name, value] : environment) {
        envText.push_back(name + "=" + value);
    }
    // A sanitizer build's settings (its leak suppressions) reach the child too.
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
        if (const char* value = std::getenv(name);
            value != nullptr && !environment.contains(name)) {
            envText.push_back(std::string(name) + "=" + value);
        }
    }
    std::vector<char*> envp;
    for (std::string& e : envText) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);

    const int spawned =
        posix_spawn(&pid_, path.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // With the child's ends still open here, the output pipes would never report their end.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    if (spawned != 0) {
        close(in[1]);
        close(out[0]);
        close(err[0]);
        throw std::runtime_error("posix_spawn");
    }
    // Small inputs fit the pipe; the child reads them whenever it wants.
    // A child that ends without reading must not take the test with it.
    ::signal(SIGPIPE, SIG_IGN);
    std::string_view rest = input;
    while (!rest.empty()) {
        const ssize_t n = write(in[1], rest.data(), rest.size());
        // The child may have closed its input already; the rest is then dropped, which is no
        // error.
        if (n <= 0) {
            break;
        }
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
    close(in[1]);
    outFd_ = out[0];
    errFd_ = err[0];
}

CliProcess::~CliProcess() {
    if (!finished_) {
        // A limit of zero has passed at once, so a child that is still running is killed and
        // reaped.
        finish(std::chrono::milliseconds(0));
    }
}

void CliProcess::signal(int number) const {
    if (pid_ > 0) {
        kill(pid_, number);
    }
}

// Both streams are watched together, because a child blocked on one full pipe would never finish
// the other. The exit status is set only if the child exits by itself in time.
CliResult CliProcess::finish(std::chrono::milliseconds limit) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + limit;
    CliResult result;
    bool timedOut = false;
    while (outFd_ >= 0 || errFd_ >= 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        // poll() skips a descriptor of -1 and leaves its revents at 0, so one closed stream does
        // not disturb the other.
        pollfd watch[2] = {{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}};
        if (poll(watch, 2, static_cast<int>(left.count())) < 0 && errno != EINTR) {
            break;
        }
        for (int i = 0; i < 2; ++i) {
            int& fd = i == 0 ? outFd_ : errFd_;
            if (fd < 0 || (watch[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
                continue;
            }
            char buffer[4096];
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n > 0) {
                (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                // A pseudo-terminal master reports EIO once the child has closed the slave.
                closeFd(fd);
            }
        }
    }
    if (timedOut) {
        kill(pid_, SIGKILL);
    }
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    closeFd(outFd_);
    closeFd(errFd_);
    finished_ = true;
    // After a timeout or a death by signal, exitStatus keeps the default value of CliResult.
    if (!timedOut && WIFEXITED(status)) {
        result.exitStatus = WEXITSTATUS(status);
    }
    return result;
}

CliResult runCli(const std::vector<std::string>& arguments,
                 const std::map<std::string, std::string>& environment, const std::string& input) {
    CliProcess process(arguments, environment, input);
    return process.finish();
}

}  // namespace vorpa::testing
