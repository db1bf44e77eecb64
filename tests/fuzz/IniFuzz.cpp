// INI text: a value written into any text is read back as written (blanks around it aside),
// writing it again changes nothing, and no other section's or key's value moves. Also the
// leading integer of a value against a plain reading.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tests/fuzz/FuzzCheck.h"
#include "util/IniFile.h"
#include "util/IniText.h"

namespace {

using vorpa::fuzz::dump;

// The result is a view into the argument's own bytes, so it is valid only as long as they are. A
// text without a NUL comes back whole.
std::string_view cutAtNul(std::string_view s) {
    const auto nul = s.find('\0');
    return nul == std::string_view::npos ? s : s.substr(0, nul);
}

bool oneLine(std::string_view s) {
    return s.find_first_of("\r\n") == std::string_view::npos;
}

// What writeIniValue accepts to write.
bool storable(std::string_view section, std::string_view key, std::string_view value) {
    // The empty test comes first because front() needs at least one character. An "=" would end
    // the key early when the line is read back, and a leading "[" or ";" would make the line look
    // like a section header or a comment. An empty section or value is accepted.
    return !key.empty() && key.find('=') == std::string_view::npos && key.front() != '[' &&
           key.front() != ';' && oneLine(section) && oneLine(key) && oneLine(value);
}

void report(std::string_view content, std::string_view section, std::string_view key,
            std::string_view value, std::string_view written) {
    dump("content", content);
    dump("section", section);
    dump("key", key);
    dump("value", value);
    dump("written", written);
}

// A value as the private-profile reader gives it back: one enclosing pair of the same quote
// (double or single) dropped.
std::string_view unquoted(std::string_view value) {
    // The size test keeps a lone quote, which would otherwise match itself as both ends. "ab" in
    // double quotes gives ab, mismatched quotes stay, and of two nested pairs just the outer one
    // goes.
    const bool quoted = value.size() >= 2 && (value[0] == '"' || value[0] == '\'') &&
                        value[value.size() - 1] == value[0];
    return quoted ? value.substr(1, value.size() - 2) : value;
}

// Blanks, a sign, decimal digits; saturated at the limits of int.
int plainLeadingInt(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) {
        ++i;
    }
    const bool negative = i < s.size() && s[i] == '-';
    // One sign at most is skipped, so "+-5" stops at the "-" with no digits read and gives 0, as
    // does an empty text.
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
        ++i;
    }
    long long magnitude = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        // The cap of 2^40 lies far above INT_MAX, yet ten times it plus 9 still fits long long, so
        // a digit run of any length cannot overflow. "99999999999999" stays at the cap and is
        // clamped to INT_MAX below.
        magnitude = std::min<long long>(magnitude * 10 + (s[i] - '0'), 1LL << 40);
    }
    const long long value = negative ? -magnitude : magnitude;
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider provider(data, size);
    const std::string sectionInput = provider.ConsumeRandomLengthString(16);
    const std::string keyInput = provider.ConsumeRandomLengthString(16);
    // The temporary string lives until the end of this statement, long enough for its cut view to
    // be copied into value.
    const std::string value(cutAtNul(provider.ConsumeRandomLengthString(24)));
    const std::string otherSection = provider.ConsumeRandomLengthString(16);
    const std::string otherKey = provider.ConsumeRandomLengthString(16);
    // Taken last, so the text being edited gets whatever the short names and the value leave over.
    const std::string content = provider.ConsumeRemainingBytesAsString();

    // Checked ahead of the storable() filter, so values holding line breaks are tried too.
    FUZZ_CHECK(vorpa::parseLeadingInt(value) == plainLeadingInt(value));

    // Cut before trimming: blanks in front of a NUL become trailing blanks only once the rest is
    // gone. Both views point into the input strings above, which outlive them.
    const std::string_view section = vorpa::ini::trim(cutAtNul(sectionInput));
    const std::string_view key = vorpa::ini::trim(cutAtNul(keyInput));
    if (!storable(section, key, value)) {
        return 0;
    }
    const std::string written = vorpa::ini::withValue(content, section, key, value);
    const auto read = vorpa::ini::findValue(written, section, key);
    // Trimming comes before unquoting, so blanks inside the quotes are expected to survive.
    if (!read || *read != unquoted(vorpa::ini::trim(value))) {
        report(content, section, key, value, written);
        FUZZ_CHECK(!"a written value reads back");
    }
    // The whole text is compared, not just the value, so a duplicated line or added blank would
    // show.
    if (vorpa::ini::withValue(written, section, key, value) != written) {
        report(content, section, key, value, written);
        FUZZ_CHECK(!"writing the same value again changes nothing");
    }
    // Only a match of both section and key exempts the other entry, since its value was meant to
    // change.
    const bool sameEntry = vorpa::ini::sameName(vorpa::ini::trim(otherSection), section) &&
                           vorpa::ini::sameName(vorpa::ini::trim(otherKey), key);
    // Missing entries compare as empty optionals, so one that appears or vanishes through the
    // write fails as well.
    if (!sameEntry && vorpa::ini::findValue(content, otherSection, otherKey) !=
                          vorpa::ini::findValue(written, otherSection, otherKey)) {
        report(content, section, key, value, written);
        dump("other section", otherSection);
        dump("other key", otherKey);
        FUZZ_CHECK(!"writing one value leaves every other value as it was");
    }
    return 0;
}
