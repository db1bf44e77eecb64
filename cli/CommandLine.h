#pragma once

// The command line of vorpa-cli: global options, one subcommand, its arguments and options.

#include <optional>
#include <string>
#include <vector>

#include "cli/Messages.h"

namespace vorpa::cli {

// Exit statuses a script can branch on; --help and the man page list them.
inline constexpr int kExitOk = 0;
inline constexpr int kExitRefused = 1;        // the service refused, or the outcome was not kept
inline constexpr int kExitUsage = 2;          // bad command line, address or session file
inline constexpr int kExitUnreachable = 3;    // no answer from the service
inline constexpr int kExitNoSms = 4;          // wait: every try answered "not_receive";
                                              // codes: a cap or a refusal came first
inline constexpr int kExitInterrupted = 130;  // Ctrl+C (SIGINT) or SIGTERM, as shells count it

enum class Command {
    Login,
    Logout,
    Projects,
    Rent,
    Wait,
    Release,
    ReleaseAll,
    Blacklist,
    ClearBlacklist,
    Receiving,
    Balance,
    Downline,
    Transfer,
    History,
    Active,
    Codes,
    Stats,
};

struct Invocation {
    bool help = false;
    bool version = false;
    std::optional<Command> command;
    std::string commandName;

    // Global options.
    bool json = false;
    Language language = Language::Chinese;
    std::optional<std::string> serviceUrl;
    std::optional<std::string> settingsFile;
    bool noHistory = false;  // record nothing in the history

    // The subcommand's arguments and options, as typed (UTF-8).
    std::vector<std::string> arguments;
    std::optional<std::string> project;
    std::optional<std::string> holdProject;
    std::optional<std::string> to;
    std::optional<std::string> amount;
    int tries = 0;  // 0: the desktop's count
    bool releaseOnAbort = false;
    bool codeOnly = false;
    std::optional<int> count;  // rent --count: how many numbers at once
    bool all = false;          // wait --all: every number of the session
    bool resume = false;       // wait --all --resume: the held numbers no running program owns
    bool allMine = false;      // release --all-mine
    // login --remember: the password into the keyring; logout --forget-password: out of it.
    bool remember = false;
    bool forgetPassword = false;
    // codes: the caps and what becomes of a number without an SMS.
    std::optional<int> maxRentals;
    std::optional<std::string> maxSpend;
    bool blacklistFailed = false;
    // wait, wait --all, codes: the program run for each code (an absolute path).
    std::optional<std::string> exec;
    // history: its filters and output.
    std::optional<std::string> number;
    std::optional<std::string> since;
    std::optional<std::string> until;
    long long limit = 0;  // 0: every row
    bool csv = false;
    bool forget = false;
    bool yes = false;
    // stats: the account whose rentals count (history's --project, --since, --until, --csv too).
    std::optional<std::string> account;
};

struct ParsedCommandLine {
    Invocation invocation;
    std::string error;  // not empty: a usage error, and why
};

// `arguments` are those after the program name.
ParsedCommandLine parseCommandLine(const std::vector<std::string>& arguments);

// The --help text; names the session file, the settings file and the history file this run
// would use.
std::string helpText(const std::string& builtInServiceUrl, const std::string& sessionPath,
                     const std::string& settingsPath, const std::string& historyPath = {});

}  // namespace vorpa::cli
