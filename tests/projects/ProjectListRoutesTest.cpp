// fillProjectList reads a clean UTF-8 reply as it arrived; the window must end up exactly as
// when the reply went through its GBK form (utf8ToLocal, keyword search, compile), whatever the
// reply holds.

#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

#include "actions/AccountActions.h"
#include "projects/ApplySelectedProject.h"
#include "projects/DefaultProject.h"
#include "projects/ProjectList.h"
#include "protocol/ProjectListReply.h"
#include "status/StatusMessage.h"
#include "tests/projects/ProjectReplies.h"
#include "tests/support/CaseName.h"
#include "tests/support/InMemoryWindow.h"
#include "tests/support/TestSettings.h"
#include "tests/support/TestText.h"
#include "util/Encoding.h"

namespace vorpa {
namespace {

using vorpa::testing::gbk;
using vorpa::testing::testSettings;

using namespace std::string_literals;
using testing::projectObject;
using testing::projectReply;

// Both captures are lazy: the ID runs to the first `,"Money":` and the title to the first `",`.
// From `{"ID":1001,"Money":0.50,"Title":"淘宝","State":1}` they take 1001 and 淘宝; a quoted ID keeps
// its quotes. The `re` delimiter is needed because the pattern itself contains `)"`, which would
// end a plain raw string.
constexpr std::string_view kProjectPattern = R"re({"ID":(.*?),"Money":.*?,"Title":"(.*?)",)re";

// The loading as it reads over the reply's GBK form.
void fillThroughGbk(AppState& state, MainWindow& window, std::string_view utf8Reply) {
    // Converted before anything else, so that the keyword search and the pattern both run over GBK
    // bytes.
    const std::string reply = utf8ToLocal(utf8Reply);
    showResultMessage(window, reply);
    window.clearComboItems();
    window.clearTable();
    RegexMatcher matcher;
    matcher.compile(kProjectPattern, reply);
    // Matches count from 1, chooser items and table rows from 0, hence `match - 1`.
    for (int match = 1; match <= matcher.matchCount(); ++match) {
        const std::string title = matcher.subMatchText(match, 2);
        window.insertComboItem(match - 1, title);
        const int row = window.insertTableRow(match - 1);
        window.setTableCell(row, 0, matcher.subMatchText(match, 1));
        window.setTableCell(row, 1, title);
    }
    // The selection can only be set once the items exist, and the project box is filled from the
    // selected item, so these two calls stay last and in this order.
    window.setComboSelection(readDefaultProjectIndex(state.settingsFilePath()));
    applySelectedProject(window);
}

// What the window shows after a loading.
struct Shown {
    std::vector<std::string> items;
    // Two entries per table row, ID then title: rows 1001 and 1002 give four entries.
    std::vector<std::string> cells;
    int selection = -1;
    std::string projectBox;
    std::string status;
    bool operator==(const Shown&) const = default;
};

Shown shownBy(const testing::InMemoryWindow& window) {
    // The values follow the member order of Shown. The last two are both strings, so swapping
    // those members there would still compile and mix up box and status.
    Shown shown{{},
                {},
                window.comboSelection(),
                window.editText(ControlId::编辑框_项目ID),
                window.statusText(1)};
    for (int i = 0; i < window.comboItemCount(); ++i) {
        shown.items.push_back(window.comboItemText(i));
    }
    for (int r = 0; r < window.tableRowCount(); ++r) {
        shown.cells.push_back(window.tableCell(r, 0));
        shown.cells.push_back(window.tableCell(r, 1));
    }
    return shown;
}

struct RouteCase {
    const char* name;
    std::string reply;
    // Position stored in pz.ini before the loading, counted from 0; -1 names no item.
    int defaultIndex;
};

// gtest finds this by the argument's namespace and prints the case name instead of the raw bytes
// of the struct.
void PrintTo(const RouteCase& c, std::ostream* os) {
    *os << c.name;
}

class ProjectListRoutes : public ::testing::TestWithParam<RouteCase> {};

// Loads one reply by both routes into two windows that share the state, and so the stored default,
// then compares everything in Shown.
TEST_P(ProjectListRoutes, WindowShowsWhatTheGbkFormGives) {
    const RouteCase& c = GetParam();
    testing::TempDir dir;
    AppState state(testSettings("http://127.0.0.1:9", {.settingsFilePath = dir.file("pz.ini")}));
    // Must come before both loadings, since each reads the index from this file; if the write
    // failed, the windows could still agree without the case's index being tried.
    ASSERT_TRUE(writeDefaultProjectIndex(state.settingsFilePath(), c.defaultIndex));
    testing::InMemoryWindow loaded;
    testing::InMemoryWindow expected;
    RegexMatcher matcher;

    fillProjectList(state, loaded, matcher, c.reply);
    fillThroughGbk(state, expected, c.reply);

    const Shown shown = shownBy(loaded);
    EXPECT_EQ(shown, shownBy(expected));
    EXPECT_FALSE(shown.items.empty());  // every reply here holds projects
}

// Some literals depend on their spelling. `"bad\xFF"` and `"byte"` are split because the b would
// otherwise be read as another hex digit. `"\0"s` keeps its NUL, where a plain `"\0"` would append
// nothing. `\xE4\xB8` is 中 without its third byte, and `\xED\xA0\x80` encodes a surrogate, which
// UTF-8 forbids. Titles GBK cannot hold matter because the ID is looked up by title: different
// UTF-8 titles may turn equal once converted.
const RouteCase kRouteCases[] = {
    {"ChineseTitles", projectReply({{"1001", "微信注册"}, {"1002", "抖音登录"}, {"1003", "淘宝"}}),
     1},
    {"EqualTitlesLastIdWins", projectReply({{"1", "同名"}, {"2", "同名"}, {"3", "别的"}}), 0},
    {"TitlesWithCharactersGbkLacks",
     projectReply({{"1", "😀表情"}, {"2", "a\xC2\xA0z"}, {"3", "😀表情"}, {"4", "?表情"}}), 3},
    {"EuroSignAndEscapes", projectReply({{"\"A7\"", "价格€5"}, {"8", R"(\u4e2d \"q\")"}}), 0},
    {"InvalidUtf8InATitle",
     projectReply({{"1", "ok"},
                   {"2",
                    "bad\xFF"
                    "byte"},
                   {"3", "cut\xE4\xB8"}}),
     1},
    {"SurrogateInAnId", projectReply({{"\xED\xA0\x80", "x"}, {"2", "y"}}), 0},
    {"NulCutsTheReply", projectReply({{"1", "前"}}) + "\0"s + projectReply({{"2", "后"}}), 0},
    {"KeywordBeforeProjects", "not_login" + projectReply({{"1", "一"}}), 0},
    {"KeywordAfterAChineseCharacter", "中no_data," + projectReply({{"1", "一"}}), 0},
    {"KeywordAfterACutCharacter", "\xE4\xB8no_data," + projectReply({{"1", "一"}}), 0},
    {"LowerCaseFieldNames",
     "[" + projectObject({"1", "大写"}) + R"(,{"id":2,"money":1,"title":"小写","state":1}])", -1},
};

INSTANTIATE_TEST_SUITE_P(Replies, ProjectListRoutes, ::testing::ValuesIn(kRouteCases),
                         vorpa::testing::NameField());

}  // namespace
}  // namespace vorpa
