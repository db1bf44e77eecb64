#include "protocol/ServiceReply.h"

#include "history/HistoryRecorder.h"
#include "service/ResultKeywordSearch.h"
#include "util/Encoding.h"
#include "util/Text.h"
#include "util/Utf8Check.h"

namespace vorpa {
namespace {

// The reason given when a whole answer with a good status held nothing at all.
constexpr std::string_view kEmptyAnswer = "服务的回复是空的";

}  // namespace

bool isFailedExchange(const ServiceReply& reply) {
    if (!reply.completed || reply.status == 0 || text::untilNul(reply.text).empty()) {
        return true;
    }
    return reply.status >= 400 && !findResultKeywordInUtf8(reply.text);
}

std::string failureReason(const ServiceReply& reply) {
    if (reply.failure.failed()) {
        return describeFailure(reply.failure);
    }
    return isFailedExchange(reply) ? utf8ToLocal(kEmptyAnswer) : std::string();
}

std::string refusalOutcome(std::string_view reply) {
    if (const auto row = findResultKeywordInUtf8(reply)) {
        return std::string(kResultKeywords[*row].keyword);
    }
    return std::string(kOutcomeRefused);
}

std::string replyTextForHistory(std::string_view reply) {
    const std::string_view text = text::untilNul(reply);
    return isNulFreeUtf8(text) ? std::string(text) : localToUtf8(utf8ToLocal(text));
}

}  // namespace vorpa
