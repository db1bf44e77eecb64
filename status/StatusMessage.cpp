/*
 * Finds the keyword row that a result text matches and writes that row's message, converted to
 * GBK, into one status bar part.
 */
#include "status/StatusMessage.h"

#include <cstddef>
#include <optional>

#include "seam/WindowRules.h"
#include "service/ResultKeywordSearch.h"
#include "util/Encoding.h"

namespace vorpa {
namespace {

void showRow(MainWindow& window, std::optional<std::size_t> row) {
    if (row) {
        // The row is a direct index into kResultKeywords, so both searches must return positions
        // in that same table.
        showStatus(window, kResultKeywords[*row].message);
    }
}

}  // namespace

void showStatus(MainWindow& window, std::string_view utf8Message) {
    window.setStatusText(window_rules::kMessagePart, utf8ToLocal(utf8Message));
}

void showResultMessage(MainWindow& window, std::string_view text) {
    showRow(window, findResultKeyword(text));
}

void showResultMessageForUtf8(MainWindow& window, std::string_view utf8Text) {
    showRow(window, findResultKeywordInUtf8(utf8Text));
}

}  // namespace vorpa
