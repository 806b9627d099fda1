#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gui/byid/natural_compare.h"
#include "gui/listview/list_view_callbacks.h"
#include "tests/support/list_view_window_for_testing.h"

namespace {

using tarvel::test::ListViewWindow;

constexpr int kSortSelectionCommand = 77;

LListFlags SortableHeaderFlags() {
  LListFlags flags;
  flags.flags[0] = true;
  return flags;
}

// Natural order while the list sorts ascending, reversed while it sorts descending: the sorters
// of the dialogs.
class DirectionalNaturalSorter : public LListViewSorter {
 public:
  int Compare(const char* a, const char* b) override {
    const int natural = NaturalCompare(a, b);
    return manager->isSortAscending() ? natural : -natural;
  }
};

// Orders rows by their cells' data, noting every pair of data values it was given.
class DataSorter : public LListViewSorter {
 public:
  int Compare(const char*, const char*) override {
    seen.emplace_back(value1, value2);
    return value1 < value2 ? -1 : (value1 > value2 ? 1 : 0);
  }
  std::vector<std::pair<uint64_t, uint64_t>> seen;
};

TEST(ListViewSortingTest, WithoutASorterRowsSortNaturallyBothWaysKeepingTheSelectionQuietly) {
  ListViewWindow w({"Name", "Size"}, SortableHeaderFlags());
  w.AddRows({"item10", "Item2", "item1"});
  w.manager->setSelectionChangeCommand(kSortSelectionCommand);
  w.view->SelectRowIndexes({1}, false);  // Item2
  w.window.commands.clear();

  w.manager->sortRowsUsingColumn(0, true);
  EXPECT_EQ((std::vector<std::string>{"item1", "Item2", "item10"}), w.Column(0));
  EXPECT_TRUE(w.manager->isSortAscending());
  w.manager->sortRowsUsingColumn(0, false);
  EXPECT_EQ((std::vector<std::string>{"item10", "Item2", "item1"}), w.Column(0));
  EXPECT_FALSE(w.manager->isSortAscending());
  EXPECT_EQ(0, w.manager->getSortColumn());

  EXPECT_EQ((appkit::IndexSet{1}), w.view->SelectedRowIndexes());
  EXPECT_EQ(0, std::count(w.window.commands.begin(), w.window.commands.end(),
                          static_cast<uint32_t>(kSortSelectionCommand)));
}

TEST(ListViewSortingTest, ASorterNegatingItsResultWhileDescendingGivesNaturalThenReversedOrder) {
  ListViewWindow w({"Name"});
  DirectionalNaturalSorter sorter;
  sorter.manager = w.manager;
  w.manager->setLvSorter(&sorter);
  w.AddRows({"b3", "a20", "a3", "B1"});
  w.manager->sortRowsUsingColumn(0, true);
  EXPECT_EQ((std::vector<std::string>{"a3", "a20", "B1", "b3"}), w.Column(0));
  w.manager->sortRowsUsingColumn(0, false);
  EXPECT_EQ((std::vector<std::string>{"b3", "B1", "a20", "a3"}), w.Column(0));
  // The column's prototype now sorts descending: sorting by the column again keeps that order.
  w.manager->sortRowsUsingColumn(0);
  EXPECT_EQ((std::vector<std::string>{"b3", "B1", "a20", "a3"}), w.Column(0));
}

TEST(ListViewSortingTest, ASorterComparesTheCellsDataAndFindsAllEqualUnderTheBogusKey) {
  ListViewWindow w({"Name", "Size"});
  DataSorter sorter;
  sorter.manager = w.manager;
  w.manager->setLvSorter(&sorter);
  const std::vector<std::pair<const char*, uint64_t>> rows = {{"x", 30}, {"y", 10}, {"z", 20}};
  for (const auto& [text, data] : rows) {
    const char* texts[] = {text, "same"};
    w.manager->addRowToParentWithText(texts, 2, "", false, false, -1, -1, data);
  }
  runloop::Main().RunUntilIdle();

  w.manager->sortRowsUsingColumn(1, true);  // equal texts in column 1: the data decides
  EXPECT_EQ((std::vector<std::string>{"y", "z", "x"}), w.Column(0));
  EXPECT_EQ(1, w.manager->getSortColumn());
  ASSERT_FALSE(sorter.seen.empty());
  for (const auto& [a, b] : sorter.seen) {
    EXPECT_TRUE(a == 10 || a == 20 || a == 30) << a;
    EXPECT_TRUE(b == 10 || b == 20 || b == 30) << b;
  }

  // Under the key "Bogus" every two rows compare equal, so the order stays.
  sorter.seen.clear();
  w.view->SetSortDescriptors({w.manager->sortDescriptorForColumn("Bogus", false)});
  EXPECT_EQ((std::vector<std::string>{"y", "z", "x"}), w.Column(0));
  EXPECT_TRUE(sorter.seen.empty());
  EXPECT_EQ(2, w.manager->getSortColumn());  // a key that names no data column
}

TEST(ListViewSortingTest, ANewListSortsByItsFirstColumnAndANullSorterLeavesTheHeaderSortable) {
  ListViewWindow w({"Key", "Command"});
  EXPECT_EQ(0, w.manager->getSortColumn());
  EXPECT_FALSE(w.manager->isSortAscending());  // the view itself has no descriptor yet
  EXPECT_FALSE(w.view->sortableHeader());
  w.manager->setLvSorter(nullptr);
  EXPECT_TRUE(w.view->sortableHeader());
  EXPECT_EQ(nullptr, w.manager->lvSorter());

  // Sorting by a column that is not a data column changes nothing.
  w.AddRows({"b", "a"});
  for (int column : {-1, 2}) {
    w.manager->sortRowsUsingColumn(column);
    w.manager->sortRowsUsingColumn(column, true);
  }
  EXPECT_EQ((std::vector<std::string>{"b", "a"}), w.Column(0));
  w.manager->sortRowsUsingColumn(0);
  EXPECT_EQ((std::vector<std::string>{"a", "b"}), w.Column(0));
}

}  // namespace
