#pragma once

// Compiles one pattern over one GBK subject, runs it once and answers for its matches.
// Indexes are 1-based; every failure gives a neutral result (0 or the empty text).
//
// The engine is PCRE2 in UTF mode over the UTF-8 form of the texts, so a two-byte character
// is one character to the pattern. Matches are kept as offsets into that UTF-8 subject and a
// text is converted back to GBK only when asked for.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vorpa {

class RegexMatcher {
  public:
    RegexMatcher();
    ~RegexMatcher();
    RegexMatcher(const RegexMatcher&) = delete;
    RegexMatcher& operator=(const RegexMatcher&) = delete;

    // Compiles `pattern` and collects its matches in `subject` (all of them when `global`,
    // else the first), replacing what an earlier compile held. `.` never matches a line feed;
    // `quotePlaceholder` turns every "#引号" of the pattern into a double quote. False, with no
    // matches, for an invalid pattern or a pattern or subject that is not GBK.
    bool compile(std::string_view pattern, std::string_view subject, bool caseSensitive = false,
                 bool multiline = true, bool global = true, bool quotePlaceholder = false);
    // The pattern as compiled (placeholders replaced); empty before the first compile.
    std::string pattern() const;
    // The subject with the collected matches replaced; `$1`..`$99`, `$&`, `` $` ``, `$'` and
    // `$$` are expanded as script engines do. Empty after a failed compile.
    std::string replace(std::string_view replacement) const;
    int matchCount() const;
    std::string matchText(int index) const;
    // Empty for a group that took no part in the match.
    std::string subMatchText(int matchIndex, int groupIndex) const;
    // The pattern's number of groups once there is a match, else 0.
    int subMatchCount() const;

  private:
    // Start and end offsets into subject_ of group `group` (0 = whole match) of match `match`
    // (both 0-based, both in range).
    std::size_t spanStart(int match, int group) const;
    std::size_t spanEnd(int match, int group) const;
    // GBK text of a span; empty for a group that took no part.
    std::string spanText(std::size_t start, std::size_t end) const;
    // Appends the UTF-8 expansion of `replacement` for match `match` to `out`.
    void expandReplacement(std::string_view replacement, int match, std::string& out) const;
    bool runMatches(std::string_view patternUtf8, bool caseSensitive, bool multiline);
    void reset();

    std::string pattern_;               // GBK, placeholder replaced; empty before a compile
    std::string subject_;               // UTF-8 form of the last subject
    std::vector<std::size_t> offsets_;  // per match: start, end of groups 0..groupCount_
    int groupCount_ = 0;
    int matchCount_ = 0;
    bool global_ = true;
    bool executed_ = false;  // the last compile produced a match collection
};

}  // namespace vorpa
