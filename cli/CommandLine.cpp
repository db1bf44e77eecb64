#include "cli/CommandLine.h"

#include <charconv>
#include <string_view>

#include "numbers/CodePolling.h"
#include "util/Utf8Check.h"

namespace vorpa::cli {
namespace {

// Which of a subcommand's own options it takes.
enum OptionBit : unsigned {
    kProject = 1U << 0,
    kHold = 1U << 1,
    kTries = 1U << 2,
    kReleaseOnAbort = 1U << 3,
    kCode = 1U << 4,
    kTo = 1U << 5,
    kAmount = 1U << 6,
};

struct CommandEntry {
    std::string_view name;
    Command command;
    std::size_t minArguments;
    std::size_t maxArguments;
    unsigned options;
    unsigned required;
};

constexpr CommandEntry kCommands[] = {
    {"login", Command::Login, 1, 1, 0, 0},
    {"logout", Command::Logout, 0, 0, 0, 0},
    {"projects", Command::Projects, 0, 0, 0, 0},
    {"rent", Command::Rent, 0, 0, kProject, kProject},
    {"wait", Command::Wait, 0, 0, kHold | kTries | kReleaseOnAbort | kCode, 0},
    {"release", Command::Release, 0, 1, 0, 0},
    {"release-all", Command::ReleaseAll, 0, 0, 0, 0},
    {"blacklist", Command::Blacklist, 0, 1, kProject, kProject},
    {"clear-blacklist", Command::ClearBlacklist, 0, 0, kProject, kProject},
    {"receiving", Command::Receiving, 0, 0, 0, 0},
    {"balance", Command::Balance, 0, 0, 0, 0},
    {"downline", Command::Downline, 1, 1, 0, 0},
    {"transfer", Command::Transfer, 0, 0, kTo | kAmount, kTo | kAmount},
};

struct OptionEntry {
    std::string_view name;
    unsigned bit;  // 0: a global option
    bool takesValue;
};

constexpr OptionEntry kOptions[] = {
    {"help", 0, false},          {"version", 0, false},
    {"json", 0, false},          {"lang", 0, true},
    {"service-url", 0, true},    {"settings", 0, true},
    {"project", kProject, true}, {"hold", kHold, true},
    {"tries", kTries, true},     {"release-on-abort", kReleaseOnAbort, false},
    {"code", kCode, false},      {"to", kTo, true},
    {"amount", kAmount, true},
};

// The greatest --tries: an hour of polling at the desktop's pace.
constexpr int kMaxTries = 720;

const CommandEntry* findCommand(std::string_view name) {
    for (const CommandEntry& entry : kCommands) {
        if (entry.name == name) {
            return &entry;
        }
    }
    return nullptr;
}

const OptionEntry* findOption(std::string_view name) {
    for (const OptionEntry& entry : kOptions) {
        if (entry.name == name) {
            return &entry;
        }
    }
    return nullptr;
}

std::string optionName(unsigned bit) {
    for (const OptionEntry& entry : kOptions) {
        if (entry.bit == bit) {
            return "--" + std::string(entry.name);
        }
    }
    return {};
}

// Applies one option; the empty text, or why it cannot be taken.
std::string apply(Invocation& inv, std::string_view name, const std::string& value) {
    if (name == "help") {
        inv.help = true;
    } else if (name == "version") {
        inv.version = true;
    } else if (name == "json") {
        inv.json = true;
    } else if (name == "lang") {
        if (value == "zh" || value == "zh_CN" || value == "cn") {
            inv.language = Language::Chinese;
        } else if (value == "en") {
            inv.language = Language::English;
        } else {
            return "--lang takes zh or en, not '" + value + "'";
        }
    } else if (name == "service-url") {
        if (value.empty()) {
            return "--service-url needs a URL";
        }
        inv.serviceUrl = value;
    } else if (name == "settings") {
        if (value.empty()) {
            return "--settings needs a file name";
        }
        inv.settingsFile = value;
    } else if (name == "project") {
        inv.project = value;
    } else if (name == "hold") {
        inv.holdProject = value;
    } else if (name == "tries") {
        int tries = 0;
        const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), tries);
        if (value.empty() || ec != std::errc() || end != value.data() + value.size() || tries < 1 ||
            tries > kMaxTries) {
            return "--tries takes a number from 1 to " + std::to_string(kMaxTries) + ", not '" +
                   value + "'";
        }
        inv.tries = tries;
    } else if (name == "release-on-abort") {
        inv.releaseOnAbort = true;
    } else if (name == "code") {
        inv.codeOnly = true;
    } else if (name == "to") {
        inv.to = value;
    } else if (name == "amount") {
        inv.amount = value;
    }
    return {};
}

}  // namespace

ParsedCommandLine parseCommandLine(const std::vector<std::string>& arguments) {
    ParsedCommandLine parsed;
    Invocation& inv = parsed.invocation;
    unsigned given = 0;
    std::vector<std::pair<unsigned, std::string>> commandOptions;
    bool optionsEnded = false;

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Every value goes to the service or the terminal as text: it must be readable.
        if (!isNulFreeUtf8(argument)) {
            parsed.error = "argument " + std::to_string(i + 1) + " is not valid UTF-8 text";
            return parsed;
        }
        const bool isOption = !optionsEnded && argument.size() > 1 && argument[0] == '-';
        if (!isOption) {
            if (!inv.command && inv.commandName.empty()) {
                if (argument == "help") {
                    inv.help = true;
                    continue;
                }
                const CommandEntry* entry = findCommand(argument);
                if (entry == nullptr) {
                    parsed.error = "unknown command '" + argument + "'";
                    return parsed;
                }
                inv.command = entry->command;
                inv.commandName = argument;
            } else {
                inv.arguments.push_back(argument);
            }
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (argument == "-h") {
            inv.help = true;
            continue;
        }
        if (!argument.starts_with("--")) {
            parsed.error = "unknown option '" + argument + "'";
            return parsed;
        }
        const auto eq = argument.find('=');
        const std::string_view name = std::string_view(argument).substr(2, eq - 2);
        const OptionEntry* entry = findOption(name);
        if (entry == nullptr) {
            parsed.error = "unknown option '--" + std::string(name) + "'";
            return parsed;
        }
        std::string value;
        if (entry->takesValue) {
            if (eq != std::string::npos) {
                value = argument.substr(eq + 1);
            } else if (i + 1 < arguments.size()) {
                value = arguments[++i];
                if (!isNulFreeUtf8(value)) {
                    parsed.error = "the value of --" + std::string(name) + " is not valid UTF-8";
                    return parsed;
                }
            } else {
                parsed.error = "--" + std::string(name) + " needs a value";
                return parsed;
            }
        } else if (eq != std::string::npos) {
            parsed.error = "--" + std::string(name) + " takes no value";
            return parsed;
        }
        if (entry->bit != 0) {
            given |= entry->bit;
            commandOptions.emplace_back(entry->bit, "--" + std::string(name));
        }
        if (std::string problem = apply(inv, name, value); !problem.empty()) {
            parsed.error = std::move(problem);
            return parsed;
        }
    }

    if (inv.help || inv.version) {
        return parsed;
    }
    if (!inv.command) {
        parsed.error = "no command given";
        return parsed;
    }
    const CommandEntry& entry = *findCommand(inv.commandName);
    for (const auto& [bit, name] : commandOptions) {
        if ((entry.options & bit) == 0) {
            parsed.error = inv.commandName + " does not take " + name;
            return parsed;
        }
    }
    for (unsigned bit = 1; bit != 0 && bit <= entry.required; bit <<= 1) {
        if ((entry.required & bit) != 0 && (given & bit) == 0) {
            parsed.error = inv.commandName + " needs " + optionName(bit);
            return parsed;
        }
    }
    if (inv.arguments.size() < entry.minArguments) {
        parsed.error = inv.commandName + " needs " +
                       (inv.command == Command::Login ? "the user id" : "the other account");
        return parsed;
    }
    if (inv.arguments.size() > entry.maxArguments) {
        parsed.error = "unexpected argument '" + inv.arguments[entry.maxArguments] + "'";
        return parsed;
    }
    if (inv.tries == 0) {
        inv.tries = kCodePollMaxRequests;
    }
    return parsed;
}

std::string helpText(const std::string& builtInServiceUrl, const std::string& sessionPath,
                     const std::string& settingsPath) {
    std::string text = R"(Usage: vorpa-cli [OPTIONS] COMMAND [ARGUMENTS]
Rent mobile numbers and receive their SMS verification codes from a shell, with the
same requests and reply rules as the desktop client vorpa-sms.

Commands:
  login USER           log in; the password comes from VORPA_PASSWORD, else one line
                       of standard input, else a prompt on the terminal without echo
  logout               forget the login (removes the session file)
  projects             list the projects, one per line: ID, a tab, the title
  rent --project ID    rent a number for project ID; prints the number
  wait [--hold NEXT_PID] [--tries N] [--release-on-abort] [--code]
                       fetch the SMS of the number rented last: ask every 5 s while
                       the service answers not_receive, at most N times (default 37);
                       prints the SMS, or with --code only the code found in it.
                       --hold keeps the number for a second SMS of project NEXT_PID;
                       --release-on-abort releases the number when Ctrl+C stops it
  release [NUMBER]     release NUMBER, by default the number rented last
  release-all          release every number you hold
  blacklist [NUMBER] --project ID
                       blacklist NUMBER (default: the number rented last) for ID
  clear-blacklist --project ID
                       clear the blacklist of project ID
  receiving            the service's list of the numbers being received
  balance              print the account balance
  downline ACCOUNT     whether ACCOUNT is your downline: prints yes or no
  transfer --to ACCOUNT --amount AMOUNT
                       transfer AMOUNT of your balance to ACCOUNT

Options:
  --json               one JSON object per command on standard output
  --lang zh|en         language of the status messages (default zh)
  --service-url URL    the service's base URL, http(s)://HOST[:PORT]
  --settings FILE      use FILE instead of pz.ini in its usual place
  -h, --help           show this help and exit
  --version            show the version and exit

Output: values on standard output, one per line; status messages on standard error;
the progress "等待短信 3/37" on standard error only when that is a terminal.

Exit status:
  0    success
  1    the service refused (a result keyword or a refused reply), or the outcome
       could not be saved
  2    usage error: bad arguments, an unusable service address or session file
  3    the service cannot be reached (the reason is on standard error)
  4    wait ended without an SMS after its tries
  130  interrupted by Ctrl+C (SIGINT) or SIGTERM

Service address, the first that is set: --service-url, VORPA_SERVICE_URL,
key 地址 in section [服务] of pz.ini, the built-in default )";
    text += builtInServiceUrl + ".\nSettings file of this run: " + settingsPath + "\n";
    text += "Session file (login, session cookie, last number; mode 0600): ";
    text += sessionPath.empty() ? std::string("none (set HOME or XDG_STATE_HOME)") : sessionPath;
    text += "\n";
    return text;
}

}  // namespace vorpa::cli
