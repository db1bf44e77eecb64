#include "bench/startup/ProbedRun.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace vorpa::bench {
namespace {

std::int64_t monotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

long fieldKiB(const std::string& line, const char* name) {
    const std::string prefix = std::string(name) + ":";
    return line.rfind(prefix, 0) == 0 ? std::atol(line.c_str() + prefix.size()) : -1;
}

// CPU time spent so far by every thread of the process, from the scheduler's figures.
double cpuMsOf(pid_t pid) {
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code error;
    double ns = 0;
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream schedstat(task.path() / "schedstat");
        double onCpu = 0;
        if (schedstat >> onCpu) {
            ns += onCpu;
        }
    }
    return ns / 1e6;
}

}  // namespace

ProcessMemory processMemory(pid_t pid) {
    ProcessMemory memory;
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string line;
    while (std::getline(rollup, line)) {
        if (const long rss = fieldKiB(line, "Rss"); rss >= 0) {
            memory.rssKiB = rss;
        } else if (const long pss = fieldKiB(line, "Pss"); pss >= 0) {
            memory.pssKiB = pss;
        }
    }
    return memory;
}

ProbedRun runProbed(const std::string& program, const std::vector<std::string>& arguments,
                    const std::string& probe, int settleMs) {
    ProbedRun run;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        return run;
    }
    const std::int64_t start = monotonicNs();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The write end without close-on-exec, for the probe in the new program.
        const int reportFd = ::dup(fds[1]);
        ::setenv("VORPA_FIRST_PAINT_FD", std::to_string(reportFd).c_str(), 1);
        ::setenv("LD_PRELOAD", probe.c_str(), 1);
        const int sink = ::open("/dev/null", O_WRONLY);
        ::dup2(sink, STDOUT_FILENO);
        ::dup2(sink, STDERR_FILENO);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    if (pid > 0) {
        pollfd wait{fds[0], POLLIN, 0};
        std::int64_t paintedAt = 0;
        if (::poll(&wait, 1, 30'000) == 1 &&
            ::read(fds[0], &paintedAt, sizeof paintedAt) == sizeof paintedAt) {
            run.painted = true;
            run.startupMs = static_cast<double>(paintedAt - start) / 1e6;
            run.cpuMs = cpuMsOf(pid);
            std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
            run.idle = processMemory(pid);
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    ::close(fds[0]);
    return run;
}

double median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

}  // namespace vorpa::bench
