#include "state/HistoryRecording.h"

#include "service/ResultKeywordSearch.h"
#include "state/AppState.h"
#include "util/Encoding.h"
#include "util/Text.h"
#include "util/Utf8Check.h"

namespace vorpa {

HistoryEvent historyEvent(const AppState& state, HistoryKind kind) {
    HistoryEvent event;
    event.kind = kind;
    event.account = localToUtf8(state.login().userId);
    return event;
}

bool isFailedExchange(const ServiceReply& reply) {
    if (!reply.completed || reply.status == 0 || text::untilNul(reply.text).empty()) {
        return true;
    }
    return reply.status >= 400 && !findResultKeywordInUtf8(reply.text);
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

bool CountingRecorder::record(const HistoryEvent& event) {
    if (target_->record(event)) {
        unsaved_.told = false;
        return true;
    }
    ++unsaved_.count;
    return false;
}

}  // namespace vorpa
