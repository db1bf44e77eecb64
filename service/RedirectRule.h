#pragma once

#include <string_view>

#include "service/UrlParts.h"

namespace vorpa {

// The most redirects one exchange follows; one more ends it as failed.
inline constexpr int kMaxRedirects = 5;

// Whether a redirect that the hop to `from` answered may be followed to `to`: only to the same
// scheme, host name (compared without case) and port, or from plain http on its default port to
// https on its default port of the same host, and never to a URL carrying user information.
// Anywhere else our cookie, body and headers must not go: another port may be another program,
// a step down to http sends them in clear, and user information becomes a login of its own.
bool isFollowableRedirect(const UrlParts& from, const UrlParts& to);

}  // namespace vorpa
