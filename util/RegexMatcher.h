#pragma once

// Compiles one pattern over one GBK subject, runs it once and answers for its matches.
// Indexes are 1-based; every failure gives a neutral result (0 or the empty text).
//
// The engine is PCRE2 in UTF mode over the UTF-8 form of the texts, so a two-byte character
// is one character to the pattern. Matches are kept as offsets into that UTF-8 subject and a
// text is converted back to GBK only when asked for. A subject that arrives in UTF-8 can be
// given as it is (compileUtf8Subject).

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vorpa {

// How a pattern is applied; by default without regard to case, with "^" and "$" at every line
// and every match collected, which is what the reply patterns are written for.
struct MatchOptions {
    bool caseSensitive = false;
    // "^" and "$" also at line breaks.
    bool multiline = true;
    // Every match, not only the first.
    bool global = true;
    // Every "#引号" of the pattern stands for a double quote.
    bool quotePlaceholder = false;
};

class RegexMatcher {
  public:
    RegexMatcher();
    ~RegexMatcher();
    RegexMatcher(const RegexMatcher&) = delete;
    RegexMatcher& operator=(const RegexMatcher&) = delete;

    // Compiles `pattern` and collects its matches in `subject` (all of them when
    // `options.global`, else the first), replacing what an earlier compile held. `.` never
    // matches a line feed. False, with no matches, for an invalid pattern or a pattern or
    // subject that is not GBK.
    bool compile(std::string_view pattern, std::string_view subject, MatchOptions options = {});
    // compile(pattern, utf8ToLocal(utf8Subject), ...) for a subject that arrived in UTF-8,
    // without its round trip through GBK when it is well-formed UTF-8 free of NUL bytes: the
    // engine then reads it as it is (checked once here) and only the texts asked for are
    // converted, as utf8ToLocal converts. A character that the round trip would change (one
    // GBK lacks becomes "?") then stays itself for the pattern, still one character; the
    // routes differ only for a pattern that tells it from what the round trip makes of it
    // (`\?`, `[^?]`, a caseless "k", which also takes the Kelvin sign). The project pattern
    // cannot. Any other subject takes the GBK route, exactly as compile.
    bool compileUtf8Subject(std::string_view pattern, std::string_view utf8Subject,
                            MatchOptions options = {});
    // compileUtf8Subject without reading the subject as characters at all: the engine runs over
    // its bytes as they arrived (up to the first NUL), unchecked, and only the texts asked for
    // are converted, each as utf8ToLocal converts it. That gives what compileUtf8Subject gives
    // for every subject, well-formed or not, when the pattern is made of ASCII literals other
    // than "?" (none of them a letter whose caseless form reaches beyond ASCII: k, s), groups
    // and lazy `.*?`, and starts and ends with a literal: then a match can begin and end only
    // at ASCII bytes, which stand at the same places in the GBK form, and no character of the
    // subject, whatever the round trip makes of it, can stand in for a literal. The caller
    // vouches for the pattern; the project pattern is one such.
    // The subject is taken over, not copied: a reply of megabytes costs no second buffer.
    bool compileUtf8SubjectAsBytes(std::string_view pattern, std::string utf8Subject);
    // The pattern as compiled (placeholders replaced); empty before the first compile.
    std::string pattern() const;
    // The subject with the collected matches replaced. In `replacement`, `$1`..`$99` stand for
    // a group's text (two digits when they name a group, else one; empty for a group that took
    // no part), `$&` for the match, `` $` `` and `$'` for the subject before and after it, `$$`
    // for "$"; any other "$" stays as it is. Empty after a failed compile.
    std::string replace(std::string_view replacement) const;
    int matchCount() const;
    std::string matchText(int index) const;
    // Empty for a group that took no part in the match.
    std::string subMatchText(int matchIndex, int groupIndex) const;
    // subMatchText into `out`, whose storage is reused: for loops over many matches.
    void readSubMatchText(int matchIndex, int groupIndex, std::string& out) const;
    // The pattern's number of groups once there is a match, else 0.
    int subMatchCount() const;

  private:
    // Start and end offsets into subject_ of group `group` (0 = whole match) of match `match`
    // (both 0-based, both in range).
    std::size_t spanStart(int match, int group) const;
    std::size_t spanEnd(int match, int group) const;
    // GBK text of a span into `out`; empty for a group that took no part.
    void readSpanText(std::size_t start, std::size_t end, std::string& out) const;
    // Appends the GBK expansion of `replacement` (UTF-8) for match `match` to `out`.
    void expandReplacement(std::string_view replacement, int match, std::string& out) const;
    // Keeps the pattern (placeholders replaced) and gives its UTF-8 form; false when it is
    // not GBK.
    bool takePattern(std::string_view pattern, bool quotePlaceholder, std::string& patternUtf8);
    // Runs the pattern over subject_ and keeps the outcome.
    bool execute(std::string_view patternUtf8, const MatchOptions& options);
    bool runMatches(std::string_view patternUtf8, const MatchOptions& options);
    // Offset of the next place to try after an empty match at `pos`.
    std::size_t nextStart(std::size_t pos) const;
    void reset();

    std::string pattern_;               // GBK, placeholder replaced; empty before a compile
    std::string subject_;               // UTF-8 form of the last subject, well-formed unless
                                        // bytes_
    std::vector<std::size_t> offsets_;  // per match: start, end of groups 0..groupCount_
    int groupCount_ = 0;
    int matchCount_ = 0;
    bool global_ = true;
    bool executed_ = false;  // the last compile produced a match collection
    bool bytes_ = false;     // the engine read subject_ as bytes (compileUtf8SubjectAsBytes)
};

}  // namespace vorpa
