/*
 * Turns the command line, the environment and pz.ini into a StartPlan without opening a window.
 * planStart() parses the arguments, settles which settings file applies, answers --help and
 * --version, and then checks the file and the service address. Early ends are built by endWith(),
 * mostly through refuse(), and carry an exitStatus; a plan without one is to be run. The order
 * matters: the help names the settings file, so the file is located first, but its own check waits
 * until --help and --version have been answered.
 */
#include "app/startup/StartOptions.h"

#include <QCommandLineParser>
#include <QCryptographicHash>
#include <QStringList>
#include <filesystem>
#include <system_error>
#include <utility>

#include "app/startup/Version.h"
#include "service/ServiceAddress.h"
#include "util/SettingsTable.h"

using namespace Qt::Literals::StringLiterals;

namespace vorpa {
namespace {

namespace fs = std::filesystem;

constexpr const char* kProgram = "vorpa-sms";

// Options that QApplication reads itself; listed so the parser lets them pass.
constexpr const char* kToolkitOptionsWithValue[] = {
    "platform",        "platformpluginpath", "platformtheme", "plugin",
    "qwindowgeometry", "qwindowicon",        "qwindowtitle",  "display",
    "style",           "stylesheet",         "session",
};
constexpr const char* kToolkitFlags[] = {"reverse", "widgetcount"};

// The same objects register the options and later look them up in planStart(), so each name is
// spelled in one place.
struct Options {
    QCommandLineOption help{{u"h"_s, u"help"_s}, u"Show this help and exit."_s};
    QCommandLineOption version{{u"v"_s, u"version"_s}, u"Show the version and exit."_s};
    QCommandLineOption serviceUrl{
        u"service-url"_s,
        u"The service's base URL, http://HOST[:PORT] or https://HOST[:PORT], optionally "
        "with a path. Overrides VORPA_SERVICE_URL and pz.ini."_s,
        u"URL"_s};
    QCommandLineOption settings{
        u"settings"_s, u"Use FILE as the settings file instead of pz.ini in its usual place."_s,
        u"FILE"_s};
    QCommandLineOption history{
        u"history"_s,
        u"Open the history window as well (in the running client, when one runs with the "
        "same service address and settings file)."_s};
    QCommandLineOption stats{
        u"stats"_s,
        u"Open the statistics window as well (in the running client, when one runs with the "
        "same service address and settings file)."_s};
    QCommandLineOption board{
        u"board"_s,
        u"Open the number board as well, to rent several numbers at once (in the running "
        "client, when one runs with the same service address and settings file)."_s};
};

// The help lists the options in the order in which they are added here.
void addOptions(QCommandLineParser& parser, const Options& options) {
    // Makes "-platform xcb" one long option. By default Qt would read the word as the short
    // options p, l, a and so on, and refuse them as unknown.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOption(options.help);
    parser.addOption(options.version);
    parser.addOption(options.serviceUrl);
    parser.addOption(options.settings);
    parser.addOption(options.history);
    parser.addOption(options.board);
    parser.addOption(options.stats);
    for (const char* name : kToolkitOptionsWithValue) {
        // The value name tells the parser to take the next argument as the option's value. Without
        // it, "fusion" in "-style fusion" would count as a positional argument, which planStart()
        // refuses.
        QCommandLineOption option(QString::fromUtf8(name), QString(), u"value"_s);
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char* name : kToolkitFlags) {
        QCommandLineOption option(QString::fromUtf8(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
}

std::string helpText(const QCommandLineParser& parser, const std::string& settingsInUse,
                     const std::string& builtInUrl) {
    // The parser's own usage line names the program only when an application object exists,
    // and this runs before there is one.
    std::string options = parser.helpText().toStdString();
    // Removes the parser's usage line, up to and including its newline. If there were no newline,
    // npos + 1 would wrap to 0 and nothing would be erased.
    options.erase(0, options.find('\n') + 1);
    return std::string("Usage: ") + kProgram + " [options]\n" +
           "Desktop client for an SMS verification-code service: rent mobile numbers and "
           "receive\ntheir codes.\n" +
           options +
           "\n"
           "Service address, the first that is set:\n"
           "  1. --service-url URL\n"
           "  2. the environment variable VORPA_SERVICE_URL\n"
           "  3. key 地址 in section [服务] of pz.ini\n"
           "  4. the built-in default, " +
           builtInUrl +
           "\n"
           "An address that is not http or https or has no host is refused: the program ends\n"
           "with status 2 before its window opens.\n"
           "\n"
           "Settings file pz.ini (GBK text; [配置] 默认项目 is the default project, [服务] 地址\n"
           "the service address, [提醒] 通知=0 turns the desktop notice off), unless --settings\n"
           "names one:\n"
           "  beside the executable when that folder and the pz.ini in it belong to you or\n"
           "  root and cannot be written by other users, and either a pz.ini is already there\n"
           "  or the folder is writable by you and is not a system folder (/usr, /bin, /sbin,\n"
           "  /lib*, /opt, /etc, /snap, /app, or below one of them);\n"
           "  otherwise $XDG_CONFIG_HOME/vorpa-sms/pz.ini (by default\n"
           "  ~/.config/vorpa-sms/pz.ini), created by the first 设为默认项目.\n"
           "The settings file must be a regular file: a symbolic link is never followed, and a\n"
           "link, a named pipe or a device there ends the program with status 2.\n"
           "This run uses: " +
           settingsInUse +
           "\n"
           "\n"
           "One client runs per service address and settings file: starting it again shows the\n"
           "running one's window (with --history its history window, with --board its number\n"
           "board, with --stats its statistics window) and ends at once.\n"
           "Ctrl+H in the main window opens the history window, Ctrl+B the number board,\n"
           "Ctrl+T the statistics window.\n"
           "\n"
           "Number board settings in pz.ini, section [号码面板] (1 = on, the default; 0 = off):\n"
           "  超时释放    release a number that got no SMS in 37 requests\n"
           "  关闭时释放  release the numbers still waiting when the board is closed\n";
}

// Fills only the status and the two texts. The other fields keep their defaults, so exitStatus has
// to be looked at before any of them is used.
StartPlan endWith(int status, std::string out, std::string err) {
    StartPlan plan;
    plan.exitStatus = status;
    plan.standardOutput = std::move(out);
    plan.standardError = std::move(err);
    return plan;
}

// The text with its control bytes written as \xNN, fit for a terminal.
std::string printable(const std::string& value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : value) {
        // char may be signed: without the cast, the bytes of UTF-8 text from 0x80 up would be
        // negative, fall below 0x20 and be escaped as well.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            out += "\\x";
            // High half first: byte 0x1B gives 1, then B, and is written as \x1B.
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}

// Writes to standard error only, for example "vorpa-sms: --service-url needs a URL" followed by
// the pointer to --help.
StartPlan refuse(const std::string& message) {
    return endWith(kUsageExitStatus, {},
                   std::string(kProgram) + ": " + message + "\nTry '" + kProgram +
                       " --help' for more information.\n");
}

// The --settings file, made absolute against the current folder.
std::optional<SettingsFile> explicitSettingsFile(const std::string& value, std::string& problem) {
    if (value.empty()) {
        problem = "--settings needs a file name";
        return std::nullopt;
    }
    std::error_code error;
    const fs::path path = fs::absolute(fs::path(value), error);
    // A file that does not exist yet is accepted: is_directory() gives false for it, and the error
    // it leaves behind is not looked at.
    if (error || fs::is_directory(path, error)) {
        problem = "--settings " + value + " is a folder, not a file";
        return std::nullopt;
    }
    // The path becomes part of the instance name, so different spellings should agree: from
    // /home/u, both pz.ini and ./a/../pz.ini become /home/u/pz.ini. This works on the text alone
    // and does not resolve symbolic links.
    return SettingsFile{path.lexically_normal().string(), false, "named by --settings"};
}

}  // namespace

// The name depends on nothing but the bytes of the two strings, so separate processes arrive at
// the same one without talking to each other. Any difference in either string leads to another
// digest.
std::string instanceBusName(const std::string& serviceUrl, const std::string& settingsPath) {
    QCryptographicHash digest(QCryptographicHash::Sha256);
    digest.addData(QByteArrayView(serviceUrl.data(), qsizetype(serviceUrl.size())));
    // Keeps the two parts apart: without it, "ab" with "c" and "a" with "bc" would give the same
    // digest.
    digest.addData(QByteArrayView("\n", 1));
    digest.addData(QByteArrayView(settingsPath.data(), qsizetype(settingsPath.size())));
    // A bus-name element may not start with a digit.
    return std::string(kAppId) + ".i" + digest.result().toHex().left(16).toStdString();
}

// The first check that fails ends the plan, so one problem is reported at a time.
// context.environment must be callable: it is asked for VORPA_SERVICE_URL even when --service-url
// is given.
StartPlan planStart(const std::vector<std::string>& arguments, const StartContext& context) {
    QStringList list;
    for (const std::string& argument : arguments) {
        list.append(QString::fromLocal8Bit(argument.data(), qsizetype(argument.size())));
    }
    // The parser rejects an empty list, since it expects the program name first. With the name put
    // in, such a start runs on the defaults.
    if (list.isEmpty()) {
        list.append(QString::fromUtf8(kProgram));
    }
    QCommandLineParser parser;
    const Options options;
    addOptions(parser, options);
    // parse() only reports a failure; process() would print the message and end the program
    // itself, and the caller would get no plan.
    if (!parser.parse(list)) {
        return refuse(parser.errorText().toStdString());
    }
    if (!parser.positionalArguments().isEmpty()) {
        return refuse("unexpected argument '" + parser.positionalArguments().first().toStdString() +
                      "'");
    }

    SettingsFile settingsFile;
    if (parser.isSet(options.settings)) {
        std::string problem;
        const auto chosen =
            explicitSettingsFile(parser.value(options.settings).toStdString(), problem);
        if (!chosen) {
            return refuse(problem);
        }
        settingsFile = *chosen;
    } else {
        settingsFile = locateSettingsFile(context.executableFolder, context.environment,
                                          context.systemFolders);
    }

    // Tested before --version, so the help wins when both are given.
    if (parser.isSet(options.help)) {
        // With --settings /tmp/pz.ini this reads "/tmp/pz.ini (named by --settings)"; an empty
        // path is shown as "none".
        const std::string inUse =
            (settingsFile.path.empty() ? std::string("none") : settingsFile.path) + " (" +
            settingsFile.reason + ")";
        return endWith(0, helpText(parser, inUse, context.builtInServiceUrl), {});
    }
    if (parser.isSet(options.version)) {
        return endWith(0, std::string(kProgram) + " " + kVersion + "\n", {});
    }
    // Read before any window: a link is not followed, and a pipe must not stall the start.
    if (const std::string problem = settingsFileProblem(settingsFile.path); !problem.empty()) {
        return refuse(printable(problem));
    }

    std::optional<std::string> fromCommandLine;
    if (parser.isSet(options.serviceUrl)) {
        // An option given with an empty value is an error, not the same as one left out: only the
        // latter stays nullopt and leaves the choice to the other sources.
        fromCommandLine = parser.value(options.serviceUrl).toStdString();
        if (fromCommandLine->empty()) {
            return refuse("--service-url needs a URL");
        }
    }
    // The address, the notice setting and the history settings all come from this one snapshot, so
    // a file edited during the start cannot give the plan a mix of old and new values.
    SettingsSnapshot fileSettings = SettingsSnapshot::read(settingsFile.path);
    const ServiceAddress address = chooseServiceAddress(
        fromCommandLine, context.environment("VORPA_SERVICE_URL"),
        readServiceAddressSetting(fileSettings), settingsFile.path, context.builtInServiceUrl);
    // Checked after the choice: a bad address from the source that won ends the start instead of
    // giving way to the next source. The message names that source, so the user knows where to
    // correct it.
    if (const std::string problem = serviceUrlProblem(address.url); !problem.empty()) {
        return refuse("the service address \"" + printable(address.url) + "\" from " +
                      address.source + " " + problem);
    }

    StartPlan plan;
    plan.settings.endpoint = ServiceEndpoint(address.url);
    plan.settings.settingsFilePath = settingsFile.path;
    plan.settings.makeSettingsFolderOnSave = settingsFile.perUser;
    plan.settings.announceSms = fileSettings.get(setting::kSmsNotice);
    plan.openHistory = parser.isSet(options.history);
    plan.openBoard = parser.isSet(options.board);
    plan.openStats = parser.isSet(options.stats);
    // Built from the address itself, not from its source: the same URL given by --service-url in
    // one start and by pz.ini in another leads to the same client.
    plan.instanceName = instanceBusName(address.url, settingsFile.path);
    plan.history = readHistorySettings(fileSettings);
    // Moved last, because the notice and history settings above are still read from the snapshot.
    plan.fileSettings = std::move(fileSettings);
    return plan;
}

}  // namespace vorpa
