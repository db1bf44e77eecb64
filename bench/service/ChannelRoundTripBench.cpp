// One action's round trip through the project's channel (open, send, responseText on one of
// the program's two clients) against a bare libcurl program posting the same body on one
// reused easy handle. Both talk to the same loopback server, interleaved request by request
// so that both see the same machine load.
//
// Usage: channel_bench [requests-per-side]   (default 1000)

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "service/CookieStore.h"
#include "service/PostAction.h"
#include "service/ServiceClient.h"
#include "service/ServiceEndpoint.h"
#include "tests/support/RawScriptedServer.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kBody = "action=getUserInfo&uid=vorpa&token=0123456789abcdef";

// Write callback for libcurl, which may hand over one reply in several pieces, hence the append.
// Returning a number other than the bytes offered would make libcurl abort the transfer.
std::size_t collect(char* data, std::size_t size, std::size_t count, void* sink) {
    static_cast<std::string*>(sink)->append(data, size * count);
    return size * count;
}

// The floor: what libcurl costs with nothing of ours around it.
class BareCurl {
  public:
    explicit BareCurl(const std::string& url) : easy_(curl_easy_init()) {
        headers_ = curl_slist_append(headers_, "Accept: */*");
        headers_ = curl_slist_append(headers_, "Host: 127.0.0.1");
        headers_ = curl_slist_append(headers_, "Content-Type: application/x-www-form-urlencoded");
        headers_ = curl_slist_append(headers_, "Cache-Control: no-cache");
        // A name with nothing after the colon tells libcurl to leave that header out.
        headers_ = curl_slist_append(headers_, "Expect:");
        curl_easy_setopt(easy_, CURLOPT_URL, url.c_str());
        // libcurl keeps this pointer and does not copy the text, so the body must outlive the
        // handle's transfers; kBody is static.
        curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, kBody);
        curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers_);
        curl_easy_setopt(easy_, CURLOPT_PROXY, "");
        curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &collect);
        curl_easy_setopt(easy_, CURLOPT_WRITEDATA, &reply_);
    }
    ~BareCurl() {
        // The handle goes first because it still refers to the header list, which libcurl does not
        // copy.
        curl_easy_cleanup(easy_);
        curl_slist_free_all(headers_);
    }
    // The handle holds the address of this object's reply_, so a copy would write into the wrong
    // string and free the handle twice.
    BareCurl(const BareCurl&) = delete;
    BareCurl& operator=(const BareCurl&) = delete;

    std::string post() {
        // collect appends, so without this the reply would start with the previous one.
        reply_.clear();
        curl_easy_perform(easy_);
        return reply_;
    }

  private:
    CURL* easy_;
    curl_slist* headers_ = nullptr;
    std::string reply_;
};

// Takes the samples by value so that the caller's order survives the sort. Needs at least one
// sample; for an even count it picks the upper middle, index 500 of 1000.
double medianMicros(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

double percentileMicros(std::vector<double> samples, double p) {
    std::sort(samples.begin(), samples.end());
    // Rounds down to an existing sample: p = 0.9 of 1000 samples is 899.1, so index 899.
    return samples[static_cast<std::size_t>(p * static_cast<double>(samples.size() - 1))];
}

}  // namespace

int main(int argc, char* argv[]) {
    // At least 1, also when atoi gives 0 for text that is no number, because the median and
    // percentile index into the samples.
    const int requests = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;

    vorpa::testing::RawScriptedServer server;
    server.script({vorpa::testing::ScriptedReply::ok("vorpa|0123456789abcdef")});
    const vorpa::ServiceEndpoint endpoint(server.baseUrl());

    vorpa::CookieStore cookies;
    vorpa::ServiceClient projectListClient(cookies);
    vorpa::ServiceClient actionClient(cookies);
    BareCurl bare(endpoint.actionUrl());

    // Warm both sides up: connections, name lookup, first allocations.
    for (int i = 0; i < 20; ++i) {
        vorpa::postAction(actionClient, endpoint, kBody);
        bare.post();
    }

    std::vector<double> channel;
    std::vector<double> floor;
    channel.reserve(static_cast<std::size_t>(requests));
    floor.reserve(static_cast<std::size_t>(requests));
    std::size_t badReplies = 0;
    for (int i = 0; i < requests; ++i) {
        auto t0 = Clock::now();
        const std::string a = vorpa::postAction(actionClient, endpoint, kBody);
        // One clock reading ends the channel's sample and starts the bare one, so nothing runs
        // untimed between the two.
        auto t1 = Clock::now();
        const std::string b = bare.post();
        auto t2 = Clock::now();
        channel.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        floor.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
        // Compares the two replies of the same round, outside both timed spans.
        badReplies += (a != b) ? 1 : 0;
    }
    // Read before the other client posts, so that the two printed counts show whether its request
    // opened a connection.
    const int connectionsBefore = server.connectionCount();
    // Both program clients on the shared pool: the switch costs no new connection.
    vorpa::postAction(projectListClient, endpoint, kBody);

    const double channelMedian = medianMicros(channel);
    const double floorMedian = medianMicros(floor);
    std::printf("round trips per side:       %d (interleaved)\n", requests);
    std::printf("channel median:             %8.1f us   (p90 %8.1f us)\n", channelMedian,
                percentileMicros(channel, 0.9));
    std::printf("bare libcurl median:        %8.1f us   (p90 %8.1f us)\n", floorMedian,
                percentileMicros(floor, 0.9));
    std::printf("ratio channel / bare:       %8.3fx  (goal <= 1.10x)\n",
                channelMedian / floorMedian);
    // The 1 taken off is projectListClient's request, sent after connectionsBefore was read. With
    // the default count this leaves 2 x 20 warm-up and 2 x 1000 timed requests, 2040.
    std::printf("server connections:         %d for %zu requests (%d after the other client)\n",
                connectionsBefore, server.requestCount() - 1, server.connectionCount());
    std::printf("replies that differed:      %zu\n", badReplies);
    return badReplies == 0 ? 0 : 1;
}
