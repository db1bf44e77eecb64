// The exact wire form of every number action: field order differs between actions and is part
// of what the service reads.

#include <gtest/gtest.h>

#include <ostream>

#include <functional>

#include "numbers/CodePolling.h"
#include "numbers/NumberRelease.h"
#include "numbers/NumberRental.h"
#include "tests/numbers/NumbersTestSupport.h"
#include "tests/support/CaseName.h"
#include "tests/support/FakeService.h"

namespace vorpa::testing {
namespace {

struct BodyCase {
    const char* name;
    std::function<void(AppState&)> request;
    std::string body;
};

void PrintTo(const BodyCase& c, std::ostream* os) {
    *os << c.name;
}

class RequestBodyTest : public ::testing::TestWithParam<BodyCase> {};

TEST_P(RequestBodyTest, SendsTheFieldsInTheActionsOrder) {
    FakeService service;
    service.replyAlways("1");
    auto state = loggedInState(service.baseUrl());
    state->acceptLogin({"u123", "tok456"});
    state->setCurrentNumber("13812345678");

    GetParam().request(*state);

    ASSERT_EQ(service.requestCount(), 1u);
    EXPECT_EQ(service.bodies()[0], GetParam().body);
}

INSTANTIATE_TEST_SUITE_P(
    Actions, RequestBodyTest,
    ::testing::Values(
        BodyCase{"GetMobilenum", [](AppState& s) { requestNumber(s, "1001"); },
                 "action=getMobilenum&pid=1001&uid=u123&token=tok456"},
        BodyCase{"GetRecvingInfo", [](AppState& s) { requestReceivingList(s, "0"); },
                 "action=getRecvingInfo&pid=0&uid=u123&token=tok456"},
        BodyCase{"GetVcodeAndHoldMobilenum",
                 [](AppState& s) { requestCode(s, AfterCode::Hold, "1001"); },
                 "action=getVcodeAndHoldMobilenum&mobile=13812345678&uid=u123&token=tok456"
                 "&next_pid=1001&author_uid=qemvo7"},
        BodyCase{"GetVcodeAndReleaseMobile",
                 [](AppState& s) { requestCode(s, AfterCode::Release, "1001"); },
                 "action=getVcodeAndReleaseMobile&mobile=13812345678&uid=u123&token=tok456"
                 "&author_uid=qemvo7"},
        BodyCase{"CancelSMSRecvAll", [](AppState& s) { requestReleaseAll(s); },
                 "action=cancelSMSRecvAll&token=tok456&uid=u123"},
        BodyCase{"CancelSMSRecv", [](AppState& s) { requestRelease(s); },
                 "action=cancelSMSRecv&mobile=13812345678&token=tok456&uid=u123"},
        BodyCase{"AddIgnoreList", [](AppState& s) { requestBlacklist(s, "1001"); },
                 "action=addIgnoreList&pid=1001&mobiles=13812345678&uid=u123&token=tok456"},
        BodyCase{"ClearIgnoreList", [](AppState& s) { requestClearBlacklist(s, "1001"); },
                 "action=clearIgnoreList&pid=1001&uid=u123&token=tok456"},
        // A typed project ID cannot add fields of its own.
        BodyCase{"ProjectIdIsEncoded", [](AppState& s) { requestNumber(s, "1&uid=x"); },
                 "action=getMobilenum&pid=1%26uid%3Dx&uid=u123&token=tok456"}),
    vorpa::testing::NameField());

}  // namespace
}  // namespace vorpa::testing
