/*
 * Splits seconds by division and remainder, padding every field but the first to two digits.
 */
#include "util/DurationText.h"

namespace vorpa {
namespace {

std::string twoDigits(std::int64_t n) {
    std::string text = std::to_string(n);
    return text.size() < 2 ? std::string(2 - text.size(), '0') + text : text;
}

}  // namespace

std::string durationText(std::int64_t seconds) {
    if (seconds >= 3600) {
        // 3725 gives 1, 62 % 60 = 2 and 5: "1:02:05".
        return std::to_string(seconds / 3600) + ':' + twoDigits(seconds / 60 % 60) + ':' +
               twoDigits(seconds % 60);
    }
    return std::to_string(seconds / 60) + ':' + twoDigits(seconds % 60);
}

}  // namespace vorpa
