/*
 * Picks the service's base address from several sources, and separately judges whether a URL can
 * serve as one. The choice does not validate: the first non-empty candidate wins even when
 * malformed, and is returned with the name of its source. The check returns at the first problem
 * it meets, as a phrase without a subject such as "has no host", so that it can follow the address
 * in a message.
 */
#include "service/ServiceAddress.h"

#include <strings.h>

#include <charconv>

#include "util/Encoding.h"
#include "util/SettingsTable.h"

namespace vorpa {
namespace {

// An empty value counts as not set, so an empty environment variable lets the next source decide.
bool isSet(const std::optional<std::string>& value) {
    return value.has_value() && !value->empty();
}

bool isHostNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_';
}

bool isIpv6Character(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' ||
           c == '.';
}

// The text after "scheme://", or nullopt when the scheme is not http or https.
std::optional<std::string_view> afterWebScheme(std::string_view url) {
    for (std::string_view scheme : {"http://", "https://"}) {
        if (url.size() >= scheme.size() &&
            strncasecmp(url.data(), scheme.data(), scheme.size()) == 0) {
            return url.substr(scheme.size());
        }
    }
    return std::nullopt;
}

std::string portProblem(std::string_view port) {
    int value = 0;
    // from_chars stops at the first character that is no digit: "80a" gives 80 and is refused only
    // because the end was not reached. A value too large for int is reported in ec.
    const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
    if (port.empty() || ec != std::errc() || end != port.data() + port.size() || value < 1 ||
        value > 65535) {
        return "has a port that is not a number from 1 to 65535";
    }
    return {};
}

}  // namespace

ServiceAddress chooseServiceAddress(const std::optional<std::string>& commandLine,
                                    const std::optional<std::string>& environment,
                                    const std::optional<std::string>& settingsFile,
                                    const std::string& settingsPath, const std::string& builtIn) {
    if (isSet(commandLine)) {
        return {*commandLine, "--service-url"};
    }
    if (isSet(environment)) {
        return {*environment, "VORPA_SERVICE_URL"};
    }
    if (isSet(settingsFile)) {
        const SettingName& name = setting::kServiceAddress.name;
        return {*settingsFile, "[" + std::string(name.section) + "] " + std::string(name.key) +
                                   " in " + settingsPath};
    }
    return {builtIn, "the built-in default"};
}

std::optional<std::string> readServiceAddressSetting(const SettingsSnapshot& settings) {
    const std::string value = settings.get(setting::kServiceAddress);
    if (value.empty()) {
        return std::nullopt;
    }
    return localToUtf8(value);
}

std::string serviceUrlProblem(std::string_view url) {
    for (const char c : url) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F) {
            return "contains a space, a control character or a non-ASCII character "
                   "(write an international host name in its xn-- form)";
        }
    }
    const auto rest = afterWebScheme(url);
    if (!rest) {
        return "is not an http:// or https:// URL";
    }
    if (rest->find_first_of("?#") != std::string_view::npos) {
        return "has a query or a fragment (\"?\" or \"#\"); give the base URL alone";
    }
    // Without a "/" the whole rest is taken, so "h:80" and "h:80/x" both give "h:80".
    const std::string_view authority = rest->substr(0, rest->find('/'));
    if (authority.find('@') != std::string_view::npos) {
        return "has a user name or password in it, which the client does not use";
    }
    std::string_view host = authority;
    std::string_view port;
    // Kept apart from `port`, so that "h:" with nothing after the colon is refused as a bad port
    // and not taken as having none.
    bool hasPort = false;
    // Brackets are looked for before any colon, since an IPv6 address holds colons itself:
    // "[::1]:8080" gives host "::1" and port "8080".
    if (authority.starts_with('[')) {
        const auto close = authority.find(']');
        if (close == std::string_view::npos) {
            return "has an IPv6 address without its closing \"]\"";
        }
        host = authority.substr(1, close - 1);
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty() && !after.starts_with(':')) {
            return "has text after the IPv6 address";
        }
        hasPort = !after.empty();
        port = hasPort ? after.substr(1) : after;
        for (const char c : host) {
            if (!isIpv6Character(c)) {
                return "has an invalid IPv6 address";
            }
        }
    } else if (const auto colon = authority.find(':'); colon != std::string_view::npos) {
        // Split at the first colon, so "a:1:2" leaves "1:2" as the port, which portProblem
        // refuses.
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
        hasPort = true;
    }
    if (host.empty()) {
        return "has no host";
    }
    if (!authority.starts_with('[')) {
        for (const char c : host) {
            if (!isHostNameCharacter(c)) {
                return "has a host name with a character other than letters, digits, \"-\", "
                       "\".\" and \"_\"";
            }
        }
    }
    if (hasPort) {
        return portProblem(port);
    }
    return {};
}

}  // namespace vorpa
