#include "protocol/TextBetween.h"

#include "util/Encoding.h"
#include "util/Text.h"

namespace vorpa {
namespace {

// Lets a caller write a marker holding double quotes without escaping them.
std::string withQuotes(std::string_view marker) {
    static const std::string kQuotePlaceholder = utf8ToLocal("#引号");
    return text::replace(marker, kQuotePlaceholder, "\"");
}

}  // namespace

std::string textBetween(std::string_view source, std::string_view startMarker,
                        std::string_view endMarker, int startPosition, bool caseSensitive) {
    source = text::untilNul(source);
    const std::string start = withQuotes(startMarker);
    const std::string end = withQuotes(endMarker);
    const bool ignoreCase = !caseSensitive;

    int p = text::find(source, start, startPosition, ignoreCase);
    if (p == -1) {
        return {};
    }
    p += static_cast<int>(start.size());
    const int q = text::find(source, end, p, ignoreCase);
    // An empty end marker is "found" at the first byte, before p: nothing lies between.
    if (q == -1 || q <= p) {
        return {};
    }
    return std::string(
        source.substr(static_cast<std::size_t>(p - 1), static_cast<std::size_t>(q - p)));
}

}  // namespace vorpa
