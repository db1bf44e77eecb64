/*
 * Turns the program's arguments into a CommandLine and builds the help text from the same set of
 * options. parseCommandLine has defineOptions register them on a CLI11 App, with callbacks that
 * write into its CommandLine. While the App parses, a callback passes its text to one of the read
 * functions, which converts it and checks its range or throws UsageProblem. That exception ends
 * the parse and comes back as the error text of the result. usageText registers the options on a
 * second App, which it uses for their names and descriptions without parsing.
 */
#include "sim/CommandLine.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cmath>
#include <string_view>
#include <tuple>
#include <utility>

#include "util/OptionHelp.h"

namespace vorpa::sim {
namespace {

// Where the descriptions start in --help.
constexpr std::size_t kHelpColumn = 24;

// One day, 86400 seconds; the message in readDelay spells this number out, so the two must change
// together.
constexpr double kMaxDelaySeconds = 24 * 60 * 60;

// A value the parser read but the simulator cannot take; the text says why.
class UsageProblem : public CLI::ParseError {
  public:
    // Deriving from CLI::ParseError lets the last catch in parseCommandLine turn the text into the
    // result's error; an unrelated exception type would escape to the caller.
    explicit UsageProblem(std::string why)
        : CLI::ParseError("UsageProblem", std::move(why), CLI::ExitCodes::ValidationError) {}
};

// std::from_chars takes no leading space or plus sign and stops at the first character that does
// not fit. Comparing `end` with the end of the text therefore refuses "80x", while `ec` covers an
// empty text and a number too large for int. Port 0 passes, as it asks for a free port.
int readPort(const std::string& text) {
    int port = -1;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
    if (ec != std::errc() || end != text.data() + text.size() || port < 0 || port > 65535) {
        throw UsageProblem("--port must be a number from 0 to 65535");
    }
    return port;
}

// The message in readMaxNumbers is built from this constant, so it follows a change here.
constexpr int kMaxNumbersLimit = 100000;

// Converts to whole milliseconds, rounded to the nearest: "0.25" gives 250 and "0.0004" gives 0.
// Returns nullopt instead of throwing, so that readDelay can give one message for either half of a
// range.
std::optional<std::chrono::milliseconds> readSeconds(std::string_view text) {
    double seconds = -1;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    // std::from_chars also reads "inf" and "nan" as doubles. A NaN would pass both range
    // comparisons, so std::isfinite has to refuse it before std::llround sees it.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(seconds) ||
        seconds < 0 || seconds > kMaxDelaySeconds) {
        return std::nullopt;
    }
    return std::chrono::milliseconds(std::llround(seconds * 1000));
}

// "12" or a range "5-20": the shortest and the longest delay.
std::pair<std::chrono::milliseconds, std::chrono::milliseconds> readDelay(const std::string& text) {
    const std::string_view value(text);
    const auto dash = value.find('-');
    // Without a dash, substr(0, npos) is the whole text and `high` copies `low`, so "12" gives
    // 12000 ms twice; "5-20" gives 5000 and 20000. "-5" is refused because the part before its
    // dash is empty, and "5-" because the part after it is.
    const auto low = readSeconds(value.substr(0, dash));
    const auto high = dash == std::string_view::npos ? low : readSeconds(value.substr(dash + 1));
    if (!low || !high || *high < *low) {
        throw UsageProblem(
            "--sms-delay must be seconds from 0 to 86400, or a range such as 5-20 (the shorter "
            "first)");
    }
    return {*low, *high};
}

int readMaxNumbers(const std::string& text) {
    int count = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), count);
    if (ec != std::errc() || end != text.data() + text.size() || count < 1 ||
        count > kMaxNumbersLimit) {
        throw UsageProblem("--max-numbers must be a number from 1 to " +
                           std::to_string(kMaxNumbersLimit));
    }
    return count;
}

// A count from 0 up to a million.
int readCount(const std::string& option, const std::string& text) {
    int count = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), count);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || count < 0 ||
        count > 1'000'000) {
        // The option's name is passed in so that the message can point at the argument to correct.
        throw UsageProblem(option + " must be a number from 0 to 1000000");
    }
    return count;
}

// For an unsigned type std::from_chars accepts no minus sign, so "-1" is refused rather than
// wrapped to a huge seed. A value above 18446744073709551615 sets `ec` and is refused too.
std::uint64_t readSeed(const std::string& text) {
    std::uint64_t seed = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seed);
    if (ec != std::errc() || end != text.data() + text.size()) {
        throw UsageProblem("--seed must be a whole number from 0 to 18446744073709551615");
    }
    return seed;
}

// Every option, in the order --help lists them. Each converts and checks its value itself, so
// that the message says what the simulator takes.
void defineOptions(CLI::App& app, CommandLine& options) {
    // The callbacks hold a reference to `options`, so it must outlive the parsing done with `app`.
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
           [&options](const std::string& value) {
               // Both ends are assigned together, so a single value replaces the longest delay as
               // well as the shortest.
               std::tie(options.smsDelay, options.smsDelayUpTo) = readDelay(value);
           },
           "time from renting a number to the arrival of its SMS,\n"
           "fractions allowed (default 12); a range such as 5-20\n"
           "draws each number's delay from it")
        ->type_name("SECONDS");
    app.add_option_function<std::string>(
           "--max-numbers",
           [&options](const std::string& value) { options.maxNumbers = readMaxNumbers(value); },
           "numbers one account may hold at once (default 5);\n"
           "renting beyond answers max_count_disable")
        ->type_name("N");
    app.add_option_function<std::string>(
           "--silent-rentals",
           [&options](const std::string& value) {
               options.silentRentals = readCount("--silent-rentals", value);
           },
           "the first N numbers rented never receive an SMS\n"
           "(for trying 自动换号; default 0)")
        ->type_name("N");
    app.add_option_function<std::string>(
           "--seed", [&options](const std::string& value) { options.seed = readSeed(value); },
           "draw the same numbers, codes and delays on every run\n"
           "(for tests; logins stay unpredictable)")
        ->type_name("N");
    // CLI11 stores this value straight into dataFile with no check here; without the option it
    // stays empty, which stands for the demo data.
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
    // Removes the help flag that CLI11 gives a new App, leaving --help to defineOptions, which
    // adds it last.
    app.set_help_flag();
    defineOptions(app, options);
    // CLI11 takes the arguments last first.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    // The order of the handlers matters: CallForHelp and ExtrasError both derive from ParseError,
    // so the general handler would swallow them if it came first. A request for help is a success
    // with `help` set, not an error.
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
    // The callbacks need a CommandLine to refer to, but nothing is parsed here, so `unused` keeps
    // its defaults.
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
