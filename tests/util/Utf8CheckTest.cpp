// The UTF-8 check that lets the matcher hand a subject to PCRE2 unchecked: it must refuse
// everything PCRE2 would refuse, and NUL bytes.

#include "util/Utf8Check.h"

#include <gtest/gtest.h>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <random>
#include <string>

namespace vorpa {
namespace {

using namespace std::string_literals;

TEST(Utf8Check, AcceptsWellFormedTextWithoutNul) {
    const std::string good[] = {
        "",
        "plain ASCII, longer than one eight-byte word",
        "没有数据",
        "\xC2\x80\xDF\xBF",                      // the ends of the two-byte range
        "\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80",  // around the surrogates
        "\xEF\xBF\xBF",                          // U+FFFF
        "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",      // U+10000 and U+10FFFF
        "x\xF0\x9F\x98\x80y",                    // an emoji
        R"([{"ID":1,"Title":"微信注册"}])",
    };
    for (const std::string& text : good) {
        EXPECT_TRUE(isNulFreeUtf8(text)) << ::testing::PrintToString(text);
    }
}

TEST(Utf8Check, RefusesMalformedTextAndNul) {
    const std::string bad[] = {
        "a\0b"s,
        "\0"s,
        "\x80",              // a continuation byte alone
        "\xC0\x80",          // overlong NUL
        "\xC1\xBF",          // overlong
        "\xE0\x9F\xBF",      // overlong three-byte form
        "\xED\xA0\x80",      // a surrogate
        "\xF0\x8F\xBF\xBF",  // overlong four-byte form
        "\xF4\x90\x80\x80",  // above U+10FFFF
        "\xF5\x80\x80\x80",
        "\xFF",
        "\xE4\xB8",   // cut at the end
        "\xE4\xB8x",  // cut by an ASCII byte
        "\xC3",
        "\xF0\x9F\x98",
    };
    for (const std::string& text : bad) {
        EXPECT_FALSE(isNulFreeUtf8(text)) << ::testing::PrintToString(text);
    }
}

// The ASCII fast path reads eight bytes at a time: a bad byte must be seen wherever it falls
// in a word, and after a long character as well.
TEST(Utf8Check, SeesABadByteAtEveryPosition) {
    for (const std::string& prefix : {""s, "中"s, "\xF0\x9F\x98\x80"s}) {
        for (std::size_t at = 0; at < 20; ++at) {
            for (const char badByte : {'\0', '\x80', '\xFF'}) {
                std::string text = prefix + std::string(20, 'a');
                text[prefix.size() + at] = badByte;
                EXPECT_FALSE(isNulFreeUtf8(text)) << ::testing::PrintToString(text);
            }
            const std::string good = prefix + std::string(at, 'a') + "中" + std::string(5, 'b');
            EXPECT_TRUE(isNulFreeUtf8(good)) << ::testing::PrintToString(good);
        }
    }
}

// What PCRE2 itself says of a subject in UTF mode.
class Pcre2Utf8 {
  public:
    Pcre2Utf8() {
        int error = 0;
        PCRE2_SIZE offset = 0;
        code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>("x"), 1, PCRE2_UTF, &error, &offset,
                              nullptr);
        data_ = pcre2_match_data_create_from_pattern(code_, nullptr);
    }
    ~Pcre2Utf8() {
        pcre2_match_data_free(data_);
        pcre2_code_free(code_);
    }
    Pcre2Utf8(const Pcre2Utf8&) = delete;
    Pcre2Utf8& operator=(const Pcre2Utf8&) = delete;

    bool accepts(const std::string& subject) const {
        const int rc = pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(subject.data()),
                                   subject.size(), 0, 0, data_, nullptr);
        return rc > 0 || rc == PCRE2_ERROR_NOMATCH;
    }

  private:
    pcre2_code* code_ = nullptr;
    pcre2_match_data* data_ = nullptr;
};

// Generated texts of lead bytes, continuation bytes of every range, ASCII and NUL.
TEST(Utf8Check, AgreesWithPcre2OnGeneratedTexts) {
    static constexpr unsigned char kBytes[] = {
        'a',  '{',  0x00, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1,
        0xC2, 0xDF, 0xE0, 0xE4, 0xED, 0xEF, 0xF0, 0xF3, 0xF4, 0xF5, 0xFF,
    };
    Pcre2Utf8 pcre2;
    std::mt19937 rng(4711);  // fixed: every run checks the same texts
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kBytes - 1);
    std::uniform_int_distribution<std::size_t> length(0, 12);
    int accepted = 0;
    for (int i = 0; i < 200000; ++i) {
        std::string text(length(rng), '\0');
        for (char& c : text) {
            c = static_cast<char>(kBytes[pick(rng)]);
        }
        const bool expected = text.find('\0') == std::string::npos && pcre2.accepts(text);
        ASSERT_EQ(isNulFreeUtf8(text), expected) << ::testing::PrintToString(text);
        accepted += expected ? 1 : 0;
    }
    EXPECT_GT(accepted, 1000);  // the texts reach both answers
}

}  // namespace
}  // namespace vorpa
