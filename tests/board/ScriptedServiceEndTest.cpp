// The scripted services of the turn tests go while a request may still reach them: ending the
// turns aborts the board's request on the wire, and the service may read it only as the
// fixture goes. Such a late request must be answered from the service's state while it is
// still there (under AddressSanitizer a use of freed memory ends the run).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "tests/board/CountingService.h"
#include "tests/support/LapsingService.h"
#include "tests/support/RawConnection.h"

namespace vorpa::testing {
namespace {

template <typename Service>
class ScriptedServiceEndTest : public ::testing::Test {};

using Services = ::testing::Types<CountingService, LapsingService>;
TYPED_TEST_SUITE(ScriptedServiceEndTest, Services);

TYPED_TEST(ScriptedServiceEndTest, ARequestReadWhileTheServiceGoesIsAnsweredFromItsState) {
    auto service = std::make_unique<TypeParam>();
    const int port = service->service.port();
    const std::string body = "action=getUserInfo&uid=vorpa&token=tok1";
    std::string request = postRequest(body);
    request.insert(request.find("\r\n\r\n"), "\r\nExpect: 100-continue");

    RawConnection connection(port);
    ASSERT_TRUE(connection.connected());
    // The service has state by now (what it was asked), as it has in a test.
    ASSERT_EQ(connection.post(body).status, 200);
    // The head goes first; the server's "100 Continue" tells it has taken the request in hand
    // and waits for the body.
    ASSERT_TRUE(connection.send(request.substr(0, request.size() - body.size())));
    ASSERT_EQ(connection.readReply().status, 100);

    std::thread going([&service] { service.reset(); });
    // The server stops listening once it is going; only then does the body arrive.
    while (RawConnection(port).connected()) {
        std::this_thread::yield();
    }
    ASSERT_TRUE(connection.send(body));
    const RawReply reply = connection.readReply();
    going.join();

    EXPECT_EQ(reply.status, 200);
    EXPECT_FALSE(reply.body.empty());
}

}  // namespace
}  // namespace vorpa::testing
