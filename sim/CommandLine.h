#pragma once

// The command line of vorpa-sim.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorpa::sim {

struct CommandLine {
    std::string bindAddress = "127.0.0.1";
    int port = 8080;
    // The SMS delay, or the shortest of a range (--sms-delay 5-20) and the longest.
    std::chrono::milliseconds smsDelay{12000};
    std::chrono::milliseconds smsDelayUpTo{0};
    int maxNumbers = 5;                 // numbers one account may hold at once
    int silentRentals = 0;              // the first rentals that never receive an SMS
    std::optional<std::uint64_t> seed;  // fixes the numbers, codes and delays drawn
    std::string dataFile;               // empty: the built-in demo data
    bool help = false;
};

struct CommandLineResult {
    std::optional<CommandLine> options;
    std::string error;  // why `options` is empty
};

// Reads the arguments after the program name. Options take their value as the next
// argument or after "=": --bind ADDR, --port N, --sms-delay SECONDS[-SECONDS], --max-numbers N,
// --silent-rentals N, --seed N, --data FILE, --help.
CommandLineResult parseCommandLine(const std::vector<std::string>& args);

std::string usageText();

}  // namespace vorpa::sim
