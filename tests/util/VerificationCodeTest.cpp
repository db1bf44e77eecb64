// The verification-code finder over real-looking SMS texts.

#include "tests/support/CaseName.h"
#include "tests/support/TestText.h"
#include "util/VerificationCode.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>

#include "util/Encoding.h"

namespace vorpa {
namespace {

using vorpa::testing::gbk;

struct CodeCase {
    const char* name;
    const char* smsUtf8;  // converted to GBK, as the program holds it
    // Passed without conversion, as ASCII digits are the same bytes in GBK. When it is empty, no
    // digits are passed over as its tail.
    const char* rentedNumber;
    // In ASCII digits even where the message writes them full-width, and empty when no code is
    // found.
    const char* expected;
};

// Has to share the namespace of CodeCase for GoogleTest to find it. Failures then show the case
// name, not the message.
void PrintTo(const CodeCase& c, std::ostream* os) {
    *os << c.name;
}

class FindVerificationCode : public ::testing::TestWithParam<CodeCase> {};

TEST_P(FindVerificationCode, FindsTheCodeOrNothing) {
    const CodeCase& c = GetParam();
    EXPECT_EQ(findVerificationCode(gbk(c.smsUtf8), c.rentedNumber), c.expected);
}

// Ends in 5678, which the rows about the tail of the number rely on. Change both together.
constexpr const char* kNumber = "13812345678";

INSTANTIATE_TEST_SUITE_P(
    Texts, FindVerificationCode,
    ::testing::Values(
        CodeCase{"ChineseCodeAtStart", "482913是您的验证码，请勿泄露。【淘宝】", kNumber, "482913"},
        CodeCase{"ChineseCodeInMiddle", "【腾讯科技】验证码482913，用于QQ登录，5分钟内有效。",
                 kNumber, "482913"},
        CodeCase{"ChineseCodeAtEnd", "【京东】您正在登录京东账号，验证码：7391", kNumber, "7391"},
        CodeCase{"FullWidthDigits", "【工商银行】验证码：４８２９１３，请勿告诉他人。", kNumber,
                 "482913"},
        CodeCase{"PriceBeforeTheCode", "【美团】您本次支付1288.00元，验证码4829，请勿泄露", kNumber,
                 "4829"},
        CodeCase{"PriceWithoutMarker", "您已消费1288.50元，动态口令 6621", kNumber, "6621"},
        CodeCase{"LongPhoneNumberBeforeTheCode", "客服电话4008123456，您的验证码为 518264", kNumber,
                 "518264"},
        CodeCase{"ShortHotlineAfterTheCode", "【中国联通】验证码518264，客服热线10010", kNumber,
                 "518264"},
        CodeCase{"TailOfTheRentedNumber", "【招商银行】您尾号5678的账户登录动态口令305917", kNumber,
                 "305917"},
        CodeCase{"TailCountsWithoutTheRentedNumber",
                 "【招商银行】您尾号5678的账户登录动态口令305917", "", "5678"},
        CodeCase{"MaskedRentedNumber", "138****5678 登录校验：662014", kNumber, "662014"},
        CodeCase{"HaomaIsNoMarker", "您的号码尾号1357已绑定，验证码：4829", kNumber, "4829"},
        CodeCase{"MarkerInterruptedByOtherDigits",
                 "订单20240618已确认。验证码有效期5分钟，您的验证码：3385", kNumber, "3385"},
        CodeCase{"EightDigits", "【支付宝】校验码12345670，切勿告知他人", kNumber, "12345670"},
        CodeCase{"NineDigitsAreNoCode", "【支付宝】校验码123456709，切勿告知他人", kNumber, ""},
        CodeCase{"ThreeDigitsAreNoCode", "【菜鸟】取件码 123，请及时取件", kNumber, ""},
        CodeCase{"DecimalIsNoCode", "【银行】今日汇率6.8912，仅供参考", kNumber, ""},
        CodeCase{"EnglishCodeAtStart", "G-482913 is your Google verification code.", kNumber,
                 "482913"},
        CodeCase{"EnglishCodeAfterOrderNumber", "Order 55501234 confirmed. Your code: 7741",
                 kNumber, "7741"},
        CodeCase{"EnglishMarkerInCapitals", "[Acme] CODE 90210. Valid for 10 minutes.", kNumber,
                 "90210"},
        CodeCase{"EnglishTrackingNumber", "Your parcel 123456789012 has been delivered.", kNumber,
                 ""},
        CodeCase{"NoCodeAtAll", "【顺丰速运】您的快递已签收，感谢使用顺丰。", kNumber, ""},
        CodeCase{"EmptyText", "", kNumber, ""}),
    vorpa::testing::NameField());

// In the first text 0x81 takes the 1 and leaves 234. Its literal is split because a hex escape
// would otherwise run on into the digits. The last text is built with an explicit length of 8,
// since a plain literal would stop at the NUL and the 5555 behind it would not reach the finder.
TEST(FindVerificationCodeBytes, ReadsGbkCharacterByCharacter) {
    // A lead byte takes the byte after it, even a digit: what is left is too short for a code.
    EXPECT_EQ(findVerificationCode("\x81"
                                   "1234"),
              "");
    // A lead byte at the very end has no partner and does not disturb the code before it.
    EXPECT_EQ(findVerificationCode("code 4321\xC2"), "4321");
    // The text ends at its first NUL.
    EXPECT_EQ(findVerificationCode(std::string("ab\0 5555", 8)), "");
}

}  // namespace
}  // namespace vorpa
