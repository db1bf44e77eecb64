#include "cli/CommandLine.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <string_view>

#include "board/BoardRow.h"
#include "cli/PasswordInput.h"
#include "history/HistoryPrice.h"
#include "protocol/CodeReply.h"
#include "util/OptionHelp.h"
#include "util/Utf8Check.h"

namespace vorpa::cli {
namespace {

// Where the descriptions start in --help.
constexpr std::size_t kHelpColumn = 23;

// The greatest --tries: an hour of polling at the desktop's pace.
constexpr int kMaxTries = 720;

// A value the parser read but this program cannot take; the text says why.
class UsageProblem : public CLI::ParseError {
  public:
    explicit UsageProblem(std::string why)
        : CLI::ParseError("UsageProblem", std::move(why), CLI::ExitCodes::ValidationError) {}
};

// An option that keeps its value as typed (the commands convert it for the service).
CLI::Option* textOption(CLI::App& app, const std::string& name, std::optional<std::string>& to,
                        const std::string& valueName, const std::string& description) {
    return app
        .add_option_function<std::string>(
            name, [&to](const std::string& value) { to = value; }, description)
        ->type_name(valueName);
}

// A positional argument: appended to Invocation::arguments in the order typed. Its description
// names it in "login needs the user id".
CLI::Option* argument(CLI::App& app, Invocation& inv, const std::string& name,
                      const std::string& description) {
    return app.add_option_function<std::string>(
        name, [&inv](const std::string& value) { inv.arguments.push_back(value); }, description);
}

void setLanguage(Invocation& inv, const std::string& value) {
    if (value == "zh" || value == "zh_CN" || value == "cn") {
        inv.language = Language::Chinese;
    } else if (value == "en") {
        inv.language = Language::English;
    } else {
        throw UsageProblem("--lang takes zh or en, not '" + value + "'");
    }
}

void setTries(Invocation& inv, const std::string& value) {
    int tries = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), tries);
    if (value.empty() || ec != std::errc() || end != value.data() + value.size() || tries < 1 ||
        tries > kMaxTries) {
        throw UsageProblem("--tries takes a number from 1 to " + std::to_string(kMaxTries) +
                           ", not '" + value + "'");
    }
    inv.tries = tries;
}

void setCount(Invocation& inv, const std::string& value) {
    int count = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), count);
    if (value.empty() || ec != std::errc() || end != value.data() + value.size() || count < 1 ||
        count > kBoardMaxRental) {
        throw UsageProblem("--count takes a number from 1 to " + std::to_string(kBoardMaxRental) +
                           ", not '" + value + "'");
    }
    inv.count = count;
}

// The greatest --max-rentals: far beyond any sensible run, short of an overflow.
constexpr int kMaxRentals = 10'000;

void setMaxRentals(Invocation& inv, const std::string& value) {
    int rentals = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), rentals);
    if (value.empty() || ec != std::errc() || end != value.data() + value.size() || rentals < 1 ||
        rentals > kMaxRentals) {
        throw UsageProblem("--max-rentals takes a number from 1 to " + std::to_string(kMaxRentals) +
                           ", not '" + value + "'");
    }
    inv.maxRentals = rentals;
}

void setMaxSpend(Invocation& inv, const std::string& value) {
    if (!parsePrice(value)) {
        throw UsageProblem("--max-spend takes an amount such as 5 or 2.50, not '" + value + "'");
    }
    inv.maxSpend = value;
}

// Options that do not go together with the command's others.
std::string combinationProblem(const Invocation& inv) {
    if (inv.all && (inv.holdProject || inv.tries != 0 || inv.codeOnly)) {
        return "wait --all takes neither --hold, --tries nor --code";
    }
    if (inv.resume && !inv.all) {
        return "wait --resume goes with --all";
    }
    if (inv.allMine && !inv.arguments.empty()) {
        return "release --all-mine takes no NUMBER";
    }
    return {};
}

// The greatest --limit.
constexpr long long kMaxLimit = 1'000'000'000;

void setLimit(Invocation& inv, const std::string& value) {
    long long limit = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), limit);
    if (value.empty() || ec != std::errc() || end != value.data() + value.size() || limit < 1 ||
        limit > kMaxLimit) {
        throw UsageProblem("--limit takes a number from 1 to " + std::to_string(kMaxLimit) +
                           ", not '" + value + "'");
    }
    inv.limit = limit;
}

void defineGlobalOptions(CLI::App& app, Invocation& inv) {
    app.add_flag("--json", inv.json, "one JSON object per command on standard output");
    app.add_option_function<std::string>(
           "--lang", [&inv](const std::string& value) { setLanguage(inv, value); },
           "language of the status messages (default zh)")
        ->type_name("zh|en");
    app.add_option_function<std::string>(
           "--service-url",
           [&inv](const std::string& value) {
               if (value.empty()) {
                   throw UsageProblem("--service-url needs a URL");
               }
               inv.serviceUrl = value;
           },
           "the service's base URL, http(s)://HOST[:PORT]")
        ->type_name("URL");
    app.add_option_function<std::string>(
           "--settings",
           [&inv](const std::string& value) {
               if (value.empty()) {
                   throw UsageProblem("--settings needs a file name");
               }
               inv.settingsFile = value;
           },
           "use FILE instead of pz.ini in its usual place")
        ->type_name("FILE");
    app.add_flag("--no-history", inv.noHistory,
                 "record nothing in the history (as [历史] 保存=0 in pz.ini)");
    app.set_help_flag("-h,--help", "show this help and exit");
    app.add_flag("--version", inv.version, "show the version and exit");
}

// The commands defined, each with the value that names it.
using CommandTable = std::vector<std::pair<const CLI::App*, Command>>;

// A subcommand, listed in `table`. The description is its --help text (lines after the first
// start under the first).
CLI::App* command(CLI::App& app, CommandTable& table, Command which, const std::string& name,
                  const std::string& description) {
    CLI::App* sub = app.add_subcommand(name, description);
    table.emplace_back(sub, which);
    return sub;
}

// Every command, its arguments and its options, in the order --help lists them. To add one:
// a value in `Command`, a field in `Invocation` for each option, a block here, and its case in
// runCommand (Commands.cpp).
void defineCommands(CLI::App& app, CommandTable& table, Invocation& inv) {
    CLI::App* login =
        command(app, table, Command::Login, "login",
                "log in; the password comes from VORPA_PASSWORD, else one line\n"
                "of standard input, else a prompt on the terminal without echo.\n"
                "It must be 1 to " +
                    std::to_string(kMaxPasswordBytes) +
                    " bytes of UTF-8 without NUL, each character one\n"
                    "that GBK holds (the service reads GBK): else exit 2, nothing sent.\n"
                    "--remember keeps it in the desktop's keyring (Secret Service),\n"
                    "never in a file: a later command whose login has lapsed\n"
                    "(not_login) logs in again from it, once");
    argument(*login, inv, "USER", "the user id")->required();
    login->add_flag("--remember", inv.remember, "keep the password in the desktop's keyring");
    CLI::App* logout = command(app, table, Command::Logout, "logout",
                               "forget the login (removes the session file);\n"
                               "--forget-password also removes the password that\n"
                               "login --remember kept in the keyring");
    logout->add_flag("--forget-password", inv.forgetPassword,
                     "also remove the password login --remember kept in the keyring");
    command(app, table, Command::Projects, "projects",
            "list the projects, one per line: ID, a tab, the title");

    CLI::App* rent = command(app, table, Command::Rent, "rent",
                             "rent a number for project ID; prints the number. --count N\n"
                             "rents up to N (1 to 20) one after another, one per line,\n"
                             "stopping at the first refusal");
    textOption(*rent, "--project", inv.project, "ID", "the project")->required();
    rent->add_option_function<std::string>(
            "--count", [&inv](const std::string& value) { setCount(inv, value); },
            "how many numbers")
        ->type_name("N");

    CLI::App* wait = command(app, table, Command::Wait, "wait",
                             "fetch the SMS of the number rented last: ask every 5 s while\n"
                             "the service answers not_receive, at most N times (default 37);\n"
                             "prints the SMS, or with --code only the code found in it.\n"
                             "--hold keeps the number for a second SMS of project NEXT_PID;\n"
                             "--release-on-abort releases the number when Ctrl+C stops it.\n"
                             "--all asks for every number rented since the login and not\n"
                             "released, each on its own 5-s schedule, one request at a time,\n"
                             "and prints NUMBER, CODE and SMS (tab-separated) as each arrives.\n"
                             "A request without an answer ends the wait (status 3), with or\n"
                             "without --all, and releases nothing");
    textOption(*wait, "--hold", inv.holdProject, "NEXT_PID", "the project of the second SMS");
    wait->add_option_function<std::string>(
            "--tries", [&inv](const std::string& value) { setTries(inv, value); },
            "how many times to ask")
        ->type_name("N");
    wait->add_flag("--release-on-abort", inv.releaseOnAbort,
                   "release the number when Ctrl+C stops the wait");
    wait->add_flag("--code", inv.codeOnly, "print only the code found in the SMS");
    wait->add_flag("--all", inv.all, "every number of the session, until each has its SMS");
    wait->add_flag("--resume", inv.resume,
                   "with --all: instead, take over the held numbers that no running\n"
                   "program polls (see active), with the tries they have left");
    textOption(*wait, "--exec", inv.exec, "PROGRAM", "run PROGRAM for each code (see codes)");

    CLI::App* codes = command(app, table, Command::Codes, "codes",
                              "get N codes for project ID (自动换号): rent N numbers, wait,\n"
                              "and give back each number that gets no SMS (released, or\n"
                              "blacklisted with --blacklist-failed) for another, until N\n"
                              "codes arrived; prints NUMBER, CODE and SMS as wait --all does.\n"
                              "Stops (exit 4) at the rental cap (default 3 x N, pz.ini\n"
                              "[号码面板] 最多取号倍数), the spend cap (pz.ini 金额上限) or a\n"
                              "refused rental; Ctrl+C releases the numbers still waiting.\n"
                              "--exec runs PROGRAM (an absolute path, no shell) for each code\n"
                              "with VORPA_NUMBER, VORPA_CODE, VORPA_SMS, VORPA_PROJECT_ID and\n"
                              "VORPA_ACCOUNT in a clean environment; killed after 30 s");
    textOption(*codes, "--project", inv.project, "ID", "the project")->required();
    codes
        ->add_option_function<std::string>(
            "--count", [&inv](const std::string& value) { setCount(inv, value); }, "how many codes")
        ->type_name("N")
        ->required();
    codes
        ->add_option_function<std::string>(
            "--max-rentals", [&inv](const std::string& value) { setMaxRentals(inv, value); },
            "rent at most M numbers")
        ->type_name("M");
    codes
        ->add_option_function<std::string>(
            "--max-spend", [&inv](const std::string& value) { setMaxSpend(inv, value); },
            "spend at most AMOUNT")
        ->type_name("AMOUNT");
    codes->add_flag("--blacklist-failed", inv.blacklistFailed,
                    "blacklist a number without an SMS instead of releasing it");
    textOption(*codes, "--exec", inv.exec, "PROGRAM", "run PROGRAM for each code");

    CLI::App* release = command(app, table, Command::Release, "release",
                                "release NUMBER, by default the number rented last;\n"
                                "--all-mine releases every number rented since the login,\n"
                                "one by one");
    argument(*release, inv, "NUMBER", "the number");
    release->add_flag("--all-mine", inv.allMine, "every number rented since the login");

    command(app, table, Command::ReleaseAll, "release-all", "release every number you hold");
    command(app, table, Command::Active, "active",
            "the numbers of this login still held as the history knows them\n"
            "(rented, never seen to end): NUMBER, PROJECT, the time rented and\n"
            "the program that polls it (- for none), tab-separated");

    CLI::App* blacklist = command(app, table, Command::Blacklist, "blacklist",
                                  "blacklist NUMBER (default: the number rented last) for ID");
    argument(*blacklist, inv, "NUMBER", "the number");
    textOption(*blacklist, "--project", inv.project, "ID", "the project")->required();

    CLI::App* clear = command(app, table, Command::ClearBlacklist, "clear-blacklist",
                              "clear the blacklist of project ID");
    textOption(*clear, "--project", inv.project, "ID", "the project")->required();

    command(app, table, Command::Receiving, "receiving",
            "the service's list of the numbers being received");
    command(app, table, Command::Balance, "balance", "print the account balance");

    CLI::App* downline = command(app, table, Command::Downline, "downline",
                                 "whether ACCOUNT is your downline: prints yes or no");
    argument(*downline, inv, "ACCOUNT", "the other account")->required();

    CLI::App* transfer = command(app, table, Command::Transfer, "transfer",
                                 "transfer AMOUNT of your balance to ACCOUNT");
    textOption(*transfer, "--to", inv.to, "ACCOUNT", "the receiving account")->required();
    textOption(*transfer, "--amount", inv.amount, "AMOUNT", "the amount")->required();

    CLI::App* history = command(app, table, Command::History, "history",
                                "the rentals, SMS, codes, releases and transfers recorded on this\n"
                                "computer, newest first: one line per row (tab-separated), with\n"
                                "--json one JSON object per row, with --csv CSV (UTF-8, a header\n"
                                "row). DATE is YYYY-MM-DD or YYYY-MM-DD HH:MM[:SS], local time;\n"
                                "--until a day includes that day. --forget deletes every row\n"
                                "(asks on a terminal; --yes does not ask)");
    textOption(*history, "--project", inv.project, "ID", "only this project");
    textOption(*history, "--number", inv.number, "N", "only this number (or its first digits)");
    textOption(*history, "--since", inv.since, "DATE", "only rows from DATE on");
    textOption(*history, "--until", inv.until, "DATE", "only rows before DATE");
    history
        ->add_option_function<std::string>(
            "--limit", [&inv](const std::string& value) { setLimit(inv, value); }, "at most N rows")
        ->type_name("N");
    history->add_flag("--csv", inv.csv, "CSV instead of tab-separated lines");
    history->add_flag("--forget", inv.forget, "delete the whole history");
    history->add_flag("--yes", inv.yes, "with --forget: do not ask");

    CLI::App* stats = command(app, table, Command::Stats, "stats",
                              "per project, from the history on this computer: rentals, numbers\n"
                              "that got their SMS (codes), success rate, median and 90th\n"
                              "percentile time from rental to SMS, spend and cost per code; a\n"
                              "table for the terminal, with --json one JSON object per project,\n"
                              "with --csv CSV. DATE as for history");
    textOption(*stats, "--project", inv.project, "ID", "only this project");
    textOption(*stats, "--account", inv.account, "ACCOUNT", "only rentals of this account");
    textOption(*stats, "--since", inv.since, "DATE", "only rentals from DATE on");
    textOption(*stats, "--until", inv.until, "DATE", "only rentals before DATE");
    stats->add_flag("--csv", inv.csv, "CSV instead of the table");

    // "vorpa-cli help" is --help (see Parser::chosen); not listed.
    CLI::App* help = app.add_subcommand("help", "");
    help->group("");
    help->allow_extras();
}

// The whole command line as vorpa-cli reads it.
struct Parser {
    CLI::App app{"", "vorpa-cli"};
    CommandTable commands;

    explicit Parser(Invocation& inv) {
        // Global options may follow the command; a command's own options follow its name.
        app.fallthrough();
        app.allow_extras();
        app.require_subcommand(0, 1);
        app.set_help_flag();
        defineGlobalOptions(app, inv);
        defineCommands(app, commands, inv);
    }

    // Records the command the parser chose (also after a parse that failed).
    void chosen(Invocation& inv) const {
        for (const CLI::App* sub : app.get_subcommands()) {
            if (sub->get_name() == "help") {
                inv.help = true;
            }
            for (const auto& [defined, which] : commands) {
                if (defined == sub) {
                    inv.command = which;
                    inv.commandName = sub->get_name();
                }
            }
        }
    }

    // The arguments the parser could not place ("--" ends the options, it is no argument).
    std::vector<std::string> leftOver() const {
        std::vector<std::string> items;
        for (std::string& item : app.remaining(true)) {
            if (item != "--") {
                items.push_back(std::move(item));
            }
        }
        return items;
    }
};

std::string_view optionName(std::string_view argument) {
    return argument.substr(0, argument.find('='));
}

bool takesOption(const CLI::App& app, std::string_view name) {
    for (const CLI::Option* option : app.get_options()) {
        if (option->nonpositional() && option->check_name(std::string(name))) {
            return true;
        }
    }
    return false;
}

// Why the arguments the parser could not place are wrong.
std::string leftOverProblem(const CLI::App& app, const Invocation& inv,
                            const std::vector<std::string>& leftOver) {
    const std::string& first = leftOver.front();
    const bool isOption = first.size() > 1 && first[0] == '-';
    if (!isOption) {
        return inv.command ? "unexpected argument '" + first + "'"
                           : "unknown command '" + first + "'";
    }
    const std::string name(optionName(first));
    bool someCommandTakesIt = false;
    for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; })) {
        someCommandTakesIt = someCommandTakesIt || takesOption(*sub, name);
    }
    if (!someCommandTakesIt) {
        return "unknown option '" + name + "'";
    }
    if (!inv.command) {
        return name + " belongs to a command: give it after the command's name";
    }
    const CLI::App* chosen = app.get_subcommand(inv.commandName);
    if (takesOption(*chosen, name)) {
        return name + " belongs to " + inv.commandName + ": give it after '" + inv.commandName +
               "'";
    }
    return inv.commandName + " does not take " + name;
}

// The first required argument or option of the chosen command that was not given.
std::string missingProblem(const CLI::App& app, const Invocation& inv) {
    if (inv.commandName.empty()) {
        return "no command given";
    }
    for (const CLI::Option* option : app.get_subcommand(inv.commandName)->get_options()) {
        if (option->get_required() && option->count() == 0) {
            return inv.commandName + " needs " +
                   (option->nonpositional() ? option->get_name() : option->get_description());
        }
    }
    return "a required value is missing";
}

}  // namespace

ParsedCommandLine parseCommandLine(const std::vector<std::string>& arguments) {
    ParsedCommandLine parsed;
    Invocation& inv = parsed.invocation;
    // Every value goes to the service or the terminal as text: it must be readable.
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (!isNulFreeUtf8(arguments[i])) {
            parsed.error = "argument " + std::to_string(i + 1) + " is not valid UTF-8 text";
            return parsed;
        }
    }

    Parser parser(inv);
    // CLI11 takes the arguments last first.
    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
    try {
        parser.app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        inv.help = true;
        return parsed;
    } catch (const CLI::RequiredError&) {
        parser.chosen(inv);
        if (!inv.help && !inv.version) {
            // An option typed before its command is the likelier mistake.
            const std::vector<std::string> leftOver = parser.leftOver();
            parsed.error = leftOver.empty() ? missingProblem(parser.app, inv)
                                            : leftOverProblem(parser.app, inv, leftOver);
        }
        return parsed;
    } catch (const CLI::ArgumentMismatch& error) {
        const std::string_view what = error.what();
        parsed.error = std::string(what.substr(0, what.find(':'))) + " needs a value";
        return parsed;
    } catch (const CLI::ParseError& error) {
        parsed.error = error.what();
        return parsed;
    }
    parser.chosen(inv);
    if (inv.help || inv.version) {
        return parsed;
    }
    if (const std::vector<std::string> leftOver = parser.leftOver(); !leftOver.empty()) {
        parsed.error = leftOverProblem(parser.app, inv, leftOver);
        return parsed;
    }
    if (!inv.command) {
        parsed.error = "no command given";
        return parsed;
    }
    if (std::string problem = combinationProblem(inv); !problem.empty()) {
        parsed.error = std::move(problem);
        return parsed;
    }
    if (inv.tries == 0) {
        inv.tries = kCodePollMaxRequests;
    }
    if (inv.command == Command::Stats && inv.csv && inv.json) {
        parsed.error = "stats takes --json or --csv, not both";
    }
    if (inv.command == Command::History) {
        const bool filtered =
            inv.project || inv.number || inv.since || inv.until || inv.limit != 0 || inv.csv;
        if (inv.forget && filtered) {
            parsed.error = "history --forget deletes every row: it takes no filter";
        } else if (inv.yes && !inv.forget) {
            parsed.error = "history --yes goes with --forget";
        } else if (inv.csv && inv.json) {
            parsed.error = "history takes --json or --csv, not both";
        }
    }
    return parsed;
}

std::string helpText(const std::string& builtInServiceUrl, const std::string& sessionPath,
                     const std::string& settingsPath, const std::string& historyPath) {
    Invocation unused;
    const Parser parser(unused);
    std::string text = R"(Usage: vorpa-cli [OPTIONS] COMMAND [ARGUMENTS]
Rent mobile numbers and receive their SMS verification codes from a shell, with the
same requests and reply rules as the desktop client vorpa-sms.

Commands:
)";
    for (const CLI::App* sub : parser.app.get_subcommands([](const CLI::App*) { return true; })) {
        if (!sub->get_group().empty()) {
            text += helpRow(commandSynopsis(*sub), sub->get_description(), kHelpColumn);
        }
    }
    text += "\nOptions:\n";
    text += optionRows(parser.app, kHelpColumn);
    text += R"(
Output: values on standard output, one per line; status messages on standard error;
the progress "等待短信 3/37" on standard error only when that is a terminal.

Exit status:
  0    success
  1    the service refused (a result keyword or a refused reply), or the outcome
       could not be saved
  2    usage error: bad arguments, an unusable service address or session file
  3    the service cannot be reached (the reason is on standard error)
  4    wait ended without an SMS after its tries; codes stopped at a cap or a
       refused rental before N codes arrived
  130  interrupted by Ctrl+C (SIGINT) or SIGTERM

Service address, the first that is set: --service-url, VORPA_SERVICE_URL,
key 地址 in section [服务] of pz.ini, the built-in default )";
    text += builtInServiceUrl + ".\nSettings file of this run: " + settingsPath + "\n";
    text += "Session file (login, session cookie, last number; mode 0600): ";
    text += sessionPath.empty() ? std::string("none (set HOME or XDG_STATE_HOME)") : sessionPath;
    text += "\nHistory file (every command records; off with --no-history or [历史] 保存=0): ";
    text += historyPath.empty() ? std::string("none (set HOME or XDG_DATA_HOME)") : historyPath;
    text += "\n";
    return text;
}

}  // namespace vorpa::cli
