#include "board/BoardTexts.h"

#include <algorithm>

#include "protocol/CodeReply.h"
#include "service/ResultKeywordSearch.h"
#include "util/Encoding.h"
#include "util/Text.h"

namespace vorpa {

std::string refusalMessage(std::string_view gbkReply) {
    if (const auto row = findResultKeyword(gbkReply)) {
        return utf8ToLocal(kResultKeywords[*row].message);
    }
    const std::string_view text = text::untilNul(gbkReply);
    return std::string(text.substr(0, std::min(text.find_first_of("\r\n"), text.size())));
}

std::string rowStateText(const BoardRow& row) {
    switch (row.state) {
        case RowState::Waiting:
            return utf8ToLocal(codePollingProgress(row.requests));
        case RowState::Arrived:
            return utf8ToLocal("短信已到");
        case RowState::Kept:
            return utf8ToLocal("已保留，等第二条短信");
        case RowState::Released:
            return utf8ToLocal("已释放");
        case RowState::Blacklisted:
            return utf8ToLocal("已加黑");
        case RowState::GaveUp:
            return utf8ToLocal("已放弃");
        case RowState::Refused:
            return refusalMessage(row.refusal);
    }
    return {};
}

std::string rowReason(const BoardRow& row) {
    return row.failure.empty() ? row.notice : row.failure;
}

std::string_view rowStateName(RowState state) {
    switch (state) {
        case RowState::Waiting:
            return "waiting";
        case RowState::Arrived:
            return "arrived";
        case RowState::Kept:
            return "kept";
        case RowState::Released:
            return "released";
        case RowState::Blacklisted:
            return "blacklisted";
        case RowState::GaveUp:
            return "gave-up";
        case RowState::Refused:
            return "refused";
    }
    return "unknown";
}

}  // namespace vorpa
