#include "sim/CommandLine.h"

#include <charconv>
#include <cmath>

namespace vorpa::sim {
namespace {

constexpr double kMaxDelaySeconds = 24 * 60 * 60;

std::optional<int> readPort(const std::string& text) {
    int port = -1;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
    if (ec != std::errc() || end != text.data() + text.size() || port < 0 || port > 65535) {
        return std::nullopt;
    }
    return port;
}

std::optional<std::chrono::milliseconds> readDelay(const std::string& text) {
    double seconds = -1;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(seconds) ||
        seconds < 0 || seconds > kMaxDelaySeconds) {
        return std::nullopt;
    }
    return std::chrono::milliseconds(std::llround(seconds * 1000));
}

}  // namespace

CommandLineResult parseCommandLine(const std::vector<std::string>& args) {
    CommandLine options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> value;
        if (const auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
        }
        if (name == "--help" || name == "-h") {
            options.help = true;
            continue;
        }
        if (name != "--bind" && name != "--port" && name != "--sms-delay" && name != "--data") {
            return {std::nullopt, "unknown argument: " + args[i]};
        }
        if (!value) {
            if (i + 1 >= args.size()) {
                return {std::nullopt, name + " needs a value"};
            }
            value = args[++i];
        }
        if (name == "--bind") {
            if (value->empty()) {
                return {std::nullopt, "--bind needs an address"};
            }
            options.bindAddress = *value;
        } else if (name == "--port") {
            const auto port = readPort(*value);
            if (!port) {
                return {std::nullopt, "--port must be a number from 0 to 65535"};
            }
            options.port = *port;
        } else if (name == "--sms-delay") {
            const auto delay = readDelay(*value);
            if (!delay) {
                return {std::nullopt, "--sms-delay must be seconds from 0 to 86400"};
            }
            options.smsDelay = *delay;
        } else {
            options.dataFile = *value;
        }
    }
    return {options, {}};
}

std::string usageText() {
    return "Usage: vorpa-sim [--bind ADDR] [--port N] [--sms-delay SECONDS] [--data FILE]\n"
           "\n"
           "A local substitute of the SMS service for the vorpa-sms client.\n"
           "\n"
           "  --bind ADDR           address to listen on (default 127.0.0.1)\n"
           "  --port N              port to listen on, 0 for any free port (default 8080)\n"
           "  --sms-delay SECONDS   time from renting a number to the arrival of its SMS,\n"
           "                        fractions allowed (default 12)\n"
           "  --data FILE           JSON with \"accounts\", \"projects\" and \"numbers\"\n"
           "                        (a section left out keeps the built-in demo data);\n"
           "                        a project with \"enabled\": false is switched off;\n"
           "                        the format is in vorpa-sim(1) and the README; an example\n"
           "                        is sample-data.json in sim/examples/ of the sources,\n"
           "                        installed in /usr/share/doc/vorpa-sms/examples/\n"
           "  --help                show this text\n"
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
