// GBK <-> UTF-8 conversion: the iconv-based converter and the table-driven codec the matcher
// uses, which must agree with it.

#include <gtest/gtest.h>

#include <string>

#include "util/Encoding.h"
#include "util/GbkCodec.h"

namespace vorpa {
namespace {

using namespace std::string_literals;

const std::string kNoDataUtf8 = "没有数据";
const std::string kNoDataGbk = "\xC3\xBB\xD3\xD0\xCA\xFD\xBE\xDD";
const std::string kReplacementCharacter = "\xEF\xBF\xBD";

TEST(Encoding, ConvertsChineseBothWays) {
    EXPECT_EQ(utf8ToLocal(kNoDataUtf8), kNoDataGbk);
    EXPECT_EQ(localToUtf8(kNoDataGbk), kNoDataUtf8);
    EXPECT_EQ(utf8ToLocal("a没b"),
              "a\xC3\xBB"
              "b");
}

TEST(Encoding, EmptyStaysEmpty) {
    EXPECT_EQ(utf8ToLocal(""), "");
    EXPECT_EQ(localToUtf8(""), "");
}

TEST(Encoding, WhatGbkCannotHoldBecomesQuestionMark) {
    EXPECT_EQ(utf8ToLocal("a\xFF"
                          "b"),
              "a?b");                                  // not UTF-8 at all
    const std::string cut = utf8ToLocal("a\xE4\xB8");  // cut sequence at the end
    EXPECT_TRUE(cut.size() > 1 && cut[0] == 'a' && cut.find_first_not_of('?', 1) == cut.npos)
        << cut;
    EXPECT_EQ(utf8ToLocal("x\xF0\x9F\x98\x80y"), "x?y");  // an emoji GBK lacks
    bool invalid = false;
    CodePageConverter toLocal(CodePageConverter::Direction::Utf8ToLocal);
    EXPECT_EQ(toLocal.convert("\xF0\x9F\x98\x80", &invalid), "?");
    EXPECT_TRUE(invalid);
    EXPECT_EQ(toLocal.convert(kNoDataUtf8, &invalid), kNoDataGbk);
    EXPECT_FALSE(invalid);
}

TEST(Encoding, UnreadableGbkBecomesReplacementCharacter) {
    EXPECT_EQ(localToUtf8("a\xFF"
                          "b"),
              "a" + kReplacementCharacter + "b");
    EXPECT_EQ(localToUtf8("a\xC3"), "a" + kReplacementCharacter);  // lone lead byte
    bool invalid = false;
    CodePageConverter toUtf8(CodePageConverter::Direction::LocalToUtf8);
    toUtf8.convert("\xFF", &invalid);
    EXPECT_TRUE(invalid);
}

TEST(Encoding, NulEndsTheText) {
    EXPECT_EQ(utf8ToLocal("没\0有"s), "\xC3\xBB");
    EXPECT_EQ(localToUtf8("\xC3\xBB\0\xD3\xD0"s), "没");
}

// The codec's tables come from the same converter; every two-byte code and the euro byte must
// come out the same, be accepted or refused alike, and go back to the same bytes.
TEST(GbkCodec, AgreesWithConverterOnEveryCode) {
    CodePageConverter toUtf8(CodePageConverter::Direction::LocalToUtf8);
    int known = 0;
    for (int lead = 0x80; lead <= 0xFF; ++lead) {
        for (int trail = lead == 0x80 ? 0x100 : 0x00; trail <= 0x100; ++trail) {
            std::string code(1, static_cast<char>(lead));
            if (trail < 0x100) {
                code.push_back(static_cast<char>(trail));
            }
            if (trail == 0) {
                continue;  // a NUL would end the converter's text
            }
            bool invalid = false;
            const std::string expected = toUtf8.convert(code, &invalid);
            std::string actual;
            const bool accepted = gbk::appendUtf8(code, actual);
            ASSERT_EQ(accepted, !invalid) << std::hex << lead << ' ' << trail;
            if (!accepted) {
                continue;
            }
            ++known;
            ASSERT_EQ(actual, expected) << std::hex << lead << ' ' << trail;
            std::string back;
            ASSERT_TRUE(gbk::appendLocal(actual, back));
            ASSERT_EQ(back, code);
        }
    }
    EXPECT_GT(known, 20000);  // GBK has some 21,000 two-byte characters
}

TEST(GbkCodec, ConvertsMixedTextsBothWays) {
    const std::string gbk = "ID:12," + kNoDataGbk +
                            "\x80"
                            "end";  // 0x80 is the euro sign
    std::string utf8;
    ASSERT_TRUE(gbk::appendUtf8(gbk, utf8));
    EXPECT_EQ(utf8, "ID:12,没有数据€end");
    EXPECT_EQ(gbk::toLocal(utf8), gbk);
}

TEST(GbkCodec, ManyEuroBytesFit) {
    const std::string euros(5000, '\x80');
    std::string utf8 = "prefix";
    ASSERT_TRUE(gbk::appendUtf8(euros, utf8));
    std::string expected = "prefix";
    for (int i = 0; i < 5000; ++i) {
        expected += "€";
    }
    EXPECT_EQ(utf8, expected);
}

TEST(GbkCodec, RefusesWhatIsNotGbk) {
    const std::string notGbk[] = {"a\xFF", "ab\xC3", "\xC3\x20", "\x81\x7F", "\xD6\xD0\xFE\xFF"};
    for (const std::string& text : notGbk) {
        std::string out = "kept";
        EXPECT_FALSE(gbk::appendUtf8(text, out)) << text;
        EXPECT_EQ(out, "kept");  // nothing half-converted is left behind
    }
}

TEST(GbkCodec, WhatGbkLacksBecomesQuestionMark) {
    std::string out;
    EXPECT_FALSE(
        gbk::appendLocal("a\xF0\x9F\x98\x80"
                         "b\xFF"
                         "c",
                         out));
    EXPECT_EQ(out, "a?b?c");
    EXPECT_EQ(gbk::toLocal(""), "");
}

}  // namespace
}  // namespace vorpa
