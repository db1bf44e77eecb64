/*
 * Checks how the release and blacklist commands turn a reply into a status message and whether
 * they empty the mobile-number box. One parameterised test takes the command as a function
 * pointer, so three tables feed the same steps: script a reply, log in, fill the boxes, run the
 * command, compare. The tables matter because the commands judge the same reply differently. A
 * separate test runs a release twice to show that the state keeps its number.
 */
#include "actions/NumberActions.h"
#include "numbers/NumberRelease.h"
#include "protocol/ReleaseReply.h"

#include <gtest/gtest.h>

#include <ostream>

#include "tests/numbers/NumbersTestSupport.h"
#include "tests/support/CaseName.h"
#include "tests/support/FakeService.h"
#include "tests/support/InMemoryWindow.h"
#include "tests/support/TestText.h"

namespace vorpa::testing {
namespace {

using Command = void (*)(AppState&, MainWindow&);

struct ReleaseCase {
    const char* name;
    Command command;
    std::string reply;
    std::string statusUtf8;
    // When false, the number typed before the command must still be in the box.
    bool boxEmptied;
};

void PrintTo(const ReleaseCase& c, std::ostream* os) {
    *os << c.name;
}

class ReleaseReplyTest : public ::testing::TestWithParam<ReleaseCase> {};

// The number is put into both the state and the box, so a row can see the box emptied while the
// state keeps its copy.
TEST_P(ReleaseReplyTest, ShowsTheCommandsMessageAndEmptiesTheBoxAsDue) {
    const ReleaseCase& c = GetParam();
    FakeService service;
    service.replyAlways(c.reply);
    auto state = loggedInState(service.baseUrl());
    state->setCurrentNumber("13812345678");
    InMemoryWindow window;
    window.type(ControlId::编辑框_项目ID, "1001");
    window.type(ControlId::编辑框_手机号码, "13812345678");

    c.command(*state, window);

    EXPECT_EQ(window.statusText(1), gbk(c.statusUtf8));
    EXPECT_EQ(window.editText(ControlId::编辑框_手机号码), c.boxEmptied ? "" : "13812345678");
    EXPECT_EQ(state->currentNumber(), "13812345678");  // only renting changes it
    EXPECT_EQ(state->lastResponse(), c.reply);
    EXPECT_EQ(service.requestCount(), 1u);
}

const std::string kReleasedAll = "已成功释放所有号码";
const std::string kReleased = "当前号码已成功释放";
const std::string kNothing = "无需释放,当前已无号码可释放";

// Release succeeds on exactly "1"; a line break after it already gives the nothing-to-release
// message. The box is emptied either way, and the keyword not_login gets no message of its own
// here.
INSTANTIATE_TEST_SUITE_P(
    Release, ReleaseReplyTest,
    ::testing::Values(ReleaseCase{"AllOne", &releaseAllNumbers, "1", kReleasedAll, true},
                      ReleaseCase{"AllOneWithLineBreak", &releaseAllNumbers, "1\r\n", kNothing,
                                  true},
                      ReleaseCase{"AllKeyword", &releaseAllNumbers, "not_login", kNothing, true},
                      ReleaseCase{"AllEmpty", &releaseAllNumbers, "", kNothing, true},
                      ReleaseCase{"OneOne", &releaseNumber, "1", kReleased, true},
                      ReleaseCase{"OneOneWithLineBreak", &releaseNumber, "1\r\n", kNothing, true},
                      ReleaseCase{"OneTwo", &releaseNumber, "2", kNothing, true},
                      ReleaseCase{"OneEmpty", &releaseNumber, "", kNothing, true}),
    vorpa::testing::NameField());

INSTANTIATE_TEST_SUITE_P(
    Blacklist, ReleaseReplyTest,
    ::testing::Values(ReleaseCase{"One", &blacklistNumber, "1", "加黑成功", true},
                      ReleaseCase{"MinusOne", &blacklistNumber, "-1", "加黑成功", true},
                      ReleaseCase{"OnePointFive", &blacklistNumber, "1.5", "加黑成功", true},
                      ReleaseCase{"FullWidthTwo", &blacklistNumber, "\xA3\xB2", "加黑成功", true},
                      ReleaseCase{"ZeroPointNine", &blacklistNumber, "0.9", "加黑失败", false},
                      ReleaseCase{"Zero", &blacklistNumber, "0", "加黑失败", false},
                      ReleaseCase{"Keyword", &blacklistNumber, "not_login", "加黑失败", false},
                      ReleaseCase{"Empty", &blacklistNumber, "", "加黑失败", false}),
    vorpa::testing::NameField());

// Here the sign counts: -1 fails, although it passes for blacklisting. The box keeps its number
// even on success.
INSTANTIATE_TEST_SUITE_P(
    ClearBlacklist, ReleaseReplyTest,
    ::testing::Values(ReleaseCase{"One", &clearBlacklist, "1", "清空成功", false},
                      ReleaseCase{"OnePointFive", &clearBlacklist, "1.5", "清空成功", false},
                      ReleaseCase{"MinusOne", &clearBlacklist, "-1", "清空失败", false},
                      ReleaseCase{"ZeroPointNine", &clearBlacklist, "0.9", "清空失败", false},
                      ReleaseCase{"Keyword", &clearBlacklist, "no_data", "清空失败", false},
                      ReleaseCase{"Empty", &clearBlacklist, "", "清空失败", false}),
    vorpa::testing::NameField());

// A successful release does not clear the current number, so the second click sends it again. The
// box is left unfilled, which shows that the number comes from the state.
TEST(ReleaseNumber, TwoClicksSendTheSameNumber) {
    FakeService service;
    service.replyAlways("1");
    auto state = loggedInState(service.baseUrl());
    state->setCurrentNumber("13812345678");
    InMemoryWindow window;

    releaseNumber(*state, window);
    releaseNumber(*state, window);

    const auto bodies = service.bodies();
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(bodies[0], bodies[1]);
    // The closing & makes sure that the value ends after these eleven digits.
    EXPECT_NE(bodies[0].find("mobile=13812345678&"), std::string::npos);
}

}  // namespace
}  // namespace vorpa::testing
