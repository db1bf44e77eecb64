// Start-up of the client to its first painted frame, next to the same window shown by a
// program without the service code and to a minimal one-window Qt program, with the memory each
// holds once idle. The minimal program also runs as one label of Latin and one of Chinese text,
// to show what drawing any text, and Chinese text, adds to that floor. The three run in turn, round
// after round, so that a load on the machine falls on all of them alike; medians and their ratios
// are printed. Asserts nothing.
//
//   startup_bench [--rounds N] [--settle-ms MS] [--client PATH]
//
// --client measures another build of the client in its place (an older one, say).
// Runs on the display the environment names, else on Qt's offscreen platform.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/startup/ProbedRun.h"

namespace {

using vorpa::bench::median;

struct Program {
    const char* name;
    std::string path;
    std::vector<std::string> arguments;
    std::vector<double> startupMs;
    std::vector<double> cpuMs;
    std::vector<double> rssMiB;
    std::vector<double> pssMiB;
    int failures = 0;
};

double ratio(double a, double b) {
    return b > 0 ? a / b : 0;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 15;
    int settleMs = 500;
    std::string clientPath = VORPA_CLIENT_PROGRAM;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--rounds") == 0) {
            rounds = std::atoi(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--settle-ms") == 0) {
            settleMs = std::atoi(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--client") == 0) {
            clientPath = argv[i + 1];
        }
    }
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr &&
        std::getenv("QT_QPA_PLATFORM") == nullptr) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    const char* platform = std::getenv("QT_QPA_PLATFORM");

    std::vector<Program> programs = {
        {"vorpa-sms", clientPath, {}, {}, {}, {}, {}},
        {"same window, bare", VORPA_BARE_WINDOW_PROGRAM, {}, {}, {}, {}, {}},
        {"minimal window", VORPA_MINIMAL_WINDOW_PROGRAM, {}, {}, {}, {}, {}},
        {"label, Latin text", VORPA_MINIMAL_WINDOW_PROGRAM, {"Login"}, {}, {}, {}, {}},
        {"label, Chinese text", VORPA_MINIMAL_WINDOW_PROGRAM, {"登陆"}, {}, {}, {}, {}},
    };
    // One unmeasured round first: the page cache then holds every library for all of them.
    for (Program& program : programs) {
        vorpa::bench::runProbed(program.path, program.arguments, VORPA_FIRST_PAINT_PROBE, 0);
    }
    for (int round = 0; round < rounds; ++round) {
        for (Program& program : programs) {
            const auto run = vorpa::bench::runProbed(program.path, program.arguments,
                                                     VORPA_FIRST_PAINT_PROBE, settleMs);
            if (!run.painted) {
                ++program.failures;
                continue;
            }
            program.startupMs.push_back(run.startupMs);
            program.cpuMs.push_back(run.cpuMs);
            program.rssMiB.push_back(static_cast<double>(run.idle.rssKiB) / 1024);
            program.pssMiB.push_back(static_cast<double>(run.idle.pssKiB) / 1024);
        }
    }

    std::printf(
        "start-up to the first painted frame; %d interleaved rounds, platform %s,\n"
        "memory %d ms after the first frame (medians)\n\n",
        rounds, platform != nullptr ? platform : "(default)", settleMs);
    std::printf("%-20s %12s %12s %12s %12s %9s\n", "program", "start-up ms", "CPU ms",
                "idle RSS MiB", "idle PSS MiB", "failures");
    for (const Program& p : programs) {
        std::printf("%-20s %12.1f %12.1f %12.1f %12.1f %9d\n", p.name, median(p.startupMs),
                    median(p.cpuMs), median(p.rssMiB), median(p.pssMiB), p.failures);
    }
    const Program& client = programs[0];
    const Program& bare = programs[1];
    const Program& minimal = programs[2];
    const auto printRatio = [](const char* label, const Program& a, const Program& b,
                               const char* goal) {
        std::printf("  %-36s %5.2f by wall time, %5.2f by CPU time%s\n", label,
                    ratio(median(a.startupMs), median(b.startupMs)),
                    ratio(median(a.cpuMs), median(b.cpuMs)), goal);
    };
    std::printf("\nstart-up ratios:\n");
    printRatio("vorpa-sms / same window, bare:", client, bare, "   (goal: at most 1.10)");
    printRatio("vorpa-sms / minimal window:", client, minimal, "");
    printRatio("same window, bare / minimal window:", bare, minimal, "");
    std::printf("idle memory over the minimal window:\n");
    for (std::size_t i : {0, 1, 3, 4}) {
        const Program& p = programs[i];
        std::printf("  %-21s RSS %+6.1f MiB, PSS %+6.1f MiB%s\n",
                    (std::string(p.name) + ":").c_str(), median(p.rssMiB) - median(minimal.rssMiB),
                    median(p.pssMiB) - median(minimal.pssMiB),
                    i == 0 ? "   (goal: PSS at most +4)" : "");
    }
    return 0;
}
