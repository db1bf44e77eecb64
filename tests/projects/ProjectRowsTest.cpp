// Filling the chooser and the table at once (setProjectRows) on the in-memory window: the same
// outcome as clearing both and inserting project by project, and the rows it keeps.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "seam/TextRows.h"
#include "tests/support/InMemoryWindow.h"
#include "tests/support/ProjectRows.h"
#include "util/Encoding.h"

namespace vorpa {
namespace {

using namespace std::string_literals;
using Projects = testing::ProjectPairs;
using testing::fillOneByOne;
using testing::rowsOf;

// What the window shows of the chooser and the table.
struct Shown {
    std::vector<std::string> items;
    std::vector<std::string> cells;
    int selection = -1;
    bool operator==(const Shown&) const = default;
};

Shown shownBy(const MainWindow& window) {
    Shown shown;
    for (int i = 0; i < window.comboItemCount(); ++i) {
        shown.items.push_back(window.comboItemText(i));
    }
    for (int r = 0; r < window.tableRowCount(); ++r) {
        shown.cells.push_back(window.tableCell(r, 0));
        shown.cells.push_back(window.tableCell(r, 1));
    }
    shown.selection = window.comboSelection();
    return shown;
}

struct BatchCase {
    const char* name;
    Projects before;  // what the window held, with item 1 selected when there is one
    Projects projects;
};

const BatchCase kBatchCases[] = {
    {"EmptyList", {}, {}},
    {"EmptyListReplacesOne", {{"1", "old"}}, {}},
    {"ThreeProjects", {}, {{"1001", utf8ToLocal("微信注册")}, {"\"A7\"", "x"}, {"1003", ""}}},
    {"ReplacesALongerList",
     {{"1", "a"}, {"2", "b"}, {"3", "c"}, {"4", "d"}},
     {{"9", utf8ToLocal("新")}, {"8", "b"}}},
    {"BytesThatAreNoGbkAndEqualTitles",
     {{"1", "x"}},
     {{"7", "\x81\x20\xff"}, {"8", "same"}, {"9", "same"}, {"", "no id"}}},
};

class ProjectRowsBatch : public ::testing::TestWithParam<BatchCase> {};

TEST_P(ProjectRowsBatch, ShowsWhatOneByOneShows) {
    const BatchCase& c = GetParam();
    testing::InMemoryWindow batch;
    testing::InMemoryWindow oneByOne;
    for (MainWindow* window :
         {static_cast<MainWindow*>(&batch), static_cast<MainWindow*>(&oneByOne)}) {
        fillOneByOne(*window, c.before);
        window->setComboSelection(1);
    }

    batch.setProjectRows(rowsOf(c.projects));
    fillOneByOne(oneByOne, c.projects);

    const Shown shown = shownBy(batch);
    EXPECT_EQ(shown, shownBy(oneByOne));
    EXPECT_EQ(shown.items.size(), c.projects.size());
    EXPECT_EQ(shown.selection, -1);
}

INSTANTIATE_TEST_SUITE_P(Lists, ProjectRowsBatch, ::testing::ValuesIn(kBatchCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// After the batch the chooser and the table share their rows; a change to one of them is its
// own and leaves the other as it was.
TEST(ProjectRows, ChooserAndTableChangeApartAfterTheBatch) {
    testing::InMemoryWindow window;
    window.setProjectRows(rowsOf({{"1", "a"}, {"2", "b"}}));

    window.insertComboItem(0, "typed in");
    window.setTableCell(1, 1, "changed");

    EXPECT_EQ(shownBy(window), (Shown{{"typed in", "a", "b"}, {"1", "a", "2", "changed"}, -1}));
    window.clearTable();
    EXPECT_EQ(window.comboItemCount(), 3);
}

TEST(ProjectRows, RowsOfAnotherWidthChangeNothing) {
    testing::InMemoryWindow window;
    window.setProjectRows(rowsOf({{"1", "a"}}));
    window.setComboSelection(0);

    TextRows wide(3);
    wide.appendRow({"1", "2", "3"});
    window.setProjectRows(std::move(wide));

    EXPECT_EQ(shownBy(window), (Shown{{"a"}, {"1", "a"}, 0}));
}

TEST(ProjectRows, LastRowWithTheTextComparesWholeCells) {
    testing::InMemoryWindow window;
    window.setProjectRows(rowsOf({{"1", "ab"}, {"2", "a"}, {"3", "ab"}, {"4", ""}}));

    EXPECT_EQ(window.lastTableRowWith(1, "ab"), 2);
    EXPECT_EQ(window.lastTableRowWith(1, "a"), 1);
    EXPECT_EQ(window.lastTableRowWith(1, ""), 3);
    EXPECT_EQ(window.lastTableRowWith(1, "b"), -1);
    EXPECT_EQ(window.lastTableRowWith(0, "3"), 2);
    EXPECT_EQ(window.lastTableRowWith(2, "ab"), -1);
    EXPECT_EQ(window.lastTableRowWith(-1, "ab"), -1);
}

// TextRows itself: cells keep their texts however rows are inserted and cells rewritten.
TEST(TextRows, InsertsAndRewritesAnywhere) {
    TextRows rows(2);
    rows.appendRow({"1", "one"});
    rows.appendRow({"3", "three"});
    rows.appendRow({"only the first"});
    rows.insertRow(1);
    rows.setCell(1, 1, "two, longer than the rest");
    rows.setCell(1, 0, "2");
    rows.setCell(0, 1, "");    // shorter
    rows.setCell(2, 1, "3!");  // shorter, in the middle
    rows.insertRow(0);
    rows.insertRow(rows.rows());
    rows.setCell(9, 0, "out of range");
    rows.setCell(0, 2, "out of range");
    rows.insertRow(-1);
    rows.insertRow(99);

    std::vector<std::string> cells;
    for (int r = 0; r < rows.rows(); ++r) {
        cells.emplace_back(rows.cell(r, 0));
        cells.emplace_back(rows.cell(r, 1));
    }
    EXPECT_EQ(cells, (std::vector<std::string>{"", "", "1", "", "2", "two, longer than the rest",
                                               "3", "3!", "only the first", "", "", ""}));
    EXPECT_EQ(rows.cell(6, 0), "");
    EXPECT_EQ(rows.cell(0, -1), "");

    TextRows copy = rows;
    rows.clear();
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(copy.rows(), 6);
    EXPECT_EQ(copy.cell(2, 1), "two, longer than the rest");
}

}  // namespace
}  // namespace vorpa
