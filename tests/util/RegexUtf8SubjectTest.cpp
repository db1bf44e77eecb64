// RegexMatcher::compileUtf8Subject: a subject that arrives in UTF-8 must answer exactly as its
// GBK form does through compile, whichever route it takes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/Encoding.h"
#include "util/RegexMatcher.h"

namespace vorpa {
namespace {

using namespace std::string_literals;

constexpr std::string_view kProjectPattern = R"re({"ID":(.*?),"Money":.*?,"Title":"(.*?)",)re";

// Everything a compile answers, collected the same way from either route.
struct Answers {
    bool compiled = false;
    std::string pattern;
    int matchCount = 0;
    int subMatchCount = 0;
    std::vector<std::string> texts;  // per match: the whole text, then every group's text
    std::string replaced;
    bool operator==(const Answers&) const = default;
};

Answers answersOf(const RegexMatcher& matcher, bool compiled) {
    Answers a{compiled, matcher.pattern(), matcher.matchCount(), matcher.subMatchCount(), {}, {}};
    for (int m = 1; m <= a.matchCount; ++m) {
        a.texts.push_back(matcher.matchText(m));
        for (int g = 1; g <= a.subMatchCount; ++g) {
            a.texts.push_back(matcher.subMatchText(m, g));
            std::string read = "stale";
            matcher.readSubMatchText(m, g, read);
            a.texts.push_back(read);
        }
    }
    a.replaced = matcher.replace("<$1|$&>");
    return a;
}

Answers throughGbk(std::string_view pattern, std::string_view utf8Subject, MatchOptions o) {
    RegexMatcher matcher;
    const bool ok = matcher.compile(pattern, utf8ToLocal(utf8Subject), o);
    return answersOf(matcher, ok);
}

Answers asUtf8(std::string_view pattern, std::string_view utf8Subject, MatchOptions o) {
    RegexMatcher matcher;
    const bool ok = matcher.compileUtf8Subject(pattern, utf8Subject, o);
    return answersOf(matcher, ok);
}

// Subjects for both routes: valid UTF-8 (Chinese, the euro sign, characters GBK lacks) taken
// as they are, and invalid UTF-8 or a NUL, which go the GBK way.
const std::string kSubjects[] = {
    "",
    "abc",
    "中文 text\n第二行 Line",
    "价格€5 and 中\r\nx",
    "a😀b😀😀c",                             // an emoji GBK lacks: one character, read "?"
    "a\xC2\xA0z",                         // no-break space: GBK lacks it too
    "bad \xFF byte and \xE4\xB8 cut 中",  // invalid UTF-8
    "\xED\xA0\x80 surrogate",
    "before\0after"s,
    R"([{"ID":1001,"Money":1.50,"Title":"微信注册","Type":1},{"ID":"A7","Money":2,"Title":"😀表情",},)"
    R"({"id":3,"money":0,"title":"小写","q":1}])",
    R"([{"ID":1001,"Money":1.50,"Title":"微信注册","Type":1},{"ID":"A7","Money":2,"Title":"😀表情",},)"
    R"({"id":3,"money":0,"title":"x)"
    "\xFF"
    R"(y","q":1}])",  // invalid in a title
};

// Patterns whose literals are ASCII or Chinese and that cannot tell a character GBK lacks from
// the "?" it becomes (see the next test for one that can).
const std::string kPatterns[] = {
    std::string(kProjectPattern),
    "(.)",
    "^(.*)$",
    "(\\w+)",
    "([^a-z]+)",
    "(中|文)(.?)",
    "b(.*?)c",
    "(x)?y",
    "(",
};

TEST(RegexUtf8Subject, AnswersAsTheGbkFormDoes) {
    const MatchOptions optionSets[] = {
        {}, {.caseSensitive = true, .multiline = false, .global = false}, {.multiline = false}};
    for (const std::string& subject : kSubjects) {
        for (const std::string& pattern : kPatterns) {
            for (const MatchOptions& o : optionSets) {
                EXPECT_EQ(asUtf8(utf8ToLocal(pattern), subject, o),
                          throughGbk(utf8ToLocal(pattern), subject, o))
                    << "pattern " << pattern << " subject " << ::testing::PrintToString(subject)
                    << " case " << o.caseSensitive << " multiline " << o.multiline << " global "
                    << o.global;
            }
        }
    }
}

// The one difference the route makes: a character GBK lacks is itself to the pattern, not a
// "?", while every text still reads "?".
TEST(RegexUtf8Subject, CharacterGbkLacksStaysItselfForThePattern) {
    RegexMatcher matcher;
    ASSERT_TRUE(matcher.compileUtf8Subject("a(.)b", "a😀b"));
    ASSERT_EQ(matcher.matchCount(), 1);
    EXPECT_EQ(matcher.subMatchText(1, 1), "?");
    EXPECT_EQ(matcher.replace("[$1]"), "[?]");
    ASSERT_TRUE(matcher.compileUtf8Subject("a\\?b", "a😀b"));
    EXPECT_EQ(matcher.matchCount(), 0);
    ASSERT_TRUE(matcher.compile("a\\?b", utf8ToLocal("a😀b")));
    EXPECT_EQ(matcher.matchCount(), 1);
}

TEST(RegexUtf8Subject, PatternThatIsNotGbkGivesNeutralResults) {
    RegexMatcher matcher;
    ASSERT_TRUE(matcher.compileUtf8Subject("a", "a"));
    EXPECT_FALSE(matcher.compileUtf8Subject("\x81", "a"));
    EXPECT_EQ(matcher.matchCount(), 0);
    EXPECT_EQ(matcher.pattern(), "");
    EXPECT_EQ(matcher.replace("x"), "");
}

}  // namespace
}  // namespace vorpa
