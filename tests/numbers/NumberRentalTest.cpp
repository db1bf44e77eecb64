/*
 * Checks what renting a number and showing the receiving list do to the boxes, the state, the
 * clipboard and the status. A table drives getNumber through replies with and without a separator:
 * text before the first bar becomes the current number, while a reply without a bar is shown whole
 * and leaves that number alone. Separate tests cover a refusing clipboard, empty request fields
 * and the list, which shares the SMS box with the polling.
 */
#include "actions/NumberActions.h"
#include "numbers/NumberRental.h"
#include "protocol/RentalReply.h"

#include <gtest/gtest.h>

#include <ostream>

#include "tests/numbers/NumbersTestSupport.h"
#include "tests/support/CaseName.h"
#include "tests/support/FakeService.h"
#include "tests/support/InMemoryWindow.h"
#include "tests/support/RequestBodies.h"
#include "tests/support/TestText.h"

namespace vorpa::testing {
namespace {

// Differs from the numbers in the replies, so a kept number can be told from a newly rented one.
constexpr const char* kPreviousNumber = "13700000000";
constexpr const char* kPreviousStatus = "previous status";

// The box text and the current number are separate expectations because they part ways when the
// reply has no bar: not_login is shown, yet the previous number stays.
struct RentCase {
    const char* name;
    std::string reply;
    bool copyChecked;
    std::string shown;          // in 编辑框_手机号码 and the result of requestNumber
    std::string currentNumber;  // afterwards
    std::string statusUtf8;     // status part 1 afterwards
};

void PrintTo(const RentCase& c, std::ostream* os) {
    *os << c.name;
}

class RentReplyTest : public ::testing::TestWithParam<RentCase> {};

// The boxes, clipboard, status and current number start with old values, so a row also catches a
// write that should not happen.
TEST_P(RentReplyTest, ShowsTheNumberOrTheWholeReply) {
    const RentCase& c = GetParam();
    FakeService service;
    service.replyAlways(c.reply);
    auto state = loggedInState(service.baseUrl());
    state->setCurrentNumber(kPreviousNumber);
    InMemoryWindow window;
    window.type(ControlId::编辑框_项目ID, "1001");
    window.type(ControlId::编辑框_手机号码, "old box text");
    window.setChecked(ControlId::选择框_自动复制手机号, c.copyChecked);
    window.clipboard = "old clipboard";
    window.setStatusText(1, kPreviousStatus);

    getNumber(*state, window);

    EXPECT_EQ(window.editText(ControlId::编辑框_手机号码), c.shown);
    EXPECT_EQ(state->currentNumber(), c.currentNumber);
    EXPECT_EQ(state->lastResponse(), c.reply);
    // The previous status is plain ASCII, which gbk() leaves as it is, so one comparison serves
    // both kept and new messages.
    EXPECT_EQ(window.statusText(1), gbk(c.statusUtf8));
    // The clipboard receives exactly what the box shows, and only when asked.
    EXPECT_EQ(window.clipboard, c.copyChecked ? c.shown : "old clipboard");
    // Stops the test here if no request was made, since the next line indexes the first body.
    ASSERT_EQ(service.requestCount(), 1u);
    EXPECT_EQ(service.bodies()[0], body::getMobilenum("1001", "vorpa", "T0KEN"));
}

const std::string kCopied = "手机号已自动复制到剪贴板";

// With copying on, not_login reaches the clipboard, but its own message is the one left in the
// status, so it is written after the copy message. An empty reply still counts as something to
// copy: the old clipboard text is replaced by "". The two-byte literals are split before "12"
// because a hex escape would otherwise take those digits as part of itself.
INSTANTIATE_TEST_SUITE_P(
    Replies, RentReplyTest,
    ::testing::Values(
        RentCase{"ElevenDigitsAndRest", "13812345678|1001|x", false, "13812345678", "13812345678",
                 kPreviousStatus},
        RentCase{"TwoBarsTakesThePartBeforeTheFirst", "13812345678|a|b", false, "13812345678",
                 "13812345678", kPreviousStatus},
        RentCase{"LeadingBarEmptiesTheNumber", "|13812345678", false, "", "", kPreviousStatus},
        // 0x81 0x7C is one GBK character whose second byte is the code of "|".
        RentCase{"BarInsideTwoByteCharacterIsNoSeparator",
                 "\x81\x7C"
                 "12|rest",
                 false,
                 "\x81\x7C"
                 "12",
                 "\x81\x7C"
                 "12",
                 kPreviousStatus},
        RentCase{"KeywordKeepsTheNumber", "not_login", false, "not_login", kPreviousNumber,
                 "没有登录"},
        RentCase{"KeywordWithCopyReplacesTheCopyMessage", "not_login", true, "not_login",
                 kPreviousNumber, "没有登录"},
        RentCase{"NumberWithCopy", "13812345678|x", true, "13812345678", "13812345678", kCopied},
        RentCase{"EmptyReplyEmptiesTheBox", "", false, "", kPreviousNumber, kPreviousStatus},
        RentCase{"EmptyReplyWithCopyCopiesTheEmptyText", "", true, "", kPreviousNumber, kCopied}),
    vorpa::testing::NameField());

// The copy message tells that copying was asked for, not that it worked: the clipboard stays empty
// and the status is the same as after a successful copy.
TEST(RentNumber, CopyMessageIsShownEvenWhenTheClipboardRefuses) {
    FakeService service;
    service.replyAlways("13812345678|x");
    auto state = loggedInState(service.baseUrl());
    InMemoryWindow window;
    window.setChecked(ControlId::选择框_自动复制手机号, true);
    window.clipboardAvailable = false;

    getNumber(*state, window);

    EXPECT_EQ(window.statusText(1), gbk(kCopied));
    EXPECT_EQ(window.clipboard, "");
}

TEST(RentNumber, EmptyProjectBoxSendsAnEmptyPid) {
    FakeService service;
    service.replyAlways("no_data");
    auto state = loggedInState(service.baseUrl());
    // Replaces the login made by loggedInState() with empty fields, so the body below has no user,
    // token or project; the request is sent all the same.
    state->acceptLogin({});
    InMemoryWindow window;

    getNumber(*state, window);

    EXPECT_EQ(service.bodies().at(0), body::getMobilenum("", "", ""));
    EXPECT_EQ(window.statusText(1), gbk("没有数据"));
}

// The project box holds 1001 to show that the list ignores it and asks for pid 0. The reply
// contains no keyword, so the previous status stays.
TEST(ReceivingList, SendsPidZeroAndShowsTheReplyUnconverted) {
    // GBK "号码" followed by a number: shown byte for byte, without any code-page conversion.
    const std::string reply = "\xBA\xC5\xC2\xEB:13812345678";
    FakeService service;
    service.replyAlways(reply);
    auto state = loggedInState(service.baseUrl());
    state->setCurrentNumber(kPreviousNumber);
    InMemoryWindow window;
    window.type(ControlId::编辑框_项目ID, "1001");
    window.type(ControlId::编辑框_手机号码, "13700000000");
    window.setStatusText(1, kPreviousStatus);

    showReceivingList(*state, window);

    EXPECT_EQ(service.bodies().at(0), body::getRecvingInfo("0", "vorpa", "T0KEN"));
    EXPECT_EQ(window.editText(ControlId::编辑框_短信内容), reply);
    EXPECT_EQ(state->lastResponse(), reply);
    EXPECT_EQ(window.statusText(1), kPreviousStatus);
    // The list touches neither the current number nor the mobile-number box.
    EXPECT_EQ(state->currentNumber(), kPreviousNumber);
    EXPECT_EQ(window.editText(ControlId::编辑框_手机号码), "13700000000");
}

// A keyword is handled in two places: the box gets the raw reply and the status its message.
TEST(ReceivingList, KeywordReplyShowsItsMessage) {
    FakeService service;
    service.replyAlways("not_login");
    auto state = loggedInState(service.baseUrl());
    InMemoryWindow window;

    showReceivingList(*state, window);

    EXPECT_EQ(window.editText(ControlId::编辑框_短信内容), "not_login");
    EXPECT_EQ(window.statusText(1), gbk("没有登录"));
}

}  // namespace
}  // namespace vorpa::testing
