/*
 * Decides from two split URLs alone whether a redirect may be followed; what is not expressly
 * allowed is refused.
 */
#include "service/RedirectRule.h"

#include <strings.h>

namespace vorpa {
namespace {

constexpr long kHttpPort = 80;
constexpr long kHttpsPort = 443;

bool sameHostName(std::string_view a, std::string_view b) {
    // Equal sizes come first, so that strncasecmp reads within both views.
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

bool isUpgradeOnDefaultPorts(const UrlParts& from, const UrlParts& to) {
    return from.scheme == "http" && from.port == kHttpPort && to.scheme == "https" &&
           to.port == kHttpsPort;
}

}  // namespace

bool isFollowableRedirect(const UrlParts& from, const UrlParts& to) {
    if (to.hasUserInfo || (to.scheme != "http" && to.scheme != "https")) {
        return false;
    }
    if (!sameHostName(from.host, to.host)) {
        return false;
    }
    // From http on port 80, https on 443 passes; from http on 8080 it does not.
    return (to.scheme == from.scheme && to.port == from.port) || isUpgradeOnDefaultPorts(from, to);
}

}  // namespace vorpa
