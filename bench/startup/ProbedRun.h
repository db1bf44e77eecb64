#pragma once

// Runs a Qt program with the first-paint probe preloaded (FirstPaintProbe.cpp) and measures it
// from the outside: the time from starting it to its first painted frame, and its memory once
// it has sat idle for a while after that.

#include <sys/types.h>

#include <string>
#include <vector>

namespace vorpa::bench {

// Resident and proportional set size of a process, in KiB; -1 when unreadable.
struct ProcessMemory {
    long rssKiB = -1;
    long pssKiB = -1;
};

ProcessMemory processMemory(pid_t pid);

struct ProbedRun {
    bool painted = false;
    double startupMs = 0;  // from the fork to the first frame handed to the screen
    double cpuMs = 0;      // CPU time of all its threads by then (read just after)
    ProcessMemory idle;    // `settleMs` after the first frame
};

// Starts `program` with `arguments`, waits at most 30 s for its first frame, lets it idle for
// `settleMs`, reads its memory and kills it.
ProbedRun runProbed(const std::string& program, const std::vector<std::string>& arguments,
                    const std::string& probe, int settleMs);

double median(std::vector<double> values);

}  // namespace vorpa::bench
