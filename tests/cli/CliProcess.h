#pragma once

// Runs vorpa-cli as a child process, the way a shell script does: its own environment, a
// standard input, and its standard output and error captured apart.

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vorpa::testing {

struct CliResult {
    // The exit status, or nothing when the child did not end by itself in time (it is then
    // killed) or ended by a signal.
    std::optional<int> exitStatus;
    std::string out;
    std::string err;
};

class CliProcess {
  public:
    // Starts vorpa-cli with `arguments` (after the program name) and exactly `environment`.
    // `input` is written to its standard input, which is then closed. With `terminalError`,
    // standard error is a pseudo-terminal instead of a pipe. `program` runs another copy of
    // vorpa-cli instead of the one built.
    CliProcess(const std::vector<std::string>& arguments,
               const std::map<std::string, std::string>& environment, const std::string& input,
               bool terminalError = false, const std::string& program = {});
    ~CliProcess();
    CliProcess(const CliProcess&) = delete;
    CliProcess& operator=(const CliProcess&) = delete;

    pid_t pid() const { return pid_; }
    void signal(int number) const;

    // Reads its output until it ends, at most `limit` (then it is killed and the result has no
    // exit status).
    CliResult finish(std::chrono::milliseconds limit = std::chrono::seconds(60));

  private:
    pid_t pid_ = -1;
    int outFd_ = -1;
    int errFd_ = -1;
    bool finished_ = false;
};

// Starts, feeds and finishes in one call.
CliResult runCli(const std::vector<std::string>& arguments,
                 const std::map<std::string, std::string>& environment,
                 const std::string& input = {});

}  // namespace vorpa::testing
