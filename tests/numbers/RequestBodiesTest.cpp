// The exact wire form of every number action: field order differs between actions and is part
// of what the service reads.

#include <gtest/gtest.h>

#include <ostream>

#include <functional>

#include "actions/NumberActions.h"
#include "numbers/CodePolling.h"
#include "numbers/NumberRelease.h"
#include "numbers/NumberRental.h"
#include "protocol/CodeReply.h"
#include "protocol/ReleaseReply.h"
#include "protocol/RentalReply.h"
#include "tests/numbers/NumbersTestSupport.h"
#include "tests/support/CaseName.h"
#include "tests/support/FakeService.h"
#include "tests/support/RequestBodies.h"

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
    state->acceptLogin({std::string(body::kUid), std::string(body::kToken)});
    state->setCurrentNumber(std::string(body::kMobile));

    GetParam().request(*state);

    ASSERT_EQ(service.requestCount(), 1u);
    EXPECT_EQ(service.bodies()[0], GetParam().body);
}

INSTANTIATE_TEST_SUITE_P(
    Actions, RequestBodyTest,
    ::testing::Values(
        BodyCase{"GetMobilenum", [](AppState& s) { requestNumber(s, "1001"); },
                 body::getMobilenum(body::kPid, body::kUid, body::kToken)},
        BodyCase{"GetRecvingInfo", [](AppState& s) { requestReceivingList(s, "0"); },
                 body::getRecvingInfo("0", body::kUid, body::kToken)},
        BodyCase{
            "GetVcodeAndHoldMobilenum",
            [](AppState& s) { requestCode(s, AfterCode::Hold, "1001"); },
            body::getVcodeAndHoldMobilenum(body::kMobile, body::kUid, body::kToken, body::kPid)},
        BodyCase{"GetVcodeAndReleaseMobile",
                 [](AppState& s) { requestCode(s, AfterCode::Release, "1001"); },
                 body::getVcodeAndReleaseMobile(body::kMobile, body::kUid, body::kToken)},
        BodyCase{"CancelSMSRecvAll", [](AppState& s) { requestReleaseAll(s); },
                 body::cancelSMSRecvAll(body::kToken, body::kUid)},
        BodyCase{"CancelSMSRecv", [](AppState& s) { requestRelease(s); },
                 body::cancelSMSRecv(body::kMobile, body::kToken, body::kUid)},
        BodyCase{"AddIgnoreList", [](AppState& s) { requestBlacklist(s, "1001"); },
                 body::addIgnoreList(body::kPid, body::kMobile, body::kUid, body::kToken)},
        BodyCase{"ClearIgnoreList", [](AppState& s) { requestClearBlacklist(s, "1001"); },
                 body::clearIgnoreList(body::kPid, body::kUid, body::kToken)},
        // A typed project ID cannot add fields of its own.
        BodyCase{"ProjectIdIsEncoded", [](AppState& s) { requestNumber(s, "1&uid=x"); },
                 body::getMobilenum("1%26uid%3Dx", body::kUid, body::kToken)}),
    vorpa::testing::NameField());

}  // namespace
}  // namespace vorpa::testing
