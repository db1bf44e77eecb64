/*
 * Maps a kind of history event to its fixed lower-case name through a switch without a default, so
 * a compiler that warns about unhandled enumerators reports a kind added without a name.
 */
#include "history/HistoryRecorder.h"

namespace vorpa {

std::string_view historyKindName(HistoryKind kind) {
    switch (kind) {
        case HistoryKind::Login:
            return "login";
        case HistoryKind::Rental:
            return "rental";
        case HistoryKind::Sms:
            return "sms";
        case HistoryKind::Release:
            return "release";
        case HistoryKind::ReleaseAll:
            return "release-all";
        case HistoryKind::Blacklist:
            return "blacklist";
        case HistoryKind::ClearBlacklist:
            return "clear-blacklist";
        case HistoryKind::Hold:
            return "hold";
        case HistoryKind::Transfer:
            return "transfer";
    }
    // Reached only by a value outside the enumerators.
    return "unknown";
}

}  // namespace vorpa
