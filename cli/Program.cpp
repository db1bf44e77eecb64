#include "cli/Program.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include "cli/Commands.h"
#include "cli/HistoryCommand.h"
#include "cli/MigrationProgress.h"
#include "cli/RememberedLogin.h"
#include "cli/SessionFile.h"
#include "cli/StatsCommand.h"
#include "cli/TerminalText.h"
#include "history/ClaimingRecorder.h"
#include "history/HeldNumberStore.h"
#include "history/HistorySettings.h"
#include "protocol/CodeReply.h"
#include "service/ServiceAddress.h"
#include "state/AppState.h"
#include "util/Encoding.h"
#include "util/SettingsLocation.h"
#include "util/SettingsSnapshot.h"

namespace vorpa::cli {
namespace {

namespace fs = std::filesystem;

// The settings file: --settings, else pz.ini where the desktop client would look for it.
SettingsFile settingsFile(const Invocation& inv, const EnvironmentLookup& environment) {
    if (inv.settingsFile) {
        std::error_code error;
        const fs::path path = fs::absolute(fs::path(*inv.settingsFile), error);
        return {error ? *inv.settingsFile : path.lexically_normal().string(), false,
                "named by --settings"};
    }
    return locateSettingsFile(executableFolder(), environment);
}

// The file and why, for --help.
std::string shownSettingsFile(const SettingsFile& file) {
    return (file.path.empty() ? std::string("none") : file.path) + " (" + file.reason + ")";
}

int usageError(Output& out, const std::string& why) {
    out.error(why);
    if (!out.json()) {
        std::fputs("Try 'vorpa-cli --help' for more information.\n", stderr);
    }
    return out.finish(kExitUsage);
}

// Beside the command's own message, once: what the history found on opening, and whether a
// record could not be saved. The exit status stays the command's.
void reportHistory(Output& out, AppState& state, HistoryStore* history) {
    const bool english = out.language() == Language::English;
    if (history != nullptr) {
        if (const std::string notice = history->takeNotice(english); !notice.empty()) {
            out.note("history", notice);
        }
    }
    if (state.unsavedHistory.count > 0) {
        out.note("history", historySaveFailedMessage(english));
    }
}

int logout(Output& out, const std::string& sessionPath) {
    if (const std::string problem = removeSession(sessionPath); !problem.empty()) {
        out.error(problem);
        return out.finish(kExitRefused);
    }
    out.status(Message::LoggedOut);
    return out.finish(kExitOk);
}

// logout --forget-password: the password kept for the session's account and service, or,
// without a readable session, those of every account at `service`.
void forgetPasswordOf(Output& out, const std::string& sessionPath, const std::string& service) {
    const LoadedSession loaded = loadSession(sessionPath);
    if (loaded.session && !loaded.session->service.empty()) {
        forgetRememberedLogin(out, loaded.session->service,
                              localToUtf8(loaded.session->login.userId));
        return;
    }
    forgetRememberedLogin(out, service, {});
}

}  // namespace

int runProgram(const std::vector<std::string>& arguments) {
    const EnvironmentLookup environment = processEnvironment();
    const ParsedCommandLine parsed = parseCommandLine(arguments);
    const Invocation& inv = parsed.invocation;
    Output out(inv.json, inv.language);
    out.setCommand(inv.commandName);
    if (!parsed.error.empty()) {
        return usageError(out, parsed.error);
    }
    const SettingsFile located = settingsFile(inv, environment);
    const std::string& settings = located.path;
    const std::string sessionPath = sessionFilePath(environment);
    if (inv.help) {
        // The paths come from the environment: shown, never acted on by the terminal.
        std::fputs(helpText(std::string(ServiceEndpoint::defaultBaseUrl()),
                            visibleText(sessionPath), visibleText(shownSettingsFile(located)),
                            visibleText(historyFilePath(environment)))
                       .c_str(),
                   stdout);
        return kExitOk;
    }
    if (inv.version) {
        std::fputs("vorpa-cli " VORPA_VERSION "\n", stdout);
        return kExitOk;
    }
    if (sessionPath.empty()) {
        return usageError(out, "no place for the session file: set HOME or XDG_STATE_HOME");
    }
    if (*inv.command == Command::Logout && !inv.forgetPassword) {
        return logout(out, sessionPath);
    }
    if (const std::string problem = settingsFileProblem(settings); !problem.empty()) {
        return usageError(out, problem);
    }
    // pz.ini is read once, here.
    const SettingsSnapshot fileSettings = SettingsSnapshot::read(settings);
    // From here on Ctrl+C and SIGTERM end what runs, a statement of the history too.
    Interrupt interrupt;
    if (*inv.command == Command::History) {
        // Local: needs neither the service, a login nor the session file.
        return out.finish(
            historyCommand(out, inv, readHistorySettings(fileSettings), environment, interrupt));
    }
    if (*inv.command == Command::Stats) {
        return out.finish(statsCommand(out, inv, readHistorySettings(fileSettings), environment));
    }
    if (const std::string problem = sessionFolderProblem(sessionPath); !problem.empty()) {
        return usageError(out, problem);
    }

    // The same address rules as the desktop client.
    const ServiceAddress address = chooseServiceAddress(
        inv.serviceUrl, environment("VORPA_SERVICE_URL"), readServiceAddressSetting(fileSettings),
        settings, std::string(ServiceEndpoint::defaultBaseUrl()));
    if (const std::string problem = serviceUrlProblem(address.url); !problem.empty()) {
        return usageError(out, "the service address \"" + address.url + "\" from " +
                                   address.source + " " + problem);
    }

    if (*inv.command == Command::Logout) {
        forgetPasswordOf(out, sessionPath, ServiceEndpoint(address.url).baseUrl());
        return logout(out, sessionPath);
    }

    Session session;
    if (*inv.command != Command::Login) {
        LoadedSession loaded = loadSession(sessionPath);
        if (!loaded.problem.empty()) {
            return usageError(out, loaded.fileProblem
                                       ? loaded.problem + "; log in again (vorpa-cli login USER)"
                                       : loaded.problem);
        }
        if (loaded.session) {
            session = std::move(*loaded.session);
        }
    }
    AppSettings appSettings;
    appSettings.endpoint = ServiceEndpoint(address.url);
    appSettings.settingsFilePath = settings;
    appSettings.pollWaitMs = kCodePollWaitMs;
    appSettings.announceSms = false;
    // A token goes only to the service that issued it.
    if (!session.service.empty() && session.service != appSettings.endpoint.baseUrl()) {
        return usageError(out, "the saved login is for " + session.service + ", not " +
                                   appSettings.endpoint.baseUrl() +
                                   "; log in there first, or pass --service-url " +
                                   session.service);
    }

    // Every command records into the history as the desktop's buttons do, unless it is off.
    HistorySettings historySettings = readHistorySettings(fileSettings);
    historySettings.save = historySettings.save && !inv.noHistory;
    // The run's one clock: the state, the board and the history read their times from it.
    const SystemClock clock;
    const std::unique_ptr<HistoryStore> history =
        openHistoryStore(historySettings, environment, [&interrupt] { return interrupt.raised(); },
                         {.clock = &clock, .migrationProgress = migrationProgressOn(out)});
    AppState state(std::move(appSettings), clock);
    // What this run rents it owns while it runs, so that no other program offers it.
    std::optional<HeldNumberStore> held;
    std::optional<ClaimingRecorder> claiming;
    if (history) {
        held.emplace(*history, OwnerIdentity::ofThisProcess());
        claiming.emplace(*history, *held);
        state.setHistory(&*claiming);
        state.setHeldLedger(&*held);  // the request counts of `wait`'s number
    }
    InterruptibleWaiter waiter(interrupt);
    state.setExchangeWaiter(&waiter);
    state.acceptLogin(session.login);
    if (*inv.command != Command::Login) {
        renewFromKeyring(state, session);
    }
    state.setCurrentNumber(session.number);
    state.cookies().addCookieLines(session.cookies);
    const std::vector<std::string> cookiesBefore = state.cookies().cookieLines();
    const std::string numberBefore = session.number;
    const std::vector<std::string> numbersBefore = session.numbers;

    // --exec: refused before anything is sent when the program cannot be trusted.
    std::vector<std::string> hookProblems;
    std::optional<HookRunner> hook;
    if (inv.exec) {
        if (const std::string problem = hookProgramProblem(*inv.exec); !problem.empty()) {
            return usageError(out, "--exec: " + problem);
        }
        hook.emplace(*inv.exec, [&hookProblems](const std::string& problem) {
            hookProblems.push_back(problem);
        });
    }

    CommandContext context{state, out, inv, interrupt, environment, session};
    context.held = held ? &*held : nullptr;
    context.fileSettings = &fileSettings;
    context.hook = hook ? &*hook : nullptr;
    int status = runCommand(context);
    if (hook) {
        hook->waitAll();  // each run within its 30 s
        for (const std::string& problem : hookProblems) {
            out.note("exec", problem);
        }
    }
    if (held) {
        held->retire();
    }
    reportHistory(out, state, history.get());
    const bool renewed = *inv.command != Command::Login && takeRenewedLogin(out, state, session);

    // Written back when there is a login to keep and something of it changed: the number, or
    // a cookie the service set.
    const bool loggedIn = !session.service.empty();
    const std::vector<std::string> cookiesAfter = state.cookies().cookieLines();
    const bool changed = *inv.command == Command::Login
                             ? status == kExitOk
                             : renewed || session.number != numberBefore ||
                                   session.numbers != numbersBefore ||
                                   cookiesAfter != cookiesBefore;
    state.setExchangeWaiter(nullptr);
    if (loggedIn && changed) {
        session.cookies = cookiesAfter;
        if (const std::string problem = saveSession(sessionPath, session); !problem.empty()) {
            out.error(problem);
            if (status == kExitOk) {
                status = kExitRefused;
            }
        }
    }
    return out.finish(status);
}

}  // namespace vorpa::cli
