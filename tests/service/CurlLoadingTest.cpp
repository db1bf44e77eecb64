// libcurl is loaded when the first exchange needs it, not with the program; when it cannot be
// loaded, every exchange fails with the reason and nothing is sent.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "service/CurlLibraryFile.h"
#include "service/ExchangeWaiter.h"
#include "service/SharedTransferState.h"
#include "tests/service/ChannelTest.h"
#include "tests/support/TestText.h"

namespace vorpa::testing {
namespace {

constexpr const char* kBody = "action=getUserInfo&uid=vorpa&token=T";
constexpr const char* kMissingLibrary = "libvorpa-test-no-such-curl.so.4";

bool curlIsLoaded() {
    return dlopen(build_settings::kCurlLibraryFile, RTLD_LAZY | RTLD_NOLOAD) != nullptr;
}

// Whether the library is in the process can only be seen in a process of its own: the other
// tests of this program have loaded it long before. The child runs this test alone, afresh.
TEST_F(ChannelTest, LibcurlIsLoadedByTheFirstOpenNotBefore) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    server.script({ScriptedReply::ok("reply")});
    EXPECT_EXIT(
        {
            if (curlIsLoaded()) {
                std::_Exit(1);  // loaded before any client existed
            }
            CookieStore store;
            ServiceClient client(store, kTestLimits);
            if (curlIsLoaded() || store.transfersStarted()) {
                std::_Exit(2);  // loaded by making the store or the client
            }
            if (!client.open("POST", endpoint.actionUrl()) || !curlIsLoaded()) {
                std::_Exit(3);  // not loaded by the first open
            }
            std::_Exit(client.send(kBody) && client.responseText() == "reply" ? 0 : 4);
        },
        ::testing::ExitedWithCode(0), "");
}

// Runs what it is given on a thread of its own, as a window's waiter does, and notes whether
// libcurl was set up before and after each run.
class ThreadWaiter : public ExchangeWaiter {
  public:
    explicit ThreadWaiter(const CookieStore& store) : store_(store) {}

    bool awaitExchange(const std::function<void()>& run,
                       const std::function<void()>& /*abort*/) override {
        if (refuse) {
            return false;
        }
        const bool before = store_.transfersStarted();
        std::thread worker(run);
        worker.join();
        runs.push_back({before, store_.transfersStarted()});
        return true;
    }

    struct Run {
        bool startedBefore;
        bool startedAfter;
    };
    std::vector<Run> runs;
    bool refuse = false;

  private:
    const CookieStore& store_;
};

TEST_F(ChannelTest, LoadingLibcurlIsWaitedForAsAnExchangeIs) {
    server.script({ScriptedReply::ok("reply")});
    CookieStore store;
    ThreadWaiter waiter(store);
    ServiceClient first(store, kTestLimits);
    ServiceClient second(store, kTestLimits);
    first.setWaiter(&waiter);
    second.setWaiter(&waiter);

    ASSERT_TRUE(first.open("POST", endpoint.actionUrl()));
    ASSERT_EQ(waiter.runs.size(), 1u);  // the loading, on the waiter's thread
    EXPECT_FALSE(waiter.runs[0].startedBefore);
    EXPECT_TRUE(waiter.runs[0].startedAfter);
    EXPECT_TRUE(first.send(kBody));
    EXPECT_EQ(waiter.runs.size(), 2u);

    // Loaded for the store: the other client's first open has nothing to wait for.
    ASSERT_TRUE(second.open("POST", endpoint.actionUrl()));
    EXPECT_EQ(waiter.runs.size(), 2u);
    EXPECT_TRUE(second.send(kBody));
    EXPECT_EQ(second.responseText(), "reply");
    EXPECT_EQ(waiter.runs.size(), 3u);
}

TEST_F(ChannelTest, AWaiterThatRunsNothingLeavesTheLoadingToOpen) {
    server.script({ScriptedReply::ok("reply")});
    CookieStore store;
    ThreadWaiter waiter(store);
    waiter.refuse = true;  // as a closed window does
    ServiceClient client(store, kTestLimits);
    client.setWaiter(&waiter);

    ASSERT_TRUE(client.open("POST", endpoint.actionUrl()));
    EXPECT_TRUE(store.transfersStarted());
    // The exchange itself is refused by the waiter all the same.
    EXPECT_FALSE(client.send(kBody));
    EXPECT_EQ(client.failure().kind, ExchangeFailure::Kind::Aborted);
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(ChannelTest, WithoutLibcurlNothingIsSentAndTheReasonIsKept) {
    server.script({ScriptedReply::ok("reply")});
    CookieStore store(kMissingLibrary);
    ServiceClient client(store, kTestLimits);

    EXPECT_FALSE(client.open("POST", endpoint.actionUrl()));
    EXPECT_EQ(client.failure().kind, ExchangeFailure::Kind::NoTransport);
    EXPECT_NE(client.failure().detail.find(kMissingLibrary), std::string::npos)
        << client.failure().detail;

    // The send that follows fails for the same reason, and a second open does not pretend
    // to have loaded it.
    EXPECT_FALSE(client.send(kBody));
    EXPECT_EQ(client.failure().kind, ExchangeFailure::Kind::NoTransport);
    EXPECT_FALSE(client.open("POST", endpoint.actionUrl()));
    EXPECT_FALSE(client.completed());
    EXPECT_EQ(client.responseText(), "");
    EXPECT_EQ(client.statusCode(), 0);
    EXPECT_EQ(server.requestCount(), 0u);

    EXPECT_FALSE(store.transfersStarted());
    EXPECT_TRUE(store.cookieLines().empty());
    store.addCookieLines({"127.0.0.1\tFALSE\t/\tFALSE\t0\tsid\tabc"});
    EXPECT_TRUE(store.cookieLines().empty());
}

TEST(CurlFailureText, SaysThatNothingCanBeSentAndWhy) {
    ExchangeFailure failure;
    failure.kind = ExchangeFailure::Kind::NoTransport;
    failure.detail = "libcurl.so.4: cannot open shared object file";
    EXPECT_EQ(describeFailure(failure),
              gbk("无法发送请求（未能加载网络库：libcurl.so.4: cannot open shared object file）"));
    EXPECT_EQ(describeFailureInEnglish(failure),
              "cannot send requests: the network library could not be loaded (libcurl.so.4: "
              "cannot open shared object file)");
}

TEST(CurlLibraryLoad, FindsEveryFunctionInTheBuildsLibrary) {
    const CurlLibrary curl = CurlLibrary::load(build_settings::kCurlLibraryFile);
    ASSERT_TRUE(curl.loaded()) << curl.error;
    EXPECT_NE(curl.versionInfo(CURLVERSION_NOW), nullptr);
}

TEST(CurlLibraryLoad, ALibraryWithoutCurlsFunctionsIsRefusedByName) {
    // libc is loaded and is certainly not libcurl.
    const CurlLibrary curl = CurlLibrary::load("libc.so.6");
    EXPECT_FALSE(curl.loaded());
    EXPECT_EQ(curl.error, "libcurl lacks curl_version_info");
}

}  // namespace
}  // namespace vorpa::testing
