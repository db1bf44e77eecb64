#pragma once

// Compiles one pattern over one GBK subject, runs it once and answers for its matches.
// Indexes are 1-based; every failure gives a neutral result (0 or the empty text).

#include <string>
#include <string_view>

namespace vorpa {

class RegexMatcher {
  public:
    RegexMatcher();
    ~RegexMatcher();
    RegexMatcher(const RegexMatcher&) = delete;
    RegexMatcher& operator=(const RegexMatcher&) = delete;

    bool compile(std::string_view pattern, std::string_view subject, bool caseSensitive = false,
                 bool multiline = true, bool global = true, bool quotePlaceholder = false);
    std::string pattern() const;
    std::string replace(std::string_view replacement) const;
    int matchCount() const;
    std::string matchText(int index) const;
    std::string subMatchText(int matchIndex, int groupIndex) const;
    int subMatchCount() const;
};

}  // namespace vorpa
