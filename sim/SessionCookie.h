#pragma once

// The session cookie a login sets and the project list asks for.

#include <string>
#include <string_view>

namespace vorpa::sim {

inline constexpr std::string_view kSessionCookieName = "vorpa_session";

// The value of the session cookie in a request's Cookie header ("a=1; vorpa_session=...");
// the empty text when the header carries none.
std::string sessionCookieFrom(std::string_view cookieHeader);

// The Set-Cookie header value that hands `value` to the client.
std::string sessionCookieHeader(std::string_view value);

}  // namespace vorpa::sim
