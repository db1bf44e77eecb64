#pragma once

// Who polls a held number: one running program (a desktop client, a `vorpa-cli wait`), known by
// an instance ID drawn at its start, the host it runs on, its process ID and that process's
// start time (so that a process ID used again by another program is not taken for it).
//
// Whether an owner still runs: on this host, its process (with the same start time) exists; on
// another host (a history in a shared home folder), its heartbeat is at most kOwnerLiveMs old.
// A program heartbeats every kHeartbeatMs while it runs.

#include <cstdint>
#include <string>

namespace vorpa {

inline constexpr std::int64_t kHeartbeatMs = 30'000;
inline constexpr std::int64_t kOwnerLiveMs = 90'000;

struct OwnerIdentity {
    std::string instance;  // 32 hex digits
    std::string host;
    std::int64_t pid = 0;
    std::int64_t started = 0;  // the process's start time, in clock ticks after boot

    // The running process, with a new instance ID.
    static OwnerIdentity ofThisProcess();
};

// What the store keeps of an owner.
struct OwnerRecord {
    std::string host;
    std::int64_t pid = 0;
    std::int64_t started = 0;
    std::int64_t heartbeatMs = 0;
};

// Whether `owner` still runs, judged from this host at `nowMs`.
bool ownerLive(const OwnerRecord& owner, std::int64_t nowMs);

// The start time of process `pid` in clock ticks after boot (/proc/PID/stat); 0 when it does
// not exist (or has ended and waits to be reaped).
std::int64_t processStartTicks(std::int64_t pid);

// This host's name.
std::string thisHostName();

}  // namespace vorpa
