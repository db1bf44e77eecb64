#include "service/RedirectRule.h"

#include <strings.h>

namespace vorpa {

bool isFollowableRedirect(std::string_view endpointHost, const UrlParts& target) {
    if (target.scheme != "http" && target.scheme != "https") {
        return false;
    }
    return target.host.size() == endpointHost.size() &&
           strncasecmp(target.host.data(), endpointHost.data(), endpointHost.size()) == 0;
}

}  // namespace vorpa
