// The text operations (search, replacement, left part, equality) and textBetween against a plain
// character-by-character walk: a byte of 0x80 or above starts a two-byte character, a match
// begins only at the start of a character, ASCII letters fold only when asked.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "protocol/TextBetween.h"
#include "tests/fuzz/FuzzCheck.h"
#include "util/Text.h"

namespace {

using vorpa::fuzz::dump;

// Splits one fuzzer input into arguments, runs the text functions and textBetween on them, and
// compares the results with slow references written here. The references cut their inputs at the
// first NUL, then step through the haystack with characterLength and test a position with
// standsAt. walkTextBetween is built from walkReplace and walkFind, so a change to either shifts
// what textBetween is held to. When a reference disagrees, report prints the arguments before the
// check fails.
std::string_view cutAtNul(std::string_view s) {
    const auto nul = s.find('\0');
    return nul == std::string_view::npos ? s : s.substr(0, nul);
}

// Needs pos < s.size(). A high byte with nothing after it counts as one byte, so pos plus the
// length never passes the end: "\xD2\xFD" gives 2, "\xD2" alone gives 1.
std::size_t characterLength(std::string_view s, std::size_t pos) {
    return static_cast<unsigned char>(s[pos]) >= 0x80 && pos + 1 < s.size() ? 2 : 1;
}

char folded(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

// Whether `needle` stands at `pos` of `s`; only its single-byte characters fold.
bool standsAt(std::string_view s, std::size_t pos, std::string_view needle, bool ignoreCase) {
    // Unsigned subtraction: pos must not exceed s.size(), or the difference wraps and the reads
    // below run past the end. Both callers loop while pos is below the size.
    if (s.size() - pos < needle.size()) {
        return false;
    }
    for (std::size_t i = 0; i < needle.size();) {
        const std::size_t length = characterLength(needle, i);
        for (std::size_t k = i; k < i + length; ++k) {
            // The second byte of a two-byte character can have the value of an ASCII letter, so
            // folding it would make two different characters equal.
            const bool fold = ignoreCase && length == 1;
            if (fold ? folded(s[pos + k]) != folded(needle[k]) : s[pos + k] != needle[k]) {
                return false;
            }
        }
        i += length;
    }
    return true;
}

// Turns a 1-based position into an index; 1, 0 and negative values mean the beginning.
std::size_t startIndex(int start) {
    return start <= 1 ? 0 : static_cast<std::size_t>(start - 1);
}

int walkFind(std::string_view haystack, std::string_view needle, int start, bool ignoreCase) {
    haystack = cutAtNul(haystack);
    needle = cutAtNul(needle);
    if (needle.empty()) {
        // An empty needle is found at 1 whatever `start` is, but not in an empty haystack.
        return haystack.empty() ? -1 : 1;
    }
    // A start inside a two-byte character is taken as the start of a character, and the walk goes
    // on from there. A start past the end leaves the loop unentered.
    for (std::size_t pos = startIndex(start); pos < haystack.size();
         pos += characterLength(haystack, pos)) {
        if (standsAt(haystack, pos, needle, ignoreCase)) {
            return static_cast<int>(pos) + 1;
        }
    }
    return -1;
}

std::string walkReplace(std::string_view source, std::string_view from, std::string_view to,
                        int start, int maxCount, bool ignoreCase) {
    source = cutAtNul(source);
    from = cutAtNul(from);
    to = cutAtNul(to);
    // An empty `from` would stand at every position and move pos by nothing, so with no limit the
    // loop below would not end.
    if (source.empty() || from.empty()) {
        return std::string(source);
    }
    std::size_t pos = startIndex(start);
    if (pos >= source.size()) {
        return std::string(source);
    }
    std::string out(source.substr(0, pos));
    int done = 0;
    while (pos < source.size()) {
        // A negative maxCount sets no limit and 0 replaces nothing. Replaced text is not searched
        // again: "aaa" with "aa" to "b" gives "ba".
        if ((maxCount < 0 || done < maxCount) && standsAt(source, pos, from, ignoreCase)) {
            out.append(to);
            pos += from.size();
            ++done;
        } else {
            const std::size_t length = characterLength(source, pos);
            out.append(source.substr(pos, length));
            pos += length;
        }
    }
    return out;
}

// "#引号" in GBK.
const std::string kQuotePlaceholder = "#\xD2\xFD\xBA\xC5";

std::string walkTextBetween(std::string_view source, std::string_view startMarker,
                            std::string_view endMarker, int startPosition, bool caseSensitive) {
    source = cutAtNul(source);
    // walkReplace also cuts the marker at its first NUL, so start.size() below is the length that
    // was really searched for.
    const std::string start = walkReplace(startMarker, kQuotePlaceholder, "\"", 1, -1, false);
    const std::string end = walkReplace(endMarker, kQuotePlaceholder, "\"", 1, -1, false);
    int p = walkFind(source, start, startPosition, !caseSensitive);
    if (p == -1) {
        return {};
    }
    // p moves to the 1-based position just after the start marker. For a"b"c with a quote as both
    // markers, p goes from 2 to 3, q is 4, and the result is the one byte at index 2.
    p += static_cast<int>(start.size());
    const int q = walkFind(source, end, p, !caseSensitive);
    // An empty end marker is found at 1, which is never beyond p, so it gives an empty result.
    if (q == -1 || q <= p) {
        return {};
    }
    return std::string(
        source.substr(static_cast<std::size_t>(p - 1), static_cast<std::size_t>(q - p)));
}

void report(std::string_view haystack, std::string_view needle, std::string_view to, int start,
            int maxCount, bool ignoreCase) {
    dump("haystack", haystack);
    dump("needle", needle);
    dump("to", to);
    std::fprintf(stderr, "start %d, maxCount %d, ignoreCase %d\n", start, maxCount, ignoreCase);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider provider(data, size);
    const bool ignoreCase = provider.ConsumeBool();
    // The range reaches below 1 and beyond the end of short haystacks. Changing the order or
    // ranges of these calls changes what saved inputs mean.
    const int start = provider.ConsumeIntegralInRange<int>(-2, 64);
    const int maxCount = provider.ConsumeIntegralInRange<int>(-1, 4);
    const std::string needle = provider.ConsumeRandomLengthString(24);
    const std::string to = provider.ConsumeRandomLengthString(12);
    const std::string haystack = provider.ConsumeRemainingBytesAsString();

    if (vorpa::text::find(haystack, needle, start, ignoreCase) !=
        walkFind(haystack, needle, start, ignoreCase)) {
        report(haystack, needle, to, start, maxCount, ignoreCase);
        FUZZ_CHECK(!"find agrees with the character walk");
    }
    if (vorpa::text::replace(haystack, needle, to, start, maxCount, ignoreCase) !=
        walkReplace(haystack, needle, to, start, maxCount, ignoreCase)) {
        report(haystack, needle, to, start, maxCount, ignoreCase);
        FUZZ_CHECK(!"replace agrees with the character walk");
    }
    // `needle` and `to` serve as the two markers here, and the flag is inverted because
    // textBetween asks for case sensitivity.
    if (vorpa::textBetween(haystack, needle, to, start, !ignoreCase) !=
        walkTextBetween(haystack, needle, to, start, !ignoreCase)) {
        report(haystack, needle, to, start, maxCount, ignoreCase);
        FUZZ_CHECK(!"textBetween agrees with the character walk");
    }
    const std::string_view cut = cutAtNul(haystack);
    // left counts bytes, not characters: 3 on two two-byte characters keeps one and a half. substr
    // stops at the end when start is larger.
    FUZZ_CHECK(vorpa::text::left(haystack, start) ==
               cut.substr(0, start <= 0 ? 0 : static_cast<std::size_t>(start)));
    FUZZ_CHECK(vorpa::text::equal(haystack, needle) == (cut == cutAtNul(needle)));
    FUZZ_CHECK(vorpa::text::untilNul(haystack) == cut);
    return 0;
}
