// GBK <-> UTF-8 conversion: the iconv-based converter and the table-driven codec the matcher
// uses, which must agree with it.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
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

// The UTF-8 form of a code point (no checks: surrogates come out as their three bytes).
std::string encodeUtf8(std::uint32_t cp) {
    std::string s;
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | cp >> 6);
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        s += static_cast<char>(0xE0 | cp >> 12);
        s += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | cp >> 18);
        s += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
        s += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return s;
}

// utf8ToLocal takes the codec's tables where it can: every character, alone and between ASCII,
// must come out as the converter makes it, including the ones the tables lack or cannot read
// (surrogates, planes beyond the first).
TEST(Encoding, Utf8ToLocalAgreesWithConverterOnEveryCharacter) {
    CodePageConverter toLocal(CodePageConverter::Direction::Utf8ToLocal);
    for (std::uint32_t cp = 1; cp < 0x10000 + 0x200; ++cp) {
        const std::string character = encodeUtf8(cp);
        ASSERT_EQ(utf8ToLocal(character), toLocal.convert(character)) << std::hex << cp;
        const std::string framed = "a" + character + "b";
        ASSERT_EQ(utf8ToLocal(framed), toLocal.convert(framed)) << std::hex << cp;
    }
}

// Generated texts of whole characters, stray and cut sequences: both directions against the
// converter.
TEST(Encoding, AgreesWithConverterOnGeneratedTexts) {
    const std::string utf8Pieces[] = {"a",    "Z",        "没",          "€",    "\xC2\xA0",
                                      "😀",    "\xE4\xB8", "\x80",        "\xFF", "\xED\xA0\x80",
                                      "\xC0", "\xF0\x9F", "\xE0\x80\x80"};
    const std::string localPieces[] = {"a",    "\xC3\xBB", "\x80",     "\xFF",    "\x81\x40",
                                       "\x81", "\xA1\xA1", "\xFE\xFE", "\x81\x7F"};
    CodePageConverter toLocal(CodePageConverter::Direction::Utf8ToLocal);
    CodePageConverter toUtf8(CodePageConverter::Direction::LocalToUtf8);
    std::mt19937 rng(1234);  // fixed: every run checks the same texts
    std::uniform_int_distribution<int> count(0, 8);
    for (int i = 0; i < 5000; ++i) {
        std::string utf8;
        std::string local;
        for (int n = count(rng); n > 0; --n) {
            utf8 += utf8Pieces[rng() % std::size(utf8Pieces)];
            local += localPieces[rng() % std::size(localPieces)];
        }
        ASSERT_EQ(utf8ToLocal(utf8), toLocal.convert(utf8)) << ::testing::PrintToString(utf8);
        ASSERT_EQ(localToUtf8(local), toUtf8.convert(local)) << ::testing::PrintToString(local);
    }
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

// What a typed secret may be: GBK holds every character whole, or nothing is sent.
TEST(ExactUtf8ToLocal, GivesGbkOnlyWhenEveryCharacterHasOne) {
    EXPECT_EQ(exactUtf8ToLocal("pw"), "pw");
    EXPECT_EQ(exactUtf8ToLocal("\xE4\xB8\xAD"
                               "1"),
              "\xD6\xD0"
              "1");  // 中1
    EXPECT_EQ(exactUtf8ToLocal(""), "");
    const std::string refused[] = {
        std::string("a\0b", 3),
        "pw\xF0\x9F\x98\x80",  // an emoji
        "pw\xF3\xA0\x81\x81",  // a tag character, which the system's converter drops
        "pw\xC3",              // cut off
        "pw\xFF",
    };
    for (const std::string& text : refused) {
        EXPECT_EQ(exactUtf8ToLocal(text), std::nullopt) << text;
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
