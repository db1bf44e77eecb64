// The regular-expression matcher. The project pattern over a reply answers the same through the
// UTF-8 route (compileUtf8Subject) as through the GBK route (compile over the GBK form), read
// either way round; the quote placeholder is replaced wherever it starts a character as the
// engine reads the pattern; a literal pattern replaces what the text replacement replaces in
// GBK text that both read alike (no 0x80 byte, whose one-byte "€" the text walk does not know).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tests/fuzz/FuzzCheck.h"
#include "util/Encoding.h"
#include "util/GbkCodec.h"
#include "util/RegexMatcher.h"
#include "util/Text.h"

namespace {

using vorpa::RegexMatcher;
using vorpa::fuzz::dump;

constexpr std::string_view kProjectPattern = R"re({"ID":(.*?),"Money":.*?,"Title":"(.*?)",)re";
const std::string kQuotePlaceholder = "#\xD2\xFD\xBA\xC5";  // "#引号" in GBK

struct Answers {
    bool compiled = false;
    int matchCount = 0;
    int subMatchCount = 0;
    std::vector<std::string> texts;
    std::string replaced;
    bool operator==(const Answers&) const = default;
};

Answers answersOf(const RegexMatcher& matcher, bool compiled) {
    Answers a{compiled, matcher.matchCount(), matcher.subMatchCount(), {}, {}};
    for (int m = 1; m <= a.matchCount; ++m) {
        a.texts.push_back(matcher.matchText(m));
        for (int g = 1; g <= a.subMatchCount; ++g) {
            a.texts.push_back(matcher.subMatchText(m, g));
        }
    }
    a.replaced = matcher.replace("<$2=$1>");
    return a;
}

void checkRoutes(std::string_view utf8Subject, std::string_view localSubject) {
    RegexMatcher viaUtf8;
    RegexMatcher viaLocal;
    const Answers a = answersOf(viaUtf8, viaUtf8.compileUtf8Subject(kProjectPattern, utf8Subject));
    const Answers b = answersOf(viaLocal, viaLocal.compile(kProjectPattern, localSubject));
    if (!(a == b)) {
        dump("utf8 subject", utf8Subject);
        dump("local subject", localSubject);
        std::fprintf(stderr, "utf8 route: %d matches, local route: %d\n", a.matchCount,
                     b.matchCount);
        FUZZ_CHECK(!"the project pattern answers alike on both routes");
    }
}

// Length of the character at `pos` as GBK code page 936 reads it: 0x81..0xFE lead a pair,
// every other byte (0x80 "€" included) stands alone.
std::size_t engineCharacterLength(std::string_view s, std::size_t pos) {
    const auto b = static_cast<unsigned char>(s[pos]);
    return b >= 0x81 && b <= 0xFE && pos + 1 < s.size() ? 2 : 1;
}

std::string withPlaceholderReplaced(std::string_view pattern) {
    std::string out;
    for (std::size_t pos = 0; pos < pattern.size();) {
        if (pattern.substr(pos, kQuotePlaceholder.size()) == kQuotePlaceholder) {
            out.push_back('"');
            pos += kQuotePlaceholder.size();
        } else {
            const std::size_t length = engineCharacterLength(pattern, pos);
            out.append(pattern.substr(pos, length));
            pos += length;
        }
    }
    return out;
}

bool isGbk(std::string_view s) {
    std::string ignored;
    return vorpa::gbk::appendUtf8(s, ignored);
}

void checkPlaceholder(std::string_view pattern) {
    pattern = vorpa::text::untilNul(pattern);
    if (!isGbk(pattern)) {
        return;
    }
    RegexMatcher matcher;
    matcher.compile(pattern, "x", {.quotePlaceholder = true});
    if (matcher.pattern() != withPlaceholderReplaced(pattern)) {
        dump("pattern", pattern);
        dump("compiled", matcher.pattern());
        FUZZ_CHECK(!"the placeholder is replaced wherever it starts a character");
    }
}

// The literal as a pattern: ASCII punctuation escaped, two-byte characters as they are.
std::string escaped(std::string_view literal) {
    std::string out;
    for (std::size_t pos = 0; pos < literal.size();) {
        const std::size_t length = engineCharacterLength(literal, pos);
        const char c = literal[pos];
        const bool plain = length == 2 || static_cast<unsigned char>(c) >= 0x80 ||
                           (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
                           (c >= 'A' && c <= 'Z') || c == ' ';
        if (!plain) {
            out.push_back('\\');
        }
        out.append(literal.substr(pos, length));
        pos += length;
    }
    return out;
}

void checkLiteral(std::string_view literal, std::string_view subject) {
    const bool comparable = !literal.empty() && literal.find('\0') == std::string_view::npos &&
                            subject.find('\0') == std::string_view::npos &&
                            literal.find('\x80') == std::string_view::npos &&
                            subject.find('\x80') == std::string_view::npos && isGbk(literal) &&
                            isGbk(subject);
    if (!comparable) {
        return;
    }
    RegexMatcher matcher;
    FUZZ_CHECK(matcher.compile(escaped(literal), subject, {.caseSensitive = true}));
    const std::string byMatcher = matcher.replace("<>");
    const std::string byText = vorpa::text::replace(subject, literal, "<>");
    if (byMatcher != byText) {
        dump("literal", literal);
        dump("subject", subject);
        dump("matcher", byMatcher);
        dump("text", byText);
        FUZZ_CHECK(!"a literal pattern replaces what the text replacement replaces");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // The input as a reply in UTF-8, and as one in GBK.
    checkRoutes(input, vorpa::utf8ToLocal(input));
    if (input.find('\0') == std::string_view::npos && isGbk(input)) {
        checkRoutes(vorpa::localToUtf8(input), input);
    }
    checkPlaceholder(input);
    // The first line as a literal, the rest as the subject.
    const auto newline = input.find('\n');
    if (newline != std::string_view::npos) {
        checkLiteral(input.substr(0, newline), input.substr(newline + 1));
    }
    return 0;
}
