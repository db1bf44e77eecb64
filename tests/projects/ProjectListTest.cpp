// Loading the project list into the chooser and the project table, and picking a project.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actions/AccountActions.h"
#include "app/events/EventTable.h"
#include "projects/ApplySelectedProject.h"
#include "projects/ProjectList.h"
#include "protocol/ProjectListReply.h"
#include "tests/projects/ProjectReplies.h"
#include "tests/support/FakeService.h"
#include "tests/support/InMemoryWindow.h"
#include "tests/support/RequestBodies.h"
#include "tests/support/TestSettings.h"
#include "tests/support/TestText.h"
#include "util/Encoding.h"

namespace vorpa {
namespace {

using vorpa::testing::gbk;
using vorpa::testing::testSettings;

using testing::ProjectEntry;
using testing::projectObject;
using testing::projectReply;

// One table row: column 0 is the ID, column 1 the title in GBK.
struct Row {
    std::string id;
    std::string title;
    bool operator==(const Row&) const = default;
};

// A project as the window should show it: ID as written, title in GBK.
Row shown(std::string_view id, std::string_view utf8Title) {
    // Only the title is converted; the ID is compared byte for byte, quotes included.
    return {std::string(id), gbk(utf8Title)};
}

// Each test gets its own directory, state and window, so no stored default exists at the start and
// the first project is selected after a loading.
class ProjectListTest : public ::testing::Test {
  protected:
    // The default address is never contacted by load(), which hands the reply over directly; a
    // test that does send a request passes the address of its fake service.
    AppSettings settings(const std::string& baseUrl = "http://127.0.0.1:9") {
        return testSettings(baseUrl, {.settingsFilePath = dir.file("pz.ini")});
    }

    // Fills the fixture's window without a request. Repeated calls work on the same state and
    // window, which lets a test check what a second reply replaces.
    void load(std::string_view utf8Reply) {
        RegexMatcher matcher;
        fillProjectList(state, window, matcher, std::string(utf8Reply));
    }

    std::vector<std::string> comboItems() const {
        std::vector<std::string> items;
        for (int i = 0; i < window.comboItemCount(); ++i) {
            items.push_back(window.comboItemText(i));
        }
        return items;
    }

    std::vector<Row> tableRows() const {
        std::vector<Row> rows;
        for (int r = 0; r < window.tableRowCount(); ++r) {
            rows.push_back({window.tableCell(r, 0), window.tableCell(r, 1)});
        }
        return rows;
    }

    std::vector<std::string> titles(const std::vector<Row>& rows) const {
        std::vector<std::string> result;
        for (const auto& row : rows) {
            result.push_back(row.title);
        }
        return result;
    }

    std::string projectBox() const { return window.editText(ControlId::编辑框_项目ID); }

    // Declared before state, because state's initializer calls settings(), which needs the
    // directory; destroyed after it for the same reason of order.
    testing::TempDir dir;
    AppState state{settings()};
    testing::InMemoryWindow window;
};

// Escapes are not decoded and quotes around an ID stay. In `say \"hi\"` the capture passes the
// inner quotes because neither is directly followed by a comma. The last object shows that field
// names match in lower case too.
TEST_F(ProjectListTest, FillsChooserAndTableInReplyOrderWithTextsAsWritten) {
    const std::string reply = "[" + projectObject({"1001", "微信注册"}) + "," +
                              projectObject({"\"A7\"", R"(say \"hi\")"}) + "," +
                              projectObject({"1003", R"(\u4e2d\u6587)"}) + "," +
                              projectObject({"1004", R"(前半\",后半)"}) + "," +
                              R"({"id":1005,"money":1,"title":"小写字段","state":1})" + "]";

    load(reply);

    const std::vector<Row> expected = {
        shown("1001", "微信注册"),
        shown("\"A7\"", R"(say \"hi\")"),
        shown("1003", R"(\u4e2d\u6587)"),
        shown("1004", R"(前半\)"),  // the title ends at the first `",`
        shown("1005", "小写字段"),
    };
    EXPECT_EQ(tableRows(), expected);
    EXPECT_EQ(comboItems(), titles(expected));
    EXPECT_EQ(window.comboSelection(), 0);
    EXPECT_EQ(projectBox(), "1001");
}

// The pattern's `.` does not cross a line feed, so project 2 finds no way from Money to Title. The
// search goes on behind it, and project 3 takes the next row with no gap.
TEST_F(ProjectListTest, ObjectBrokenByALineFeedIsNotAProject) {
    load("[" + projectObject({"1", "一"}) + R"(,{"ID":2,"Money":0.50,)" + "\n" +
         R"("Title":"二","State":1},)" + projectObject({"3", "三"}) + "]");

    EXPECT_EQ(tableRows(), (std::vector<Row>{shown("1", "一"), shown("3", "三")}));
}

// The first loading puts a project in both lists, so their being empty afterwards proves that the
// keyword reply cleared them.
TEST_F(ProjectListTest, KeywordReplyShowsItsMessageAndEmptiesTheLists) {
    load(projectReply({{"1", "旧项目"}}));

    load("not_login");

    EXPECT_EQ(window.statusText(1), gbk("没有登录"));
    EXPECT_TRUE(comboItems().empty());
    EXPECT_TRUE(tableRows().empty());
    EXPECT_EQ(window.comboSelection(), -1);
}

// An empty reply holds no keyword, so the status stays, and it leaves no item selected, so the box
// keeps what was typed.
TEST_F(ProjectListTest, EmptyReplyEmptiesTheListsAndKeepsTheProjectBox) {
    load(projectReply({{"1", "旧项目"}}));
    window.setStatusText(1, "before");
    window.type(ControlId::编辑框_项目ID, "typed");

    load("");

    EXPECT_TRUE(comboItems().empty());
    EXPECT_TRUE(tableRows().empty());
    EXPECT_EQ(window.comboSelection(), -1);
    EXPECT_EQ(projectBox(), "typed");
    EXPECT_EQ(window.statusText(1), "before");
}

// The ID is found through the title, and the last row with that title wins: items 0 and 1 are both
// 同名, so either one gives 12.
TEST_F(ProjectListTest, EqualTitlesGiveTheLaterId) {
    load(projectReply({{"11", "同名"}, {"12", "同名"}, {"13", "别的"}}));

    for (const int picked : {0, 1}) {
        // Emptied each round; otherwise the 12 from the first pick would still stand there and the
        // second check would prove nothing.
        window.type(ControlId::编辑框_项目ID, "");
        window.setComboSelection(picked);
        applySelectedProject(window);
        EXPECT_EQ(projectBox(), "12") << "picked " << picked;
    }
}

TEST_F(ProjectListTest, ChooserDrivesTheProjectBoxThroughTheEventTable) {
    load(projectReply({{"1001", "一"}, {"1002", "二"}, {"1003", "三"}}));
    ASSERT_EQ(projectBox(), "1001");

    window.setComboSelection(2);
    EXPECT_EQ(projectBox(), "1001");  // setting the selection alone raises nothing
    // Raises the event a user's pick would raise; its handler copies the ID of the selected item
    // into the box.
    EXPECT_TRUE(dispatchEvent(state, window, ControlId::组合框1, ControlEvent::ItemSelected));
    EXPECT_EQ(projectBox(), "1003");

    window.setComboSelection(1);
    dispatchEvent(state, window, ControlId::组合框1, ControlEvent::ItemSelected);
    EXPECT_EQ(projectBox(), "1002");
}

TEST_F(ProjectListTest, LoadRequestsTheListAndFillsFromTheReply) {
    testing::FakeService service;
    service.replyAlways(projectReply({{"1001", "微信"}, {"1002", "抖音"}}));
    // A second state with the service's address, since the fixture's own state points elsewhere;
    // the window is still the fixture's.
    AppState served(settings(service.baseUrl()));
    RegexMatcher matcher;

    loadProjectList(served, window, matcher);

    // Comparing the whole vector also proves that exactly one request was sent.
    EXPECT_EQ(service.bodies(), std::vector<std::string>{testing::body::getAllProjectToBind()});
    EXPECT_EQ(tableRows(), (std::vector<Row>{shown("1001", "微信"), shown("1002", "抖音")}));
    EXPECT_EQ(projectBox(), "1001");
}

TEST_F(ProjectListTest, KeepsEachProjectsPriceForTheHistory) {
    load(R"([{"ID":1001,"Money":0.50,"Title":"微信","State":1},)"
         R"({"ID":"1002","Money":"1.5","Title":"抖音","State":1},)"
         R"({"ID":1003,"Money":null,"Title":"无价","State":1}])");
    // The table keeps the quotes of a quoted ID, while the price lookup below uses the ID without
    // them.
    EXPECT_EQ(tableRows(), (std::vector<Row>{shown("1001", "微信"), shown("\"1002\"", "抖音"),
                                             shown("1003", "无价")}));
    // Prices come back with two decimals whether they were numbers or strings: 0.50 stays 0.50 and
    // "1.5" becomes 1.50. A null price gives an empty text, the same as an unknown ID.
    EXPECT_EQ(state.projectPrices().priceOf("1001"), "0.50");
    EXPECT_EQ(state.projectPrices().priceOf("1002"), "1.50");
    EXPECT_EQ(state.projectPrices().priceOf("1003"), "");
    // The next list replaces them.
    load(projectReply({{"1009", "新"}}));
    EXPECT_EQ(state.projectPrices().priceOf("1001"), "");
    // 0.50 is the price projectObject writes into every object.
    EXPECT_EQ(state.projectPrices().priceOf("1009"), "0.50");
}

}  // namespace
}  // namespace vorpa
