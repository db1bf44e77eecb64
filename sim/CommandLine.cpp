#include "sim/CommandLine.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cmath>

#include "util/OptionHelp.h"

namespace vorpa::sim {
namespace {

// Where the descriptions start in --help.
constexpr std::size_t kHelpColumn = 24;

constexpr double kMaxDelaySeconds = 24 * 60 * 60;

// A value the parser read but the simulator cannot take; the text says why.
class UsageProblem : public CLI::ParseError {
  public:
    explicit UsageProblem(std::string why)
        : CLI::ParseError("UsageProblem", std::move(why), CLI::ExitCodes::ValidationError) {}
};

int readPort(const std::string& text) {
    int port = -1;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
    if (ec != std::errc() || end != text.data() + text.size() || port < 0 || port > 65535) {
        throw UsageProblem("--port must be a number from 0 to 65535");
    }
    return port;
}

std::chrono::milliseconds readDelay(const std::string& text) {
    double seconds = -1;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(seconds) ||
        seconds < 0 || seconds > kMaxDelaySeconds) {
        throw UsageProblem("--sms-delay must be seconds from 0 to 86400");
    }
    return std::chrono::milliseconds(std::llround(seconds * 1000));
}

// Every option, in the order --help lists them. Each converts and checks its value itself, so
// that the message says what the simulator takes.
void defineOptions(CLI::App& app, CommandLine& options) {
    app.add_option_function<std::string>(
           "--bind",
           [&options](const std::string& value) {
               if (value.empty()) {
                   throw UsageProblem("--bind needs an address");
               }
               options.bindAddress = value;
           },
           "address to listen on (default 127.0.0.1)")
        ->type_name("ADDR");
    app.add_option_function<std::string>(
           "--port", [&options](const std::string& value) { options.port = readPort(value); },
           "port to listen on, 0 for any free port (default 8080)")
        ->type_name("N");
    app.add_option_function<std::string>(
           "--sms-delay",
           [&options](const std::string& value) { options.smsDelay = readDelay(value); },
           "time from renting a number to the arrival of its SMS,\n"
           "fractions allowed (default 12)")
        ->type_name("SECONDS");
    app.add_option("--data", options.dataFile,
                   "JSON with \"accounts\", \"projects\" and \"numbers\"\n"
                   "(a section left out keeps the built-in demo data);\n"
                   "a project with \"enabled\": false is switched off;\n"
                   "the format is in vorpa-sim(1) and the README; an example\n"
                   "is sample-data.json in sim/examples/ of the sources,\n"
                   "installed in /usr/share/doc/vorpa-sms/examples/")
        ->type_name("FILE");
    app.set_help_flag("--help,-h", "show this text");
}

}  // namespace

CommandLineResult parseCommandLine(const std::vector<std::string>& args) {
    CommandLine options;
    CLI::App app{"", "vorpa-sim"};
    app.set_help_flag();
    defineOptions(app, options);
    // CLI11 takes the arguments last first.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        options.help = true;
    } catch (const CLI::ExtrasError&) {
        const auto extras = app.remaining();
        return {std::nullopt, "unknown argument: " + (extras.empty() ? "" : extras.front())};
    } catch (const CLI::ParseError& error) {
        return {std::nullopt, error.what()};
    }
    return {options, {}};
}

std::string usageText() {
    CommandLine unused;
    CLI::App app{"", "vorpa-sim"};
    app.set_help_flag();
    defineOptions(app, unused);
    return "Usage: vorpa-sim " + optionUsage(app) +
           "\n"
           "\n"
           "A local substitute of the SMS service for the vorpa-sms client.\n"
           "\n" +
           optionRows(app, kHelpColumn) +
           "\n"
           "The project list needs the session cookie of a login (else not_login).\n"
           "Renting for a switched-off project (demo project 1009) answers\n"
           "project_state_error. Renting for a project while holding a number kept for\n"
           "it with getVcodeAndHoldMobilenum (the client's 接第二条) answers mobile_exists.\n"
           "\n"
           "Point the client at it with --service-url, VORPA_SERVICE_URL or [服务] 地址 in\n"
           "pz.ini; by default the client looks for it at http://127.0.0.1:8080.\n";
}

}  // namespace vorpa::sim
