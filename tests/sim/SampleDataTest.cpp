// The example data file shipped for --data (sim/examples/sample-data.json): it loads, and
// holds what the README and the man page say of it.

#include <gtest/gtest.h>

#include "sim/SimData.h"

namespace vorpa::sim {
namespace {

TEST(SampleData, LoadsWithEverySection) {
    const SimDataResult result = loadSimData(VORPA_SAMPLE_DATA_FILE);
    ASSERT_TRUE(result.data) << result.error;
    const SimData& data = *result.data;

    ASSERT_EQ(data.accounts.size(), 3u);
    EXPECT_EQ(data.accounts[0].id, "alice");
    EXPECT_EQ(data.accounts[0].balance, 50'00);
    EXPECT_EQ(data.accounts[1].balance, 8'50) << "a JSON number as amount";
    EXPECT_EQ(data.accounts[1].referrer, "alice");
    EXPECT_EQ(data.accounts[2].id, "小红");

    ASSERT_EQ(data.projects.size(), 3u);
    EXPECT_EQ(data.projects[0].id, 2001);
    EXPECT_EQ(data.projects[0].price, 50);
    EXPECT_NE(data.projects[0].smsTemplate.find("{code}"), std::string::npos);
    EXPECT_EQ(data.projects[2].smsTemplate, "") << "no sms: the generic text";

    EXPECT_EQ(data.numbers.size(), 5u);
}

}  // namespace
}  // namespace vorpa::sim
