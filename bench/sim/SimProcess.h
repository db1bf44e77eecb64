#pragma once

// A vorpa-sim program run as a child process on a free loopback port, so that its memory can
// be read apart from the load program's.

#include <sys/types.h>
#include <functional>
#include <string>
#include <vector>

namespace vorpa::bench {

class SimProcess {
  public:
    // Starts `program --port N --sms-delay 1` and `arguments` on a free port N and waits (at
    // most 10 s) until it accepts connections.
    explicit SimProcess(const std::string& program, const std::vector<std::string>& arguments = {});
    // Forks and runs `serve(port)` in the child instead, for a floor server to compare with.
    explicit SimProcess(const std::function<void(int port)>& serve);
    ~SimProcess();  // SIGTERM, then waits
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    bool running() const { return port_ > 0; }
    int port() const { return port_; }

    // From /proc/PID/status, in KiB: the resident size now and its peak.
    long residentKiB() const;
    long peakResidentKiB() const;
    // Starts a new peak from the present resident size.
    void resetPeak() const;

  private:
    void awaitAccepting(int port);
    long statusField(const std::string& name) const;

    pid_t pid_ = -1;
    int port_ = 0;
};

}  // namespace vorpa::bench
