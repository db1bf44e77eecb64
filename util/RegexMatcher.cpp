#include "util/RegexMatcher.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <memory>

#include "util/Encoding.h"
#include "util/GbkCodec.h"
#include "util/Text.h"
#include "util/Utf8Check.h"

namespace vorpa {
namespace {

// Owning handles of the PCRE2 objects one compile needs.
struct CodeFree {
    void operator()(pcre2_code* p) const { pcre2_code_free(p); }
};
struct CompileContextFree {
    void operator()(pcre2_compile_context* p) const { pcre2_compile_context_free(p); }
};
struct MatchContextFree {
    void operator()(pcre2_match_context* p) const { pcre2_match_context_free(p); }
};
struct MatchDataFree {
    void operator()(pcre2_match_data* p) const { pcre2_match_data_free(p); }
};
struct JitStackFree {
    void operator()(pcre2_jit_stack* p) const { pcre2_jit_stack_free(p); }
};
using Code = std::unique_ptr<pcre2_code, CodeFree>;
using CompileContext = std::unique_ptr<pcre2_compile_context, CompileContextFree>;
using MatchContext = std::unique_ptr<pcre2_match_context, MatchContextFree>;
using MatchData = std::unique_ptr<pcre2_match_data, MatchDataFree>;
using JitStack = std::unique_ptr<pcre2_jit_stack, JitStackFree>;

constexpr PCRE2_SIZE kJitStackStart = 32 * 1024;
constexpr PCRE2_SIZE kJitStackMax = 4 * 1024 * 1024;

struct CompiledPattern {
    Code code;
    bool jit = false;  // compiled for the JIT too; else the interpreter runs
};

// Script engines end a line at a carriage return as well as at a line feed, for the anchors
// only: in multiline mode `^` holds at the start and after either, `$` at the end and before
// either, also between the two of a CRLF. PCRE2's newline setting would change `.` too (and
// takes CRLF as one break), so each anchor becomes a lookaround instead. Escapes, character
// classes, \Q..\E quoting, comments and `(?^` options are copied as they are.
std::string withScriptLineAnchors(std::string_view pattern) {
    constexpr std::string_view kLineStart = "(?<![^\\r\\n])";
    constexpr std::string_view kLineEnd = "(?![^\\r\\n])";
    std::string out;
    out.reserve(pattern.size() + 16);
    const auto copyThrough = [&](std::size_t& i, std::string_view end) {
        const std::size_t found = pattern.find(end, i);
        const std::size_t stop =
            found == std::string_view::npos ? pattern.size() : found + end.size();
        out.append(pattern.substr(i, stop - i));
        i = stop;
    };
    bool inClass = false;
    std::size_t i = 0;
    while (i < pattern.size()) {
        const char c = pattern[i];
        const char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
        if (c == '\\' && next == 'Q') {
            copyThrough(i, "\\E");
        } else if (c == '\\') {
            out.append(pattern.substr(i, 2));
            i += 2;
        } else if (inClass) {
            if (c == '[' && (next == ':' || next == '.' || next == '=')) {
                copyThrough(i, std::string{next, ']'});  // [:alpha:] and its kin
                continue;
            }
            inClass = c != ']';
            out.push_back(c);
            ++i;
        } else if (c == '[') {
            // A "]" right after the opening (or after its "^") belongs to the class.
            inClass = true;
            const std::size_t start = i;
            i += next == '^' ? 2 : 1;
            if (i < pattern.size() && pattern[i] == ']') {
                ++i;
            }
            out.append(pattern.substr(start, i - start));
        } else if (c == '(' && next == '?' && pattern.substr(i, 3) == "(?#") {
            copyThrough(i, ")");
        } else if (c == '(' && pattern.substr(i, 3) == "(?^") {
            out.append("(?^");
            i += 3;
        } else {
            if (c == '^') {
                out.append(kLineStart);
            } else if (c == '$') {
                out.append(kLineEnd);
            } else {
                out.push_back(c);
            }
            ++i;
        }
    }
    return out;
}

// `.` stops only at a line feed whatever the options; `\C` could cut a character in two, so
// it is refused; `\u` and backreferences to unset groups behave as in script engines.
CompiledPattern compilePattern(std::string_view patternUtf8, bool caseSensitive, bool multiline) {
    CompileContext context(pcre2_compile_context_create(nullptr));
    if (!context) {
        return {};
    }
    pcre2_set_newline(context.get(), PCRE2_NEWLINE_LF);
    uint32_t options =
        PCRE2_UTF | PCRE2_NEVER_BACKSLASH_C | PCRE2_ALT_BSUX | PCRE2_MATCH_UNSET_BACKREF;
    options |= caseSensitive ? 0 : PCRE2_CASELESS;
    options |= multiline ? PCRE2_MULTILINE : PCRE2_DOLLAR_ENDONLY;
    int error = 0;
    PCRE2_SIZE errorOffset = 0;
    CompiledPattern compiled;
    const std::string source =
        multiline ? withScriptLineAnchors(patternUtf8) : std::string(patternUtf8);
    compiled.code.reset(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(source.data()), source.size(),
                                      options, &error, &errorOffset, context.get()));
    compiled.jit = compiled.code && pcre2_jit_compile(compiled.code.get(), PCRE2_JIT_COMPLETE) == 0;
    return compiled;
}

// Offset just past the UTF-8 character starting at `pos`.
std::size_t nextCharacter(std::string_view s, std::size_t pos) {
    ++pos;
    while (pos < s.size() && (static_cast<unsigned char>(s[pos]) & 0xC0) == 0x80) {
        ++pos;
    }
    return pos;
}

// Appends utf8ToLocal(utf8) to `out` for a text without NUL bytes (every text the matcher
// holds): the codec's tables, and the converter where they cannot answer alone.
void appendLocal(std::string_view utf8, std::string& out) {
    const std::size_t old = out.size();
    if (!gbk::appendLocal(utf8, out)) {
        out.resize(old);
        out += CodePageConverter(CodePageConverter::Direction::Utf8ToLocal).convert(utf8);
    }
}

std::string placeholder() {
    return utf8ToLocal("#引号");
}

// Length of the GBK character at `pos` as the engine reads it (code page 936): 0x81..0xFE lead
// a pair, 0x80 is the one-byte "€".
std::size_t engineCharacterLength(std::string_view s, std::size_t pos) {
    const auto b = static_cast<unsigned char>(s[pos]);
    return b >= 0x81 && b <= 0xFE && pos + 1 < s.size() ? 2 : 1;
}

// `pattern` with every placeholder that starts a character, as the engine reads the pattern,
// replaced by a double quote. The text replacement would not do: it pairs 0x80 with the next
// byte and so misses a placeholder right after a "€".
std::string withQuotes(std::string_view pattern) {
    static const std::string kPlaceholder = placeholder();
    std::string out;
    out.reserve(pattern.size());
    for (std::size_t pos = 0; pos < pattern.size();) {
        if (pattern.compare(pos, kPlaceholder.size(), kPlaceholder) == 0) {
            out.push_back('"');
            pos += kPlaceholder.size();
        } else {
            const std::size_t length = engineCharacterLength(pattern, pos);
            out.append(pattern, pos, length);
            pos += length;
        }
    }
    return out;
}

}  // namespace

RegexMatcher::RegexMatcher() = default;
RegexMatcher::~RegexMatcher() = default;

void RegexMatcher::reset() {
    pattern_.clear();
    subject_.clear();
    offsets_.clear();
    groupCount_ = 0;
    matchCount_ = 0;
    executed_ = false;
}

bool RegexMatcher::compile(std::string_view pattern, std::string_view subject,
                           MatchOptions options) {
    reset();
    global_ = options.global;
    std::string patternUtf8;
    if (!takePattern(pattern, options.quotePlaceholder, patternUtf8)) {
        return false;
    }
    if (!gbk::appendUtf8(text::untilNul(subject), subject_)) {
        subject_.clear();
        return false;
    }
    return execute(patternUtf8, options);
}

bool RegexMatcher::compileUtf8Subject(std::string_view pattern, std::string_view utf8Subject,
                                      MatchOptions options) {
    if (!isNulFreeUtf8(utf8Subject)) {
        return compile(pattern, utf8ToLocal(utf8Subject), options);
    }
    reset();
    global_ = options.global;
    std::string patternUtf8;
    if (!takePattern(pattern, options.quotePlaceholder, patternUtf8)) {
        return false;
    }
    subject_.assign(utf8Subject);
    return execute(patternUtf8, options);
}

bool RegexMatcher::takePattern(std::string_view pattern, bool quotePlaceholder,
                               std::string& patternUtf8) {
    const std::string_view rawPattern = text::untilNul(pattern);
    std::string patternLocal = quotePlaceholder ? withQuotes(rawPattern) : std::string(rawPattern);
    if (!gbk::appendUtf8(patternLocal, patternUtf8)) {
        return false;
    }
    pattern_ = std::move(patternLocal);
    return true;
}

bool RegexMatcher::execute(std::string_view patternUtf8, const MatchOptions& options) {
    if (!runMatches(patternUtf8, options)) {
        offsets_.clear();
        matchCount_ = 0;
        groupCount_ = 0;
        return false;
    }
    executed_ = true;
    return true;
}

bool RegexMatcher::runMatches(std::string_view patternUtf8, const MatchOptions& options) {
    const CompiledPattern compiled =
        compilePattern(patternUtf8, options.caseSensitive, options.multiline);
    const Code& code = compiled.code;
    if (!code) {
        return false;
    }
    uint32_t captures = 0;
    pcre2_pattern_info(code.get(), PCRE2_INFO_CAPTURECOUNT, &captures);
    const MatchData matchData(pcre2_match_data_create_from_pattern(code.get(), nullptr));
    const MatchContext matchContext(pcre2_match_context_create(nullptr));
    const JitStack jitStack(pcre2_jit_stack_create(kJitStackStart, kJitStackMax, nullptr));
    if (!matchData || !matchContext) {
        return false;
    }
    if (jitStack) {
        pcre2_jit_stack_assign(matchContext.get(), nullptr, jitStack.get());
    }
    const auto* subject = reinterpret_cast<PCRE2_SPTR>(subject_.data());
    const std::size_t pairs = static_cast<std::size_t>(captures) + 1;
    std::size_t start = 0;
    while (start <= subject_.size()) {
        // The subject is well-formed UTF-8: it came out of the GBK table or was checked.
        int rc = compiled.jit ? pcre2_jit_match(code.get(), subject, subject_.size(), start, 0,
                                                matchData.get(), matchContext.get())
                              : PCRE2_ERROR_JIT_BADOPTION;
        if (!compiled.jit || rc == PCRE2_ERROR_JIT_STACKLIMIT) {
            rc =
                pcre2_match(code.get(), subject, subject_.size(), start,
                            PCRE2_NO_UTF_CHECK | PCRE2_NO_JIT, matchData.get(), matchContext.get());
        }
        if (rc == PCRE2_ERROR_NOMATCH) {
            break;
        }
        if (rc < 0) {
            return false;  // the match limits were reached: no trustworthy collection
        }
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(matchData.get());
        offsets_.insert(offsets_.end(), ovector, ovector + 2 * pairs);
        ++matchCount_;
        if (!global_) {
            break;
        }
        // Go on from the end of the match; after an empty one, one character further.
        const std::size_t end = ovector[1];
        if (end > start && end > ovector[0]) {
            start = end;
        } else if (end >= subject_.size()) {
            break;
        } else {
            start = nextCharacter(subject_, std::max(end, start));
        }
    }
    groupCount_ = static_cast<int>(captures);
    return true;
}

std::string RegexMatcher::pattern() const {
    return pattern_;
}

std::size_t RegexMatcher::spanStart(int match, int group) const {
    const auto pairs = static_cast<std::size_t>(groupCount_) + 1;
    return offsets_[static_cast<std::size_t>(match) * pairs * 2 +
                    static_cast<std::size_t>(group) * 2];
}

std::size_t RegexMatcher::spanEnd(int match, int group) const {
    const auto pairs = static_cast<std::size_t>(groupCount_) + 1;
    return offsets_[static_cast<std::size_t>(match) * pairs * 2 +
                    static_cast<std::size_t>(group) * 2 + 1];
}

void RegexMatcher::readSpanText(std::size_t start, std::size_t end, std::string& out) const {
    out.clear();
    if (start == PCRE2_UNSET || end == PCRE2_UNSET || start >= end || end > subject_.size()) {
        return;
    }
    appendLocal(std::string_view(subject_).substr(start, end - start), out);
}

int RegexMatcher::matchCount() const {
    return matchCount_;
}

std::string RegexMatcher::matchText(int index) const {
    std::string text;
    if (index >= 1 && index <= matchCount_) {
        readSpanText(spanStart(index - 1, 0), spanEnd(index - 1, 0), text);
    }
    return text;
}

std::string RegexMatcher::subMatchText(int matchIndex, int groupIndex) const {
    std::string text;
    readSubMatchText(matchIndex, groupIndex, text);
    return text;
}

void RegexMatcher::readSubMatchText(int matchIndex, int groupIndex, std::string& out) const {
    if (matchIndex < 1 || matchIndex > matchCount_ || groupIndex < 1 || groupIndex > groupCount_) {
        out.clear();
        return;
    }
    readSpanText(spanStart(matchIndex - 1, groupIndex), spanEnd(matchIndex - 1, groupIndex), out);
}

int RegexMatcher::subMatchCount() const {
    return matchCount_ > 0 ? groupCount_ : 0;
}

void RegexMatcher::expandReplacement(std::string_view replacement, int match,
                                     std::string& out) const {
    const auto appendSpan = [&](std::size_t start, std::size_t end) {
        if (start != PCRE2_UNSET && end != PCRE2_UNSET && start < end && end <= subject_.size()) {
            out.append(subject_, start, end - start);
        }
    };
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    std::size_t i = 0;
    while (i < replacement.size()) {
        const char c = replacement[i];
        if (c != '$' || i + 1 == replacement.size()) {
            out.push_back(c);
            ++i;
            continue;
        }
        const char next = replacement[i + 1];
        if (next == '$') {
            out.push_back('$');
            i += 2;
        } else if (next == '&') {
            appendSpan(spanStart(match, 0), spanEnd(match, 0));
            i += 2;
        } else if (next == '`') {
            appendSpan(0, spanStart(match, 0));
            i += 2;
        } else if (next == '\'') {
            appendSpan(spanEnd(match, 0), subject_.size());
            i += 2;
        } else if (isDigit(next)) {
            // Two digits when they name a group, else one digit when it does, else literal.
            const int one = next - '0';
            const bool hasTwo = i + 2 < replacement.size() && isDigit(replacement[i + 2]);
            const int two = hasTwo ? one * 10 + (replacement[i + 2] - '0') : 0;
            if (hasTwo && two >= 1 && two <= groupCount_) {
                appendSpan(spanStart(match, two), spanEnd(match, two));
                i += 3;
            } else if (one >= 1 && one <= groupCount_) {
                appendSpan(spanStart(match, one), spanEnd(match, one));
                i += 2;
            } else {
                out.push_back('$');
                ++i;
            }
        } else {
            out.push_back('$');
            ++i;
        }
    }
}

std::string RegexMatcher::replace(std::string_view replacement) const {
    std::string replacementUtf8;
    if (!executed_ || !gbk::appendUtf8(text::untilNul(replacement), replacementUtf8)) {
        return {};
    }
    std::string resultUtf8;
    resultUtf8.reserve(subject_.size());
    std::size_t copied = 0;
    for (int match = 0; match < matchCount_; ++match) {
        const std::size_t start = spanStart(match, 0);
        if (start < copied || start > subject_.size()) {
            continue;  // a match reported before the previous end (\K): leave it out
        }
        resultUtf8.append(subject_, copied, start - copied);
        expandReplacement(replacementUtf8, match, resultUtf8);
        copied = std::max(start, spanEnd(match, 0));
    }
    if (copied < subject_.size()) {
        resultUtf8.append(subject_, copied);
    }
    std::string result;
    appendLocal(resultUtf8, result);
    return result;
}

}  // namespace vorpa
