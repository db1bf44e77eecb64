// A whole session with both demo accounts, as a user of the client would go through it.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>

#include "tests/sim/SimHarness.h"
#include "tests/support/TestText.h"
#include "util/Encoding.h"

namespace vorpa::sim::testing {
namespace {

bool notReceive(const Reply& reply) {
    return reply.body != "not_receive";
}

std::string balanceShown(SimHarness& sim, const Session& session) {
    const std::string html = sim.call(session, "getUserInfo").body;
    const auto start = html.find("<strong>");
    const auto end = html.find("</strong>", start);
    if (start == std::string::npos || end == std::string::npos) {
        return "markers missing in: " + html;
    }
    return html.substr(start + 8, end - start - 8);
}

// A realistic SMS: a sender in brackets and a code of 4 to 6 digits.
bool looksLikeSms(const std::string& utf8) {
    static const std::regex kCode("(^|[^0-9])[0-9]{4,6}([^0-9]|$)");
    return utf8.find("【") == 0 && std::regex_search(utf8, kCode);
}

TEST(SimSession, BothDemoAccountsThroughAWholeSession) {
    SimHarness sim;

    // Login: "uid|token", a session cookie, GBK.
    const Reply login = sim.call("loginIn", {{"uid", "vorpa"}, {"pwd", "vorpa123"}});
    ASSERT_TRUE(std::regex_match(login.body, std::regex("vorpa\\|[0-9a-f]{32}"))) << login.body;
    EXPECT_NE(login.contentType.find("charset=gbk"), std::string::npos);
    EXPECT_EQ(login.setCookie.rfind("vorpa_session=", 0), 0u) << login.setCookie;
    const Session vorpa{"vorpa", login.body.substr(6), {}};

    // Project list: UTF-8 JSON whose objects run ID, Money, Title and one more field, for the
    // holder of the login's cookie.
    const Reply projects = sim.projectList(login.setCookie.substr(0, login.setCookie.find(';')));
    EXPECT_NE(projects.contentType.find("charset=utf-8"), std::string::npos);
    const std::regex object(
        "\\{\"ID\":([0-9]+),\"Money\":([0-9]+\\.[0-9]{2}),\"Title\":\"([^\"]*)\",");
    std::vector<std::string> titles;
    for (auto it = std::sregex_iterator(projects.body.begin(), projects.body.end(), object);
         it != std::sregex_iterator(); ++it) {
        titles.push_back((*it)[3]);
    }
    EXPECT_GE(titles.size(), 6u);
    EXPECT_EQ(titles.front(), "微信注册");
    EXPECT_NE(std::find(titles.begin(), titles.end(), "支付宝"), titles.end());
    const auto parsed = nlohmann::json::parse(projects.body, nullptr, false);
    ASSERT_TRUE(parsed.is_array());
    EXPECT_EQ(parsed.size(), titles.size());

    EXPECT_EQ(balanceShown(sim, vorpa), "100.00");

    // Rent for 1001, see it listed, wait for the code: delivered once, then the number is gone.
    const std::string first = sim.rent(vorpa, 1001);
    ASSERT_TRUE(isMobileNumber(first)) << first;
    EXPECT_EQ(balanceShown(sim, vorpa), "99.50");
    const Reply listed = sim.call(vorpa, "getRecvingInfo", {{"pid", "0"}});
    EXPECT_NE(listed.body.find(first + "|1001|" + gbk("微信注册")), std::string::npos);
    EXPECT_NE(listed.contentType.find("charset=gbk"), std::string::npos);
    const auto fetchFirst = [&] {
        return sim.call(vorpa, "getVcodeAndReleaseMobile",
                        {{"mobile", first}, {"author_uid", "qemvo7"}});
    };
    const Reply sms = pollUntil(fetchFirst, notReceive);
    EXPECT_TRUE(looksLikeSms(sms.body)) << sms.body;
    EXPECT_NE(sms.body.find("微信"), std::string::npos);
    EXPECT_NE(sms.contentType.find("charset=utf-8"), std::string::npos);
    EXPECT_EQ(fetchFirst().body, "not_found_moblie");
    EXPECT_EQ(sim.call(vorpa, "getRecvingInfo", {{"pid", "0"}}).body, "no_data");
    EXPECT_EQ(balanceShown(sim, vorpa), "99.50");

    // Hold a QQ number for a second SMS of project 1002, then fetch that one too.
    const std::string held = sim.rent(vorpa, 1004);
    const Reply firstOfTwo = pollUntil(
        [&] {
            return sim.call(vorpa, "getVcodeAndHoldMobilenum",
                            {{"mobile", held}, {"next_pid", "1002"}, {"author_uid", "qemvo7"}});
        },
        notReceive);
    EXPECT_TRUE(looksLikeSms(firstOfTwo.body)) << firstOfTwo.body;
    EXPECT_NE(firstOfTwo.body.find("QQ"), std::string::npos);
    EXPECT_EQ(sim.server().heldNumbers("vorpa"), std::vector<std::string>{held});
    const Reply secondOfTwo = pollUntil(
        [&] {
            return sim.call(vorpa, "getVcodeAndReleaseMobile",
                            {{"mobile", held}, {"author_uid", "qemvo7"}});
        },
        notReceive);
    EXPECT_TRUE(looksLikeSms(secondOfTwo.body)) << secondOfTwo.body;
    EXPECT_NE(secondOfTwo.body.find("支付宝"), std::string::npos);
    EXPECT_EQ(balanceShown(sim, vorpa), "98.60");  // 0.50 + 0.30 + 0.60 spent

    // Numbers given back after their SMS came are not refunded: blacklist one such number,
    // release two more at once.
    const auto waitForSms = [&](const Session& session, const std::string& number) {
        const Reply list = pollUntil(
            [&] {
                return sim.call(session, "getRecvingInfo", {{"pid", "0"}});
            },
            [&](const Reply& reply) { return smsArrived(reply, number); });
        ASSERT_TRUE(smsArrived(list, number)) << localToUtf8(list.body);
    };
    const std::string unwanted = sim.rent(vorpa, 1003);
    waitForSms(vorpa, unwanted);
    EXPECT_EQ(sim.call(vorpa, "addIgnoreList", {{"pid", "1003"}, {"mobiles", unwanted}}).body, "1");
    EXPECT_TRUE(sim.server().heldNumbers("vorpa").empty());
    EXPECT_EQ(sim.call(vorpa, "clearIgnoreList", {{"pid", "1003"}}).body, "1");
    const std::string fifth = sim.rent(vorpa, 1005);
    const std::string sixth = sim.rent(vorpa, 1006);
    waitForSms(vorpa, fifth);
    waitForSms(vorpa, sixth);
    EXPECT_EQ(sim.call(vorpa, "cancelSMSRecvAll").body, "1");
    EXPECT_EQ(sim.call(vorpa, "cancelSMSRecvAll").body, "no_data");
    EXPECT_EQ(balanceShown(sim, vorpa), "97.25");  // 0.40 + 0.45 + 0.50 more

    // Transfer to the second account and see it arrive there.
    EXPECT_EQ(
        sim.call(vorpa, "transfer", {{"transfer_amount", "10"}, {"transfer_uid", "vorpa2"}}).body,
        "1");
    const Session vorpa2 = sim.login("vorpa2", "vorpa456");
    ASSERT_FALSE(vorpa2.token.empty());
    EXPECT_EQ(balanceShown(sim, vorpa2), "30.00");
    EXPECT_EQ(sim.call("checkUserRefer", {{"u", "vorpa2"}, {"r_u", "vorpa"}}).body, "1");
    EXPECT_EQ(sim.call("checkUserRefer", {{"u", "vorpa"}, {"r_u", "vorpa2"}}).body, "0");

    // Both accounts hold numbers at once; never the same one, never each other's.
    const std::string mine = sim.rent(vorpa, 1001);
    const std::string theirs = sim.rent(vorpa2, 1001);
    ASSERT_TRUE(isMobileNumber(mine) && isMobileNumber(theirs));
    EXPECT_NE(mine, theirs);
    EXPECT_EQ(sim.call(vorpa2, "cancelSMSRecv", {{"mobile", mine}}).body, "not_found_moblie");
    waitForSms(vorpa2, theirs);
    EXPECT_EQ(sim.call(vorpa2, "cancelSMSRecv", {{"mobile", theirs}}).body, "1");
    EXPECT_EQ(sim.server().heldNumbers("vorpa"), std::vector<std::string>{mine});
    EXPECT_EQ(balanceShown(sim, vorpa), "86.75");
    EXPECT_EQ(balanceShown(sim, vorpa2), "29.50");

    // The request log names actions and outcomes, never a password or token.
    const auto lines = sim.logLines();
    EXPECT_GE(lines.size(), 30u);
    for (const std::string& line : lines) {
        for (const std::string& secret :
             {std::string("vorpa123"), std::string("vorpa456"), vorpa.token, vorpa2.token}) {
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
        }
    }
}

}  // namespace
}  // namespace vorpa::sim::testing
