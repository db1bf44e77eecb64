// The simulator's parts that need no server: amounts, form decoding, the --data reader and
// the command line.

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdio>
#include <fstream>

#include "sim/CommandLine.h"
#include "sim/FormFields.h"
#include "sim/Money.h"
#include "sim/SessionCookie.h"
#include "sim/SimData.h"
#include "tests/support/TestText.h"
#include "util/Encoding.h"

namespace vorpa::sim {
namespace {

using vorpa::testing::gbk;

TEST(SimMoney, AmountsReadAndWriteInWholeCents) {
    const struct {
        const char* text;
        std::optional<Cents> cents;
    } cases[] = {
        {"0", 0},
        {"12", 1200},
        {"12.5", 1250},
        {"12.05", 1205},
        {"999999999.99", 99999999999},
        {"1000000000", std::nullopt},
        {"", std::nullopt},
        {".5", std::nullopt},
        {"5.", std::nullopt},
        {"1.234", std::nullopt},
        {"-1", std::nullopt},
        {"+1", std::nullopt},
        {"1e3", std::nullopt},
        {"1,5", std::nullopt},
        {"1 ", std::nullopt},
        {"1.2.3", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseAmount(c.text), c.cents) << c.text;
    }
    EXPECT_EQ(formatAmount(0), "0.00");
    EXPECT_EQ(formatAmount(5), "0.05");
    EXPECT_EQ(formatAmount(1250), "12.50");
    EXPECT_EQ(formatAmount(-1205), "-12.05");
    EXPECT_EQ(formatAmount(99999999999), "999999999.99");
}

TEST(SimForm, DecodesGbkPercentEscapesAndPlus) {
    const std::string body = "action=transfer&transfer_uid=" + gbk("小明") +
                             "&note=a+b%2Bc%26d%3De&empty=&bare&uid=first&uid=second";
    const auto form = FormFields::fromGbkBody(body);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->value("transfer_uid"), "小明");
    EXPECT_EQ(form->value("note"), "a b+c&d=e");
    EXPECT_TRUE(form->has("empty"));
    EXPECT_TRUE(form->has("bare"));
    EXPECT_FALSE(form->has("missing"));
    EXPECT_EQ(form->value("uid"), "first");

    for (const char* bad : {"a=%", "a=%4", "a=%G0", "a=%FF%FF", "a=%00", "a=\x81", "%ZZ=1"}) {
        EXPECT_FALSE(FormFields::fromGbkBody(bad)) << bad;
    }
    EXPECT_TRUE(
        FormFields::fromUtf8Body("uid=%E5%B0%8F"
                                 "%E6%98%8E"));
    EXPECT_FALSE(FormFields::fromUtf8Body("uid=%D0%A1%C3%F7"));  // GBK is not UTF-8
}

TEST(SimData, DemoDataIsValidAndAsDocumented) {
    const SimData demo = demoData();
    EXPECT_EQ(validateSimData(demo), "");
    ASSERT_GE(demo.accounts.size(), 2u);
    EXPECT_EQ(demo.accounts[0].id, "vorpa");
    EXPECT_EQ(demo.accounts[0].password, "vorpa123");
    EXPECT_EQ(demo.accounts[0].balance, 100'00);
    EXPECT_EQ(demo.accounts[0].referrer, "");
    EXPECT_EQ(demo.accounts[1].id, "vorpa2");
    EXPECT_EQ(demo.accounts[1].password, "vorpa456");
    EXPECT_EQ(demo.accounts[1].balance, 20'00);
    EXPECT_EQ(demo.accounts[1].referrer, "vorpa");
    EXPECT_GE(demo.projects.size(), 6u);
    EXPECT_GE(demo.numbers.size(), 30u);
}

TEST(SimData, JsonReplacesTheSectionsItNames) {
    const auto result = parseSimData(R"({
        "accounts": [{"id": "甲", "password": "p", "balance": "1.50", "referrer": "乙"},
                     {"id": "乙", "password": "q", "balance": 2}],
        "numbers": ["13700000000", "13700000001"]})");
    ASSERT_TRUE(result.data) << result.error;
    ASSERT_EQ(result.data->accounts.size(), 2u);
    EXPECT_EQ(result.data->accounts[0].balance, 150);
    EXPECT_EQ(result.data->accounts[0].referrer, "乙");
    EXPECT_EQ(result.data->accounts[1].balance, 200);
    EXPECT_EQ(result.data->numbers.size(), 2u);
    EXPECT_EQ(result.data->projects.size(), demoData().projects.size());

    const auto projects = parseSimData(
        R"({"projects": [{"id": 5, "price": 0.35, "title": "快手", "sms": "【快手】{code}"}]})");
    ASSERT_TRUE(projects.data) << projects.error;
    EXPECT_EQ(projects.data->projects.at(0).price, 35);
    EXPECT_EQ(projects.data->projects.at(0).smsTemplate, "【快手】{code}");
    EXPECT_TRUE(projects.data->projects.at(0).enabled);

    const auto switchedOff = parseSimData(
        R"({"projects": [{"id": 5, "price": 1, "title": "a", "enabled": false},
                         {"id": 6, "price": 1, "title": "b", "enabled": true}]})");
    ASSERT_TRUE(switchedOff.data) << switchedOff.error;
    EXPECT_FALSE(switchedOff.data->projects.at(0).enabled);
    EXPECT_TRUE(switchedOff.data->projects.at(1).enabled);
}

TEST(SimSessionCookie, FoundByNameAmongOtherCookies) {
    EXPECT_EQ(sessionCookieFrom("vorpa_session=abc"), "abc");
    EXPECT_EQ(sessionCookieFrom("a=1; vorpa_session=abc; b=2"), "abc");
    EXPECT_EQ(sessionCookieFrom("a=1;vorpa_session = abc "), "abc");
    EXPECT_EQ(sessionCookieFrom("vorpa_session2=abc; xvorpa_session=d"), "");
    EXPECT_EQ(sessionCookieFrom(""), "");
    EXPECT_EQ(sessionCookieHeader("abc"), "vorpa_session=abc; Path=/; HttpOnly");
}

// The demo data and --help name how to reach the two keywords that need a particular state.
TEST(SimData, SwitchedOffProjectAndKeptNumberAreDocumented) {
    const auto projects = demoData().projects;
    EXPECT_TRUE(std::any_of(projects.begin(), projects.end(),
                            [](const SimProject& p) { return p.id == 1009 && !p.enabled; }));
    const std::string usage = usageText();
    for (const char* words : {"project_state_error", "mobile_exists", "\"enabled\": false",
                              "demo project 1009", "not_login"}) {
        EXPECT_NE(usage.find(words), std::string::npos) << words;
    }
}

TEST(SimData, BadJsonIsRefusedWithAReason) {
    const char* cases[] = {
        "",
        "[]",
        "{\"accounts\": {}}",
        "{\"accounts\": [{\"password\": \"p\"}]}",
        "{\"accounts\": [{\"id\": \"a|b\", \"password\": \"p\"}]}",
        "{\"accounts\": [{\"id\": \"a\", \"password\": \"p\"}, {\"id\": \"a\", \"password\": "
        "\"q\"}]}",
        "{\"accounts\": [{\"id\": \"a\", \"password\": \"p\", \"balance\": \"-1\"}]}",
        "{\"accounts\": [{\"id\": \"a\", \"password\": \"p\", \"balance\": 0.001}]}",
        "{\"accounts\": [{\"id\": \"\xF0\x9F\x98\x80\", \"password\": \"p\"}]}",
        "{\"projects\": [{\"id\": 0, \"price\": 1, \"title\": \"t\"}]}",
        "{\"projects\": [{\"id\": 1, \"title\": \"t\"}]}",
        "{\"projects\": [{\"id\": 1, \"price\": 1, \"title\": \"t\", \"sms\": \"no code\"}]}",
        "{\"projects\": [{\"id\": 1, \"price\": 1, \"title\": \"t\", \"enabled\": 0}]}",
        "{\"numbers\": [\"1380000000\"]}",
        "{\"numbers\": [\"13800000000\", \"13800000000\"]}",
        "{\"numbers\": [13800000000]}",
    };
    for (const char* json : cases) {
        const auto result = parseSimData(json);
        EXPECT_FALSE(result.data) << json;
        EXPECT_FALSE(result.error.empty()) << json;
    }
    EXPECT_FALSE(loadSimData("/nonexistent/vorpa-sim-data.json").data);
}

TEST(SimCommandLine, ReadsOptionsAndRefusesNonsense) {
    const auto defaults = parseCommandLine({});
    ASSERT_TRUE(defaults.options);
    EXPECT_EQ(defaults.options->bindAddress, "127.0.0.1");
    EXPECT_EQ(defaults.options->port, 8080);
    EXPECT_EQ(defaults.options->smsDelay, std::chrono::milliseconds(12000));

    const auto given = parseCommandLine(
        {"--bind", "0.0.0.0", "--port=0", "--sms-delay", "0.25", "--data", "d.json", "--help"});
    ASSERT_TRUE(given.options) << given.error;
    EXPECT_EQ(given.options->bindAddress, "0.0.0.0");
    EXPECT_EQ(given.options->port, 0);
    EXPECT_EQ(given.options->smsDelay, std::chrono::milliseconds(250));
    EXPECT_EQ(given.options->dataFile, "d.json");
    EXPECT_TRUE(given.options->help);

    const std::vector<std::vector<std::string>> bad = {
        {"--port", "65536"},    {"--port", "-1"},
        {"--port", "80x"},      {"--port"},
        {"--sms-delay", "-1"},  {"--sms-delay", "nan"},
        {"--sms-delay", "1e9"}, {"--bind="},
        {"--verbose"},          {"extra"},
    };
    for (const auto& args : bad) {
        EXPECT_FALSE(parseCommandLine(args).options) << args.front();
    }
}

}  // namespace
}  // namespace vorpa::sim
