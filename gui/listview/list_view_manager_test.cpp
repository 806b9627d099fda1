/*
 * Drives the list manager on a list in a test window: columns and their widths, the header, adding
 * and finding rows, cell texts, colours, check boxes and deleting during a walk over the
 * selection. Each test builds a ListViewWindow, calls the manager, and reads the outcome back from
 * the manager, the view, the stored settings or the commands the window recorded. Rows that are
 * added or inserted reach the view only when the run loop runs, so tests let it go idle before
 * they read the view. Counters of reloads, draws and commands are reset or noted just before the
 * step they measure.
 */
#include "gui/listview/list_view_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/settings/settings_registry.h"
#include "core/text/long_string.h"
#include "gui/byid/command_keys.h"
#include "gui/byid/list_operations.h"
#include "gui/commands/command_delivery.h"
#include "gui/listview/list_view.h"
#include "gui/listview/list_view_cell_buttons.h"
#include "gui/listview/list_view_header.h"
#include "gui/listview/list_view_row_model.h"
#include "platform/appkit/event_injection.h"
#include "platform/appkit/key_codes.h"
#include "platform/appkit/table_column.h"
#include "platform/appkit/table_header_cell.h"
#include "platform/appkit/table_row_view.h"
#include "platform/appkit/tree_node.h"
#include "tests/support/list_view_window_for_testing.h"

namespace {

using tarvel::test::ListViewWindow;
using ManagerTexts = std::vector<std::string>;

// Closes a column table. The tables are passed without a count, so each one here ends with this
// entry.
constexpr LVColDynamicGlobal kTableEnd{nullptr, -1, 0, false};
constexpr int kManagerListId = 63;

// The identifiers of the view's columns in display order.
ManagerTexts DisplayedColumnIds(const LCocoaListViewImpl& view) {
  ManagerTexts ids;
  for (const auto& column : view.TableColumns())
    ids.push_back(column->Identifier());
  return ids;
}

// Gives "(none)" for a setting that is absent, so a test can tell a missing value from one stored
// as an empty string.
std::string StoredSetting(const char* section, const char* name) {
  char value[SettingsRegistry::kValueSize];
  return SettingsRegistry::GetUserString(section, name, "(none)", value) ? value : "(none)";
}

LListFlags EditableListFlags() {
  LListFlags flags;
  flags.flags[3] = true;
  return flags;
}

TEST(ListManagerColumnsTest, IdentifiersAlignmentsSortOrderAndMinimumWidths) {
  const LVColDynamicGlobal columns[] = {{"Key", 10, 0, false}, {"Command", 20, 2, true}, kTableEnd};
  ListViewWindow w(columns, nullptr);
  // An identifier is the title, an underscore and the column's position in the table, which keeps
  // two columns of one title apart.
  EXPECT_EQ((ManagerTexts{"Key_0", "Command_1"}), w.manager->arrColumnIDs);
  EXPECT_EQ("Key_0", w.manager->nszColumn0ID);
  // The map keeps the table's own number, while the header cell below gets the alignment it stands
  // for: 2 is centred.
  EXPECT_EQ(2, w.manager->dictAlign.at("Command_1"));
  EXPECT_EQ("Command", w.manager->tableColumnOfDataColumn(1)->Title());
  EXPECT_EQ(gfx::TextAlignment::kCenter,
            w.manager->tableColumnOfDataColumn(1)->HeaderCell().Alignment());
  // A new list sorts by its first column, ascending.
  ASSERT_EQ(1u, w.manager->sortDescriptors().size());
  EXPECT_EQ("Key_0", w.manager->sortDescriptors()[0].Key());
  EXPECT_TRUE(w.manager->sortDescriptors()[0].Ascending());
  // Adjusted: the minimum is width x 8 - 12 points.
  EXPECT_EQ(68, w.manager->tableColumnOfDataColumn(0)->MinWidth());
  EXPECT_EQ(148, w.manager->tableColumnOfDataColumn(1)->MinWidth());
  EXPECT_EQ(appkit::kTableColumnUserResizingMask,
            w.manager->tableColumnOfDataColumn(0)->ResizingMask());
  // The last field of the table entry, true for this column, adds resizing with the list to
  // resizing by the user.
  EXPECT_EQ(appkit::kTableColumnUserResizingMask | appkit::kTableColumnAutoresizingMask,
            w.manager->tableColumnOfDataColumn(1)->ResizingMask());

  // Two columns of one title: Name_0 and Name_1. Before adjusting, a column is as wide as its
  // minimum of average character widths; adjusting finds the first "Name_" column for both.
  ListViewWindow twice({"Name", "Name"});
  EXPECT_EQ((ManagerTexts{"Name_0", "Name_1"}), twice.manager->arrColumnIDs);
  const float unit = twice.window.charWidthPoints;
  EXPECT_EQ(unit * 10, twice.manager->tableColumnOfDataColumn(1)->Width());
  EXPECT_EQ(unit * 10, twice.manager->tableColumnOfDataColumn(1)->MinWidth());
  const LVColDynamicGlobal names[] = {{"Name", 10, 0, false}, {"Name", 20, 0, false}, kTableEnd};
  twice.manager->adjustColumns(names);
  // Both entries land on Name_0: the first sets 68, then the second overwrites it with 20 x 8 - 12
  // = 148. Name_1 is never reached and keeps its ten character widths.
  EXPECT_EQ(148, twice.manager->tableColumnOfDataColumn(0)->MinWidth());
  EXPECT_EQ(unit * 10, twice.manager->tableColumnOfDataColumn(1)->MinWidth());

  // A table that ends at once makes no data columns, and nothing finds a column.
  const LVColDynamicGlobal none[] = {kTableEnd};
  ListViewWindow empty(none, nullptr);
  EXPECT_TRUE(empty.manager->arrColumnIDs.empty());
  EXPECT_EQ(0, empty.manager->getColumnWidth(0));
  // Adding still returns index 0, but there is no cell to hold the text, so reading it gives an
  // empty string and searching for it finds nothing.
  EXPECT_EQ(0, empty.manager->addRow("a", "", false, false));
  char text[LCocoaListViewManager::kItemTextSize];
  EXPECT_STREQ("", empty.manager->getItemText(text, 0, 0));
  EXPECT_EQ(-1, empty.manager->findRowWithText("a", 0, 0));
}

TEST(ListManagerColumnsTest, StretchColumnsShareTheWidthAndAColumnIsFittedToTheRest) {
  const LVColDynamicGlobal columns[] = {{"Key", 10, 0, false}, {"Name", 5, 0, true}, kTableEnd};
  ListViewWindow w(columns, nullptr, LListFlags{}, gfx::Rect(10, 10, 500, 200));
  // The sums below rest on this width, so the test stops here if the list was laid out
  // differently.
  ASSERT_EQ(500, w.view->Frame().Width());
  w.manager->setColumnWidth(100, 0);
  // Zeroed so that the count checked below belongs to adjustColumns alone.
  w.view->reloads = 0;
  w.manager->adjustColumns(columns);
  // The first column takes 100 + 12 = 112. From 500 - 20 = 480 that leaves 368, which the single
  // stretch column gets whole, less its own 12.
  EXPECT_EQ(356, w.manager->getColumnWidth(1));  // (500 - 20 - 112) / 1 - 12
  EXPECT_EQ(1, w.view->reloads);

  // Fitting display column 1 to what column 0 and the table's spacing beside each column leave of
  // the visible width, at least the minimum (a column that does not resize with the list, which
  // the table would fit again itself).
  const LVColDynamicGlobal fixed[] = {{"Key", 10, 0, false}, {"Name", 5, 0, false}, kTableEnd};
  ListViewWindow f(fixed, nullptr, LListFlags{}, gfx::Rect(10, 10, 500, 200));
  f.manager->setColumnWidth(100, 0);
  const double visible = f.scroll->ContentView()->Frame().Width();
  const double spacing = f.view->IntercellSpacing().width;
  // The last argument is the minimum; 0 lets the column take just what is left.
  f.manager->resizeColumns(0, 1, 0);
  EXPECT_EQ(static_cast<int>(visible - (100 + spacing) - spacing), f.manager->getColumnWidth(1));
  // A minimum of 600 is more than a list 500 wide has left, so the minimum wins. The column's own
  // spacing still comes out of it, but the first column's width does not.
  f.manager->resizeColumns(0, 1, 600);
  EXPECT_EQ(static_cast<int>(600 - spacing), f.manager->getColumnWidth(1));
  f.manager->resizeColumns(1, 1, 0);  // the column is not among the first one: unchanged
  EXPECT_EQ(static_cast<int>(600 - spacing), f.manager->getColumnWidth(1));

  // A column whose own minimum (100 characters) is wider than what is left is fitted all the
  // same, and a hidden column takes no room: the columns end at the list's edge, with no
  // horizontal scroller.
  const LVColDynamicGlobal wide[] = {
      {"Key", 10, 0, false}, {"Tag", 10, 0, false}, {"Notes", 100, 0, true}, kTableEnd};
  ListViewWindow n(wide, nullptr, LListFlags{}, gfx::Rect(10, 10, 500, 200));
  n.manager->setColumnWidth(100, 0);
  n.manager->tableColumnOfDataColumn(1)->SetHidden(true);
  // The minimum of 70 is below what is left, so it plays no part. The hidden Tag column lies
  // between the two and must not be subtracted.
  n.manager->resizeColumns(0, 2, 70);
  // visible and spacing were measured on the list above, which has the same frame and so the same
  // room.
  EXPECT_EQ(static_cast<int>(visible - (100 + spacing) - spacing), n.manager->getColumnWidth(2));
  EXPECT_EQ(visible, n.view->Frame().Width());
  EXPECT_FALSE(n.scroll->IsHorizontalScrollerShown());
}

TEST(ListManagerColumnsTest, StoredWidthsAreReadAtCreationAndUnusableOnesCountAsMissing) {
  const char* section = "Lists/StoredWidths";
  const char* stored[] = {"150.5", "abc", "nan", "inf", "-4", ""};
  // Written before the window exists, because the widths are read while the list is created.
  // Setting names count from 1, so column 0 reads ColumnWidth1.
  for (int i = 0; i < 6; ++i)
    SettingsRegistry::SetUserString(section, ("ColumnWidth" + std::to_string(i + 1)).c_str(),
                                    stored[i]);
  // Seven columns for six stored values: G has no setting at all and covers the missing case.
  const LVColDynamicGlobal columns[] = {
      {"A", 10, 0, false}, {"B", 10, 0, false}, {"C", 10, 0, false}, {"D", 10, 0, false},
      {"E", 10, 0, false}, {"F", 10, 0, false}, {"G", 10, 0, false}, kTableEnd};
  ListViewWindow w(columns, section);
  // "abc" reads as 0.0, which the column's minimum then holds up; not finite, negative, empty
  // and missing values read as the default, the minimum.
  const int unit10 = static_cast<int>(w.window.charWidthPoints * 10);
  // 150.5 comes back as 150, since getColumnWidth returns whole points.
  EXPECT_EQ(150, w.manager->getColumnWidth(0));
  // Column 6 has no entry in stored, so the message uses entry 0 for it rather than reading past
  // the array.
  for (int column = 1; column < 7; ++column)
    EXPECT_EQ(unit10, w.manager->getColumnWidth(column)) << stored[column < 6 ? column : 0];
}

TEST(ListManagerColumnsTest, SavingSkipsHiddenColumnsWhileCreationNumbersByTableIndex) {
  const char* section = "Lists/SavedWidths";
  const LVColDynamicGlobal columns[] = {
      {"A", 10, 0, false}, {"B", 10, 0, false}, {"C", 10, 0, false}, kTableEnd};
  {
    // The block destroys this window before the second one is created, so the second list can get
    // its widths only from the stored settings.
    ListViewWindow w(columns, section);
    w.manager->setColumnWidth(100, 0);
    w.manager->setColumnWidth(120, 1);
    w.manager->setColumnWidth(130, 2);
    w.manager->showHideColumn(1, true);
    EXPECT_TRUE(w.manager->isColumnHidden(1));
    EXPECT_FALSE(w.manager->isColumnHidden(7));
    // The hidden column is passed over without using up a number: the third column's 130 goes to
    // ColumnWidth2, and ColumnWidth3 is never written.
    w.manager->saveColumnWidths(section);
    EXPECT_EQ("100.0000000000000000", StoredSetting(section, "ColumnWidth1"));
    EXPECT_EQ("130.0000000000000000", StoredSetting(section, "ColumnWidth2"));
    EXPECT_EQ("(none)", StoredSetting(section, "ColumnWidth3"));
    // Loading numbers the same way.
    w.manager->setColumnWidth(90, 0);
    w.manager->setColumnWidth(90, 2);
    // The second column is still hidden, so saving and loading agree and both changed widths
    // return from 90 to their saved values.
    w.manager->loadColumnWidths(section);
    EXPECT_EQ(100, w.manager->getColumnWidth(0));
    EXPECT_EQ(130, w.manager->getColumnWidth(2));
  }
  ListViewWindow again(columns, section);
  EXPECT_EQ(100, again.manager->getColumnWidth(0));
  EXPECT_EQ(130, again.manager->getColumnWidth(1));  // ColumnWidth2: the third column's width
  // No ColumnWidth3 was stored, so the third column starts at its default of ten character widths.
  EXPECT_EQ(static_cast<int>(again.window.charWidthPoints * 10), again.manager->getColumnWidth(2));
}

TEST(ListManagerColumnsTest, HeaderComesBackWithItsRightClickCommandAndTitlesChange) {
  const LVColDynamicGlobal columns[] = {{"Name", 10, 0, false}, kTableEnd};
  // The list needs an id here because ListSetHeaderCommand below finds it by window and id.
  ListViewWindow w(columns, nullptr, LListFlags{}, gfx::Rect(10, 10, 300, 200), kManagerListId);
  LCocoaListViewHeader* header = w.manager->header();
  ASSERT_NE(nullptr, header);
  EXPECT_EQ(header, w.view->HeaderView());
  ListSetHeaderCommand(&w.window, kManagerListId, 4711);
  w.manager->showHeader(false);
  EXPECT_EQ(nullptr, w.view->HeaderView());
  // With the header hidden its rectangle is empty, not the last one it had.
  EXPECT_EQ(gfx::Rect(), w.manager->getHeaderItemRect());
  w.manager->showHeader(true);
  // The same header object is put back, which is why the command set before hiding still works on
  // the click below.
  EXPECT_EQ(header, w.view->HeaderView());
  EXPECT_GT(w.manager->getHeaderItemRect().Height(), 0);
  // Pending work is finished and the record cleared, so that only the click can account for the
  // command checked below.
  runloop::Main().RunUntilIdle();
  w.window.commands.clear();
  const gfx::Point inHeader = header->ConvertPointToView(gfx::Point{20, 5}, nullptr);
  appkit::PostMouseClick(*w.window.window, inHeader, appkit::MouseButton::kRight, 1);
  runloop::Main().RunUntilIdle();
  EXPECT_EQ(std::vector<uint32_t>{4711}, w.window.commands);

  w.manager->setColumnHeaderTitle("Title", 0);
  // There is no column 3; the call must leave the existing title alone.
  w.manager->setColumnHeaderTitle("Nowhere", 3);
  EXPECT_EQ("Title", w.manager->tableColumnOfDataColumn(0)->Title());
}

TEST(ListManagerColumnsTest, RearrangingSkipsUnknownColumnsAndTheCheckBoxColumnIsNoDataColumn) {
  ListViewWindow w({"A", "B", "C"});
  w.AddRows({"row"});
  // The unknown 9 moves nothing but still uses up position 1. C goes to position 0, giving C A B,
  // and then A goes to position 2, giving C B A. If 9 were dropped from the count, A would stay at
  // position 1.
  const int order[] = {2, 9, 0};
  w.manager->rearrangeColumns(3, order);
  EXPECT_EQ((ManagerTexts{"C_2", "B_1", "A_0"}), DisplayedColumnIds(*w.view));
  EXPECT_EQ(0, w.manager->displayColumnOfDataColumn(2));
  // Display column 0 now shows C, so the view found there belongs to data column 2. Display and
  // data numbers differ once columns have moved.
  EXPECT_EQ(2, w.manager->dataColumnForView(w.view->ViewAtColumnRow(0, 0, true)));
  EXPECT_EQ(-1, w.manager->dataColumnForView(nullptr));

  w.manager->setHasCheckboxColumn(true);
  w.manager->setHasCheckboxColumn(true);  // one column only
  EXPECT_EQ((ManagerTexts{kListViewCheckboxColumnId, "C_2", "B_1", "A_0"}),
            DisplayedColumnIds(*w.view));
  const appkit::TableColumn& check = *w.view->TableColumns()[0];
  EXPECT_EQ(20, check.Width());
  EXPECT_EQ(20, check.MaxWidth());
  EXPECT_EQ(appkit::kTableColumnNoResizing, check.ResizingMask());
  // The check-box column is left out of the data column identifiers, so data column numbers stay
  // as they were.
  EXPECT_EQ(3u, w.manager->arrColumnIDs.size());
  // Reloaded so that the rows have views in the new column, which now stands at display position 0
  // and maps to no data column.
  w.manager->reloadAndRestoreSelections();
  EXPECT_EQ(-1, w.manager->dataColumnForView(w.view->ViewAtColumnRow(0, 0, true)));
  w.manager->setHasCheckboxColumn(false);  // clears the flag, keeps the column
  EXPECT_FALSE(w.manager->hasCheckboxColumn());
  EXPECT_EQ(4, w.view->NumberOfColumns());
}

TEST(ListManagerRowsTest, AddsInOnePassCostOneReloadAndFillAsManyColumnsAsThereAre) {
  ListViewWindow w({"A", "B", "C"});
  const char* five[] = {"b0", "b1", "b2", "b3", "b4"};
  EXPECT_EQ(0, w.manager->addRow("a", "", false, false));
  // Five texts for three columns: the first three fill the row and the other two are dropped, as
  // the item count of 3 below shows.
  EXPECT_EQ(1, w.manager->addRow(five, 5, "", false, false));
  EXPECT_EQ(2, w.manager->addRowToParentWithIndex("c", 0, true, true, -1, -1, 9));
  // The manager counts its rows at once, while the view still has none. Code that has just added
  // rows must ask the manager, not the view.
  EXPECT_EQ(3u, w.manager->rowCount());
  EXPECT_EQ(0, w.view->NumberOfRows());  // shown after the current event
  EXPECT_EQ(0, w.view->reloads);
  runloop::Main().RunUntilIdle();
  // Three adds, one reload: the view is refreshed once for all that was added before the run loop
  // ran.
  EXPECT_EQ(1, w.view->reloads);
  EXPECT_EQ(3, w.view->NumberOfRows());
  EXPECT_EQ(3u, w.manager->rowAtIndex(1)->items().size());
  EXPECT_EQ((ManagerTexts{"a", "b0", "c"}), w.Column(0));
  // A row added with a single text fills column 0 only; its other cells read as empty.
  EXPECT_EQ((ManagerTexts{"", "b2", ""}), w.Column(2));
  EXPECT_EQ(9u, w.manager->getItemData(2, 0));
  EXPECT_EQ(0u, w.manager->getItemData(0, 0));
  // A count of 0 still adds a row and returns its index, but the row has no items.
  EXPECT_EQ(3, w.manager->addRow(five, 0, "", false, false));
  EXPECT_TRUE(w.manager->rowAtIndex(3)->items().empty());
  EXPECT_EQ(LRectangle{}, w.view->getRowBounds(-1));
}

TEST(ListManagerRowsTest, InsertingKeepsTheSelectedRowsSelectedAndPastTheEndAppends) {
  ListViewWindow w({"A"});
  w.AddRows({"a", "b", "c"});
  w.view->SelectRowIndexes({1, 2}, false);
  // The returned number is the row's index at that moment: z goes to the front, and a, b and c
  // move down by one.
  EXPECT_EQ(0, w.manager->insertRow("z", 0, false, false, -1, -1, 5));
  EXPECT_EQ(3, w.manager->insertRow("y", 3, false, false, -1, -1, 0));
  EXPECT_EQ(5, w.manager->insertRow("end", 5, false, false, -1, -1, 0));  // the row count
  // A negative index appends too: the row gets an index that names it.
  EXPECT_EQ(6, w.manager->insertRow("neg", -1, false, false, -1, -1, 0));
  runloop::Main().RunUntilIdle();
  EXPECT_EQ((ManagerTexts{"z", "a", "b", "y", "c", "end", "neg"}), w.Column(0));
  // b and c were rows 1 and 2. Inserting z at 0 moves them to 2 and 3, then y at 3 pushes only c
  // on, to 4. The rows appended at the end move nothing.
  EXPECT_EQ((appkit::IndexSet{2, 4}), w.view->SelectedRowIndexes());
  EXPECT_EQ(5u, w.manager->getItemData(0, 0));
}

TEST(ListManagerRowsTest, CellTextsDataAndImages) {
  ListViewWindow w({"A", "B", "C"});
  const LOutlineViewImageRecord icons[] = {
      {std::make_shared<const gfx::Image>(gfx::Image::Create(16, 16))},
      {std::make_shared<const gfx::Image>(gfx::Image::Create(16, 16))}};
  // Two icons, so the valid image numbers are 0 and 1.
  w.manager->setIcons(icons, 2);
  w.manager->addRowToParentWithText("x", "", false, false, -1, -1, 77);
  w.manager->addRow("y", "", false, false, 2);  // the image count: none
  w.manager->addRow("z", "", false, false, 1);
  runloop::Main().RunUntilIdle();
  // A text set in column 2 carries column 0's data.
  w.manager->setItemText("two", 0, 2);
  EXPECT_EQ(77u, w.manager->getItemData(0, 2));
  EXPECT_EQ(0u, w.manager->getItemData(0, 1));
  w.manager->setItemData(5, 0, 1);
  EXPECT_EQ(5u, w.manager->getItemData(0, 1));
  // Neither column 3 nor row 3 exists. Both calls are ignored, and no item is added to make room
  // for the text.
  w.manager->setItemText("nowhere", 0, 3);
  w.manager->setItemText("nowhere", 3, 0);
  EXPECT_EQ(3u, w.manager->rowAtIndex(0)->items().size());

  EXPECT_EQ(-1, w.manager->getItemImage(0, 0, false));
  EXPECT_EQ(-1, w.manager->getItemImage(1, 0, false));
  EXPECT_EQ(1, w.manager->getItemImage(2, 0, false));
  w.manager->setItemImage(0, 0, 0, false);
  w.manager->setItemImage(-1, 1, 0, false);
  EXPECT_EQ(0, w.manager->getItemImage(0, 0, false));
  EXPECT_EQ(-1, w.manager->getItemImage(1, 0, false));

  // 259 bytes at most, never the first byte of a character alone.
  struct Cut {
    std::string text;
    size_t length;
  };
  const std::string e = "\xC3\xA9";  // é
  // The é takes two bytes. After 258 letters it would end at byte 260, so it is left out whole and
  // 258 remain; after 257 letters it ends at 259 and just fits.
  for (const Cut& c : {Cut{std::string(259, 'a'), 259}, Cut{std::string(300, 'a'), 259},
                       Cut{std::string(258, 'a') + e, 258}, Cut{std::string(257, 'a') + e, 259}}) {
    w.manager->setItemText(c.text.c_str(), 1, 1);
    char text[LCocoaListViewManager::kItemTextSize];
    EXPECT_EQ(c.text.substr(0, c.length), w.manager->getItemText(text, 1, 1));
    // The long form has no such limit and returns the full text, even for the 300 letters.
    LStringLongTemplate<char> whole;
    w.manager->getItemLongText(&whole, 1, 1);
    EXPECT_EQ(c.text, whole.data);
  }
  // The buffer starts with other text, so the check proves that a row that does not exist empties
  // it instead of leaving it as it was.
  char text[LCocoaListViewManager::kItemTextSize] = "old";
  EXPECT_STREQ("", w.manager->getItemText(text, -1, 0));
}

TEST(ListManagerRowsTest, TheTextOfACellBeingEditedIsTheTypedOne) {
  ListViewWindow w({"A", "B"}, EditableListFlags());
  w.AddRows({"stored"});
  w.view->editItem(0, 0);
  // The typed letter replaces the cell's text instead of being added to it, hence "x" below.
  appkit::PostKeyStroke(w.window.window.get(), appkit::kKeyX);
  runloop::Main().RunUntilIdle();
  std::string live;
  ASSERT_TRUE(w.manager->getItemEditString(&live, 0, 0));
  EXPECT_EQ("x", live);
  char text[LCocoaListViewManager::kItemTextSize];
  EXPECT_STREQ("x", w.manager->getItemText(text, 0, 0));
  // While the edit is open the row model still holds the old text; only the manager's getters give
  // the typed one.
  EXPECT_EQ("stored", w.manager->rowAtIndex(0)->textForColumn("A_0"));
  EXPECT_FALSE(w.manager->getItemEditString(&live, 0, 1));  // another cell

  // A text set from code replaces what is being typed.
  w.manager->setItemText("set", 0, 0);
  // The edit is still open after the text was set, and its content is the new text.
  ASSERT_TRUE(w.manager->getItemEditString(&live, 0, 0));
  EXPECT_EQ("set", live);
}

// How many times the view and the views inside it were drawn.
int DrawsUnder(const appkit::View& view) {
  int draws = view.DrawCountForTesting();
  for (const auto& child : view.Subviews())
    draws += DrawsUnder(*child);
  return draws;
}

// A periodic refresh sets every cell to the text it holds: nothing is drawn again for that; a
// new text is.
TEST(ListManagerRowsTest, ACellSetToTheTextItHoldsIsNotDrawnAgain) {
  ListViewWindow w({"A", "B"});
  w.AddRows({"one", "two"});
  w.manager->setItemText("High", 1, 1);
  // Lets the first drawing finish, so that it does not count against the refresh measured below.
  runloop::Main().RunUntilIdle();
  const appkit::View& content = *w.window.window->ContentView();
  const int drawn = DrawsUnder(content);
  // If nothing were drawn at all, the comparison of equal counts below would pass without proving
  // anything.
  ASSERT_GT(drawn, 0) << "the window draws";
  w.manager->setItemText("High", 1, 1);
  w.manager->setItemText("two", 1, 0);
  runloop::Main().RunUntilIdle();
  EXPECT_EQ(drawn, DrawsUnder(content));
  // The counterpart: the same counter must rise for a changed text, which shows that it would have
  // noticed a redraw above.
  w.manager->setItemText("Low", 1, 1);
  runloop::Main().RunUntilIdle();
  EXPECT_GT(DrawsUnder(content), drawn) << "a new text is drawn";
  char text[LCocoaListViewManager::kItemTextSize];
  EXPECT_STREQ("Low", w.manager->getItemText(text, 1, 1));
}

TEST(ListManagerFindingTest, FindingByTextAndDataAndDeletingByText) {
  ListViewWindow w({"A", "B"});
  const char* rows[][2] = {{"Abc", "x"}, {"a", "Ab"}, {"abd", "ab"}};
  // Each row carries data 5, so a search by data is decided by the starting row alone.
  for (const auto& row : rows)
    w.manager->addRowToParentWithText(row, 2, "", false, false, -1, -1, 5);
  // Column lists end with -1.
  const int column0[] = {0, -1};
  const int column1[] = {1, -1};
  const int unknownThen0[] = {7, 0, -1};
  struct Find {
    const char* what;
    int found;
  };
  // The calls run while this table is built, before any row is deleted. The form with one column
  // number accepts -1 as a start but not -2; the form with a column list and the search by data
  // both find nothing from -1.
  const Find finds[] = {
      {"exact a", w.manager->findRowWithText("a", 0, 0)},
      {"exact a from -1", w.manager->findRowWithText("a", 0, -1)},
      {"exact a from -2", w.manager->findRowWithText("a", 0, -2)},
      {"exact in column 5", w.manager->findRowWithText("a", 5, 0)},
      {"partial ab, any case", w.manager->findRowWithText("ab", column0, 0, true, true)},
      {"partial ab, any case, from 1", w.manager->findRowWithText("ab", column0, 1, true, true)},
      {"partial ab, case kept", w.manager->findRowWithText("ab", column0, 0, true, false)},
      {"partial ab in column 1", w.manager->findRowWithText("ab", column1, 0, true, false)},
      {"exact ab, any case, column 1", w.manager->findRowWithText("AB", column1, 0, false, true)},
      {"unknown column skipped", w.manager->findRowWithText("abd", unknownThen0, 0, false, false)},
      {"negative start", w.manager->findRowWithText("abd", column0, -1, false, false)},
      {"partial match form", w.manager->findRowWithTextPartialMatch("AB", 0, 1, true)},
      {"data from 2", w.manager->findRowWithData(5, 0, 2)},
      {"other data", w.manager->findRowWithData(6, 0, 0)},
      {"data from -1", w.manager->findRowWithData(5, 0, -1)},
  };
  // In the order of finds. For example, partial "ab" in any case matches Abc in row 0; from row 1
  // on, or with case kept, the first match is abd in row 2.
  const int expected[] = {1, 1, -1, -1, 0, 2, 2, 2, 1, 2, -1, 2, 2, -1, -1};
  for (size_t i = 0; i < std::size(finds); ++i)
    EXPECT_EQ(expected[i], finds[i].found) << finds[i].what;

  // Abc in column 0 begins with "Ab" too, so the unchanged count also shows that the whole text
  // has to match.
  w.manager->deleteRowWithText("Ab");  // only in column 1: nothing
  EXPECT_EQ(3u, w.manager->rowCount());
  w.manager->deleteRowWithText("a");
  runloop::Main().RunUntilIdle();
  EXPECT_EQ((ManagerTexts{"Abc", "abd"}), w.Column(0));
}

TEST(ListManagerMarksTest, RowColoursUseTheHighBytesAndCheckBoxesNeedTheirColumn) {
  ListViewWindow w({"A"});
  w.AddRows({"a", "b"});
  w.manager->setBackgroundColor(1, LGuiColor{0xFFFF, 0x8000, 0});
  // Each 16-bit part is cut to its upper byte: 0x0100 gives 1, 0x00FF gives 0 and 0xFFFF gives
  // 255, each then divided by 255.
  w.manager->setTextColor(0, LGuiColor{0x0100, 0x00FF, 0xFFFF});
  // Rows -1 and 7 do not exist, and the calls must pass without effect.
  w.manager->setBackgroundColor(-1, LGuiColor{});
  w.manager->setBackgroundColor(7, LGuiColor{});
  const gfx::Color orange{1.0, 128 / 255.0, 0.0, 1.0};
  EXPECT_EQ(orange, *w.manager->rowAtIndex(1)->backgroundColor());
  // The colour has to reach the view that draws the row as well as the row's model.
  EXPECT_EQ(orange, *w.view->RowViewAtRow(1, true)->BackgroundColor());
  EXPECT_EQ((gfx::Color{1 / 255.0, 0.0, 1.0, 1.0}), *w.manager->rowAtIndex(0)->textColor());
  EXPECT_TRUE(w.manager->isBackgroundColorSet(1));
  EXPECT_FALSE(w.manager->isBackgroundColorSet(0));
  EXPECT_TRUE(w.manager->isTextColorSet(0));
  w.manager->resetBackgroundColor(1);
  w.manager->resetTextColor(0);
  EXPECT_FALSE(w.manager->isBackgroundColorSet(1));
  EXPECT_FALSE(w.manager->isTextColorSet(0));

  w.manager->changeCheckState(0, true);
  EXPECT_FALSE(w.manager->isRowChecked(0)) << "no check-box column";
  w.manager->setHasCheckboxColumn(true);
  // The rows get their check-box views by this reload; the same changeCheckState call then works.
  w.manager->reloadAndRestoreSelections();
  w.manager->changeCheckState(0, true);
  EXPECT_TRUE(w.manager->isRowChecked(0));
  EXPECT_FALSE(w.manager->rowAtIndex(0)->checkboxState()) << "the row's state is the caller's";
  EXPECT_FALSE(w.manager->isRowChecked(1));
  w.manager->showCheck(1, false);
  EXPECT_FALSE(w.manager->rowAtIndex(1)->showCheckBox());
  // showCheck hides the box in the row's view as well as clearing the mark in its model.
  EXPECT_TRUE(w.view->ViewAtColumnRow(0, 1, true)->IsHidden());
  w.manager->setCheckStateChangeCommand(91);
  w.manager->handleCheckboxClick();
  EXPECT_EQ(std::vector<uint32_t>{91}, w.window.commands);
}

TEST(ListManagerSelectionTest, DeletingSelectedRowsInAWalkKeepsTheOthersAndReportsOnlyAChange) {
  ListViewWindow w({"A"});
  w.manager->setSelectionChangeCommand(33);
  w.AddRows({"a", "b", "c", "d"});
  EXPECT_TRUE(w.manager->createSelectedRowsArray().empty());
  w.view->SelectRowIndexes({1, 3}, false);
  // Selecting the rows may itself send the command, so the record is cleared before the walk
  // starts.
  w.window.commands.clear();
  // Deleting every selected row: nothing is selected at the end, so no command.
  LCocoaOutlineViewManager::NodeArray selected = w.manager->createSelectedRowsArray();
  ASSERT_EQ(2u, selected.size());
  // Position 0 of the array is b, table row 1. Row d was at 3 and stays selected at 2.
  w.manager->deleteRowUsingIterator(LVIterator{w.view.get(), 0}, &selected);
  EXPECT_EQ((appkit::IndexSet{2}), w.view->SelectedRowIndexes());
  // Position 1 is still d, although d is now table row 2: the array is not shortened as rows go.
  w.manager->deleteRowUsingIterator(LVIterator{w.view.get(), 1}, &selected);
  w.manager->deleteRowUsingIterator(LVIterator{w.view.get(), 2}, &selected);  // past the array
  w.manager->deleteRowUsingIterator(LVIterator{nullptr, 0}, &selected);
  w.manager->endSelectedRowsIteration(selected);
  EXPECT_EQ((ManagerTexts{"a", "c"}), w.Column(0));
  EXPECT_TRUE(w.view->SelectedRowIndexes().empty());
  EXPECT_TRUE(w.window.commands.empty());

  // Deleting one of two: the other stays selected one row higher, and the change is reported.
  w.AddRows({"e"});
  // The rows are now a, c and e, with c and e selected. Deleting c moves e from row 2 to row 1.
  w.view->SelectRowIndexes({1, 2}, false);
  w.window.commands.clear();
  selected = w.manager->createSelectedRowsArray();
  w.manager->deleteRowUsingIterator(LVIterator{w.view.get(), 0}, &selected);
  w.manager->endSelectedRowsIteration(selected);
  EXPECT_EQ((ManagerTexts{"a", "e"}), w.Column(0));
  EXPECT_EQ((appkit::IndexSet{1}), w.view->SelectedRowIndexes());
  // One command for the whole walk, sent by endSelectedRowsIteration, because e alone differs from
  // the c and e selected at the start.
  EXPECT_EQ(std::vector<uint32_t>{33}, w.window.commands);

  // Without an array the row is the root's child of that number.
  w.manager->deleteRowUsingIterator(LVIterator{w.view.get(), 0}, nullptr);
  EXPECT_EQ((ManagerTexts{"e"}), w.Column(0));
}

}  // namespace
