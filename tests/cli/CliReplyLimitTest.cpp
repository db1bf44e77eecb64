// vorpa-cli against a service whose code reply runs far beyond what an SMS can be: the reply is
// refused as malformed, said once, and nothing of it reaches the output or the history.

#include <gtest/gtest.h>

#include <string>

#include "tests/cli/CliProcess.h"
#include "tests/cli/CliTestSupport.h"
#include "tests/history/HistoryTestSupport.h"
#include "tests/support/FakeService.h"

namespace vorpa::testing {
namespace {

TEST(CliReplyLimit, AnOversizedCodeReplyIsRefusedOnceAndNotRecorded) {
    FakeService service;
    std::string sms = "【示例】您的验证码是 482913";
    sms.resize(1024 * 1024, 'x');
    service.replyAlways(sms);
    TempFolder home;
    const Environment env{{"HOME", home.path()},
                          {"XDG_STATE_HOME", home.file("state")},
                          {"XDG_DATA_HOME", home.file("data")},
                          {"VORPA_SERVICE_URL", service.baseUrl()},
                          {"LANG", "C.UTF-8"}};
    cli::Session session;
    session.service = service.baseUrl();
    session.login = {"vorpa", "T0KEN"};
    session.number = "13800000001";
    session.numbers = {session.number};
    ASSERT_EQ(cli::saveSession(home.file("state/vorpa-sms/cli-session"), session), "");

    const CliResult r = runCli({"wait"}, env);
    EXPECT_EQ(r.exitStatus, 3) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "vorpa-cli: 服务 127.0.0.1:" + std::to_string(service.port()) +
                         " 的回复格式不对（超过 64 KiB），已拒绝\n");
    EXPECT_EQ(service.requestCount(), 1U);
    // Nothing of the reply was kept: no row at all, and the number stays in the session.
    const std::string history = home.file("data/vorpa-sms/history.db");
    EXPECT_EQ(fs::exists(history) ? queryText(history, "SELECT count(*) FROM entries") : "0", "0");
    const CliResult rows = runCli({"history"}, env);
    EXPECT_EQ(rows.exitStatus, 0) << rows.err;
    EXPECT_EQ(rows.out, "");
}

}  // namespace
}  // namespace vorpa::testing
