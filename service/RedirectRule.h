#pragma once

#include <string_view>

#include "service/UrlParts.h"

namespace vorpa {

// The most redirects one exchange follows; one more ends it as failed.
inline constexpr int kMaxRedirects = 5;

// Whether a redirect may be followed: only to http or https on the very host name the
// exchange was opened for (compared without case; any port, so http may move to https).
// Anywhere else our cookie, body and headers must not go.
bool isFollowableRedirect(std::string_view endpointHost, const UrlParts& target);

}  // namespace vorpa
