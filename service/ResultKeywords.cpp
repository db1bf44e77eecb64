/*
 * Tests a text against the keyword table row by row; without a match the status text stays as it
 * was.
 */
#include "service/ResultKeywords.h"

#include "util/Encoding.h"
#include "util/Text.h"

namespace vorpa {

void showResultMessage(MainWindow& window, std::string_view text) {
    for (const auto& row : kResultKeywords) {
        if (text::find(text, row.keyword) != -1) {
            window.setStatusText(1, utf8ToLocal(row.message));
            return;
        }
    }
}

}  // namespace vorpa
