/*
 * Finds the session cookie by walking the header's pairs from left to right, and formats the
 * header that sets it. Both directions share kSessionCookieName, so a value sent out is found
 * again when it returns.
 */
#include "sim/SessionCookie.h"

namespace vorpa::sim {
namespace {

std::string_view trimSpaces(std::string_view s) {
    const auto first = s.find_first_not_of(' ');
    // Text of blanks alone must leave here, before the length is computed from positions that do
    // not exist.
    if (first == std::string_view::npos) {
        return {};
    }
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::string sessionCookieFrom(std::string_view cookieHeader) {
    while (!cookieHeader.empty()) {
        const auto semicolon = cookieHeader.find(';');
        const std::string_view pair = trimSpaces(cookieHeader.substr(0, semicolon));
        // Splits at the first "=", so a value that itself contains "=" stays whole. The first pair
        // with the right name wins.
        const auto eq = pair.find('=');
        if (eq != std::string_view::npos && trimSpaces(pair.substr(0, eq)) == kSessionCookieName) {
            return std::string(trimSpaces(pair.substr(eq + 1)));
        }
        if (semicolon == std::string_view::npos) {
            break;
        }
        cookieHeader.remove_prefix(semicolon + 1);
    }
    return {};
}

std::string sessionCookieHeader(std::string_view value) {
    return std::string(kSessionCookieName) + "=" + std::string(value) + "; Path=/; HttpOnly";
}

}  // namespace vorpa::sim
