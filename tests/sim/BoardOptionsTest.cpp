// What the simulator offers for trying many numbers at once: SMS delays drawn per number from
// a range, a seed that repeats what is drawn, the most numbers per account, a pool for 100.
// The service state is driven with a clock of the test's own, so no test waits for an SMS.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>

#include "sim/CommandLine.h"
#include "sim/ServiceState.h"
#include "sim/SimData.h"

namespace vorpa::sim {
namespace {

using namespace std::chrono_literals;
using Clock = ServiceState::Clock;

// One account's requests against a service state, at times the test chooses.
class Client {
  public:
    // Logs in at once, so that every later request can carry the token. The state is held by
    // reference and must outlive the client.
    explicit Client(ServiceState& state) : state_(state) {
        const std::string reply = call("action=loginIn&uid=vorpa&pwd=vorpa123", start).body;
        // The token is what follows the first bar. Without a bar, npos + 1 wraps to 0 and the
        // whole reply would be taken as the token.
        token_ = reply.substr(reply.find('|') + 1);
    }

    // Goes straight to the service state, with no server or socket between; `at` is the moment the
    // state is told the request arrives.
    ActionReply call(const std::string& body, Clock::time_point at) {
        const auto form = FormFields::fromGbkBody(body);
        EXPECT_TRUE(form.has_value()) << body;
        return state_.handle(*form, {}, at);
    }
    // Rents at `start`, so the time arrival() measures from `start` is the delay of that number. A
    // refusal has no bar, and substr() then returns it whole, which lets a test compare it by
    // name.
    std::string rent() {
        const std::string reply =
            call("action=getMobilenum&pid=1001&uid=vorpa&token=" + token_, start).body;
        return reply.substr(0, reply.find('|'));
    }
    // When the SMS of `number` arrives, found in 100-ms steps of the test's clock, and its text.
    std::pair<std::chrono::milliseconds, std::string> arrival(const std::string& number) {
        // A delay between two steps is reported as the later one: 7.34 s becomes 7.4 s. A limit on
        // a whole step, such as 20 s, is therefore never exceeded by the rounding.
        for (auto after = 0ms; after <= 30s; after += 100ms) {
            const ActionReply reply =
                call("action=getVcodeAndHoldMobilenum&mobile=" + number +
                         "&uid=vorpa&token=" + token_ + "&next_pid=1001&author_uid=qemvo7",
                     start + after);
            // Any other reply ends the search, an error word included, and is returned as the
            // text.
            if (reply.body != "not_receive") {
                return {after, reply.body};
            }
        }
        // Nothing came within 30 s: zero delay and empty text, which fails a check for a lower
        // limit.
        return {};
    }

    // Its initialiser runs before the constructor's body, which needs it for the login.
    const Clock::time_point start = Clock::now();

  private:
    ServiceState& state_;
    std::string token_;
};

// The same index in the three vectors belongs to the same number.
struct Drawn {
    std::vector<std::string> numbers;
    std::vector<std::chrono::milliseconds> delays;
    std::vector<std::string> sms;
};

// Builds a new state on each call, so a given seed starts its sequence afresh and two calls can be
// compared.
Drawn rentFive(std::optional<std::uint64_t> seed) {
    ServiceState state(demoData(), 5s, 20s, 20, seed);
    Client client(state);
    Drawn drawn;
    for (int i = 0; i < 5; ++i) {
        drawn.numbers.push_back(client.rent());
    }
    // Asked only after all five are rented. Each search begins at `start` again, so the time
    // passed to the state jumps back between numbers.
    for (const std::string& number : drawn.numbers) {
        auto [delay, sms] = client.arrival(number);
        drawn.delays.push_back(delay);
        drawn.sms.push_back(sms);
    }
    return drawn;
}

TEST(SimBoardOptions, EachNumbersSmsComesAfterADelayDrawnFromTheRange) {
    const Drawn drawn = rentFive(7);
    for (const auto delay : drawn.delays) {
        EXPECT_GE(delay, 5s);
        EXPECT_LE(delay, 20s);
    }
    // One shared delay for all numbers would leave a single entry here. The seed is fixed, so the
    // outcome does not vary between runs.
    const std::set<std::chrono::milliseconds> distinct(drawn.delays.begin(), drawn.delays.end());
    EXPECT_GT(distinct.size(), 1u);
}

TEST(SimBoardOptions, TheSameSeedDrawsTheSameNumbersCodesAndDelays) {
    const Drawn first = rentFive(42);
    const Drawn second = rentFive(42);
    EXPECT_EQ(first.numbers, second.numbers);
    EXPECT_EQ(first.delays, second.delays);
    EXPECT_EQ(first.sms, second.sms);
    // Guards against a seed that is ignored, with which the three comparisons above could still
    // pass.
    EXPECT_NE(rentFive(43).numbers, first.numbers);
}

TEST(SimBoardOptions, AFixedDelayStaysFixed) {
    // An upper limit of zero means that there is no range, and the first value is the delay
    // itself.
    ServiceState state(demoData(), 3s, 0ms, 5, 1);
    Client client(state);
    EXPECT_EQ(client.arrival(client.rent()).first, 3s);
}

TEST(SimBoardOptions, OneAccountMayHoldTheMostNumbersGiven) {
    // The one-minute delay keeps any SMS from falling due, as all requests are made at `start`.
    ServiceState state(demoData(), 1min, 0ms, 100, std::nullopt);
    Client client(state);
    std::set<std::string> numbers;
    for (int i = 0; i < 100; ++i) {
        numbers.insert(client.rent());
    }
    // The set drops repeats, so a number handed out twice would leave fewer than 100 entries.
    EXPECT_EQ(numbers.size(), 100u);
    EXPECT_EQ(client.rent(), "max_count_disable");
}

TEST(SimBoardOptions, TheDemoPoolHoldsEnoughDistinctNumbers) {
    const auto numbers = demoData().numbers;
    EXPECT_GE(numbers.size(), 100u);
    // Equal sizes mean that no number is listed twice.
    EXPECT_EQ(std::set<std::string>(numbers.begin(), numbers.end()).size(), numbers.size());
    EXPECT_TRUE(std::all_of(numbers.begin(), numbers.end(), isMobileNumber));
}

TEST(SimBoardOptions, TheCommandLineReadsRangesCountsAndSeeds) {
    // Mixes both spellings, a value as the next argument and a value after an equals sign.
    const auto range = parseCommandLine({"--sms-delay", "5-20", "--max-numbers=20", "--seed", "9"});
    ASSERT_TRUE(range.options) << range.error;
    EXPECT_EQ(range.options->smsDelay, 5s);
    EXPECT_EQ(range.options->smsDelayUpTo, 20s);
    EXPECT_EQ(range.options->maxNumbers, 20);
    EXPECT_EQ(range.options->seed, 9u);

    // Each side of the hyphen may have decimals: 0.5 becomes 500 ms and 1.25 becomes 1250 ms.
    const auto fractions = parseCommandLine({"--sms-delay=0.5-1.25"});
    ASSERT_TRUE(fractions.options) << fractions.error;
    EXPECT_EQ(fractions.options->smsDelay, 500ms);
    EXPECT_EQ(fractions.options->smsDelayUpTo, 1250ms);

    const auto defaults = parseCommandLine({});
    ASSERT_TRUE(defaults.options);
    EXPECT_EQ(defaults.options->maxNumbers, 5);
    EXPECT_FALSE(defaults.options->seed.has_value());

    // Covers ranges that are unfinished, reversed or too long, counts just outside 1 to 100000,
    // and trailing letters. The last seed has twenty nines, more than 64 bits can hold, and must
    // be refused rather than wrapped.
    const std::vector<std::vector<std::string>> bad = {
        {"--sms-delay", "5-"},   {"--sms-delay", "20-5"},
        {"--sms-delay", "5-x"},  {"--sms-delay", "5-90000"},
        {"--max-numbers", "0"},  {"--max-numbers", "100001"},
        {"--max-numbers", "2x"}, {"--seed", "-1"},
        {"--seed", "x"},         {"--seed", "99999999999999999999"},
    };
    for (const auto& args : bad) {
        const auto parsed = parseCommandLine(args);
        EXPECT_FALSE(parsed.options) << args.front() << " " << args.back();
        // The first argument is the option's name, and the message has to contain it so that the
        // user knows which option to correct.
        EXPECT_NE(parsed.error.find(args.front()), std::string::npos) << parsed.error;
    }
}

}  // namespace
}  // namespace vorpa::sim
