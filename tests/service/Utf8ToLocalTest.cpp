/*
 * Pins the UTF-8 to GBK conversion: ASCII stays as it is, these Chinese characters take two bytes
 * each.
 */
#include <gtest/gtest.h>

#include <string>

#include "util/Encoding.h"

namespace vorpa {
namespace {

TEST(Utf8ToLocalTest, ConvertsReplyTextsToGbk) {
    EXPECT_EQ(utf8ToLocal(""), "");
    EXPECT_EQ(utf8ToLocal("没有数据"), "\xC3\xBB\xD3\xD0\xCA\xFD\xBE\xDD");
    EXPECT_EQ(utf8ToLocal("1|没有"), "1|\xC3\xBB\xD3\xD0");
}

}  // namespace
}  // namespace vorpa
