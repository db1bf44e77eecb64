/*
 * Keeps the service's base URL without trailing slashes, so that paths beginning with "/" can be
 * appended directly; construction validates nothing, and registrationUrl makes the check before it
 * builds its address.
 */
#include "service/ServiceEndpoint.h"

#include <strings.h>
#include <cstdlib>

#include "service/DefaultServiceUrl.h"

namespace vorpa {

ServiceEndpoint::ServiceEndpoint(std::string_view baseUrl) : base_(baseUrl) {
    while (!base_.empty() && base_.back() == '/') {
        base_.pop_back();
    }
}

ServiceEndpoint ServiceEndpoint::fromEnvironment() {
    const char* fromEnv = std::getenv(std::string(kEnvironmentVariable).c_str());
    if (fromEnv != nullptr && *fromEnv != '\0') {
        return ServiceEndpoint(fromEnv);
    }
    return ServiceEndpoint(defaultBaseUrl());
}

std::string_view ServiceEndpoint::defaultBaseUrl() {
    return build_settings::kDefaultServiceUrl;
}

bool ServiceEndpoint::isWebUrl() const {
    for (std::string_view scheme : {"http://", "https://"}) {
        if (base_.size() > scheme.size() &&
            strncasecmp(base_.c_str(), scheme.data(), scheme.size()) == 0) {
            // No whitespace or control bytes: the URL goes to the desktop as it stands.
            for (unsigned char c : base_) {
                // As unsigned char, UTF-8 bytes from 0x80 up stay above 0x20 instead of turning
                // negative and being refused.
                if (c <= 0x20 || c == 0x7F) {
                    return false;
                }
            }
            return true;
        }
    }
    return false;
}

std::string ServiceEndpoint::registrationUrl() const {
    if (!isWebUrl()) {
        return {};
    }
    return base_ + "/reg.html?refer_uid=" + std::string(kReferrerAccount);
}

}  // namespace vorpa
