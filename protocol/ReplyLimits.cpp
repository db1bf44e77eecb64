#include "protocol/ReplyLimits.h"

namespace vorpa {

std::optional<std::size_t> replyLimitFor(std::string_view body) {
    constexpr std::string_view kPrefix = "action=";
    std::string_view action = body.starts_with(kPrefix) ? body.substr(kPrefix.size()) : "";
    action = action.substr(0, action.find('&'));
    if (action == "getAllProjectToBind") {
        return std::nullopt;
    }
    if (action == "getVcodeAndReleaseMobile" || action == "getVcodeAndHoldMobilenum") {
        return kCodeReplyLimit;
    }
    if (action == "getRecvingInfo") {
        return kReceivingListLimit;
    }
    return kShortReplyLimit;
}

}  // namespace vorpa
