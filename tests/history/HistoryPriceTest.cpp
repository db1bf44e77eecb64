// Prices as the history keeps them, and the [历史] switches of pz.ini.

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include "history/HistoryPrice.h"
#include "history/HistorySettings.h"
#include "tests/history/HistoryTestSupport.h"
#include "tests/support/CaseName.h"
#include "tests/support/TestText.h"

namespace vorpa {
namespace {

// Two tables drive the parameterised tests, and one plain test follows them. Price texts go
// through parsePrice and, where a value is expected, back through formatPrice. Settings texts are
// written to a temporary pz.ini and read through SettingsSnapshot and readHistorySettings. The
// last test passes settings and a made-up environment to openHistoryStore, to check when a store
// exists and where its file lies.
struct PriceCase {
    std::string name;
    std::string text;
    // Counted in ten-thousandths, so "0.0125" is 125 and "3" is 30000; nullopt means the text must
    // be refused.
    std::optional<std::int64_t> units;
    std::string formatted;  // formatPrice(units)
};

// The formatted text may differ from the input: "0.5" comes back as "0.50", since two decimals are
// the least shown, while 125 units need all four.
const PriceCase kPrices[] = {
    {"two decimals", "0.50", 5000, "0.50"},
    {"one decimal", "0.5", 5000, "0.50"},
    {"whole", "3", 30000, "3.00"},
    {"four decimals", "0.0125", 125, "0.0125"},
    {"quoted", "\"1.20\"", 12000, "1.20"},
    {"blanks", " 2.5 ", 25000, "2.50"},
    {"zero", "0", 0, "0.00"},
    {"five decimals", "0.00001", std::nullopt, ""},
    {"negative", "-1", std::nullopt, ""},
    {"exponent", "1e3", std::nullopt, ""},
    {"empty", "", std::nullopt, ""},
    {"point alone", "1.", std::nullopt, ""},
    {"no whole part", ".5", std::nullopt, ""},
    {"thirteen digits", "1234567890123", std::nullopt, ""},
    {"letters", "abc", std::nullopt, ""},
    {"null", "null", std::nullopt, ""},
};

class PriceTest : public ::testing::TestWithParam<PriceCase> {};

TEST_P(PriceTest, ParsesAndFormats) {
    EXPECT_EQ(parsePrice(GetParam().text), GetParam().units);
    // A refused text has no units, and dereferencing the empty optional would be undefined.
    if (GetParam().units) {
        EXPECT_EQ(formatPrice(*GetParam().units), GetParam().formatted);
    }
}

INSTANTIATE_TEST_SUITE_P(Prices, PriceTest, ::testing::ValuesIn(kPrices), testing::NameField());

struct SettingsCase {
    std::string name;
    std::string fileUtf8;  // written in GBK; empty: no file
    bool save;
    int keepDays;
};

// Zero days is a value of its own, while -5 and "ten" fall back to 90. The last row shows the keys
// are read independently.
const SettingsCase kSettings[] = {
    {"no file", "", true, 90},
    {"other sections only", "[配置]\r\n默认项目=2\r\n", true, 90},
    {"off", "[历史]\r\n保存=0\r\n", false, 90},
    {"on", "[历史]\r\n保存=1\r\n", true, 90},
    {"anything else is on", "[历史]\r\n保存=no\r\n", true, 90},
    {"keep 30 days", "[历史]\r\n保留天数=30\r\n", true, 30},
    {"keep forever", "[历史]\r\n保留天数=0\r\n", true, 0},
    {"negative keeps the default", "[历史]\r\n保留天数=-5\r\n", true, 90},
    {"words keep the default", "[历史]\r\n保留天数=ten\r\n", true, 90},
    {"both", "[历史]\r\n保存=0\r\n保留天数=7\r\n", false, 7},
};

class HistorySettingsTest : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(HistorySettingsTest, ReadsTheSwitches) {
    testing::TempFolder folder;
    const std::string path = folder.file("pz.ini");
    if (!GetParam().fileUtf8.empty()) {
        // The temporary stream closes at the end of this statement, so the bytes are flushed
        // before the read below. Binary mode keeps the GBK bytes and \r\n as given.
        std::ofstream(path, std::ios::binary) << testing::gbk(GetParam().fileUtf8);
    }
    const HistorySettings settings = readHistorySettings(SettingsSnapshot::read(path));
    EXPECT_EQ(settings.save, GetParam().save);
    EXPECT_EQ(settings.keepDays, GetParam().keepDays);
}

INSTANTIATE_TEST_SUITE_P(Files, HistorySettingsTest, ::testing::ValuesIn(kSettings),
                         testing::NameField());

TEST(HistorySettings, OffOpensNoStore) {
    testing::TempFolder folder;
    // Answering with the temporary folder keeps the store out of the user's own data directory;
    // other variables look unset.
    const auto environment = [&](std::string_view name) -> std::optional<std::string> {
        if (name == "XDG_DATA_HOME") {
            return folder.path();
        }
        return std::nullopt;
    };
    EXPECT_EQ(openHistoryStore({.save = false}, environment), nullptr);
    const auto store = openHistoryStore({}, environment);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->openResult().path, folder.file("vorpa-sms/history.db"));
}

}  // namespace
}  // namespace vorpa
