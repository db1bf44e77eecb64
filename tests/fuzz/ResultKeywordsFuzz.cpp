// The result-keyword search: the one-pass search against a plain search for each keyword in
// table order (character walk, a byte of 0x80 or above leading a pair), and the UTF-8 route
// against the GBK route over the converted text.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "service/ResultKeywordSearch.h"
#include "service/ResultKeywords.h"
#include "tests/fuzz/FuzzCheck.h"
#include "util/Encoding.h"

namespace {

using vorpa::fuzz::dump;

bool containsAtCharacter(std::string_view text, std::string_view keyword) {
    for (std::size_t pos = 0; pos < text.size();) {
        // Near the end substr() gives fewer bytes than the keyword, so the comparison fails
        // without a bounds check.
        if (text.substr(pos, keyword.size()) == keyword) {
            return true;
        }
        // Stepping over the pair keeps a trail byte from starting a match: in B0 41 42 the walk
        // goes from 0 to 2, so "A" (41) is not found. A lead byte at the very end counts as one
        // character.
        pos += static_cast<unsigned char>(text[pos]) >= 0x80 && pos + 1 < text.size() ? 2 : 1;
    }
    return false;
}

std::optional<std::size_t> plainSearch(std::string_view local) {
    local = local.substr(0, local.find('\0'));
    // The lowest row wins, wherever its keyword stands: with row 3's keyword at the start of the
    // text and row 0's at the end, the answer is 0.
    for (std::size_t row = 0; row < vorpa::kResultKeywords.size(); ++row) {
        if (containsAtCharacter(local, vorpa::kResultKeywords[row].keyword)) {
            return row;
        }
    }
    return std::nullopt;
}

void print(const char* label, std::optional<std::size_t> row) {
    // The string copy supplies the terminating NUL that %s needs and lives until the call returns.
    std::fprintf(stderr, "%s: %s\n", label,
                 row ? std::string(vorpa::kResultKeywords[*row].keyword).c_str() : "(none)");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // The raw bytes are searched as they come, valid GBK or not.
    const auto found = vorpa::findResultKeyword(input);
    const auto expected = plainSearch(input);
    if (found != expected) {
        dump("text", input);
        print("one pass", found);
        print("plain search", expected);
        FUZZ_CHECK(!"the one-pass search finds what the plain search finds");
    }
    // The same bytes are now taken as UTF-8.
    const std::string local = vorpa::utf8ToLocal(input);
    const auto viaUtf8 = vorpa::findResultKeywordInUtf8(input);
    const auto viaLocal = vorpa::findResultKeyword(local);
    if (viaUtf8 != viaLocal) {
        dump("utf8", input);
        dump("local", local);
        print("utf8 route", viaUtf8);
        print("gbk route", viaLocal);
        FUZZ_CHECK(!"the UTF-8 route finds what the GBK route finds");
    }
    return 0;
}
