/*
 * Builds small lists and drives their pull-down, combo box, button, editable text and check-box
 * cells through the manager, the view, menu delegates, notifications and the field editor.
 * Recording handlers turn the calls that come back into text lines, so that their order is
 * compared along with their arguments. A test first sets a column's kind and reloads the view, and
 * only then fetches a cell, since the reload is what shows the new kind. During a fill the handler
 * reaches the open list through the manager, which therefore has to note it before calling the
 * handler and forget it on closing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/combo/combo_box.h"
#include "gui/combo/combo_box_manager.h"
#include "gui/listview/list_view_callbacks.h"
#include "gui/listview/list_view_cell_buttons.h"
#include "gui/outline/outline_view_text_field.h"
#include "gui/pulldown/pull_down_list.h"
#include "platform/appkit/application.h"
#include "platform/appkit/event_injection.h"
#include "platform/appkit/key_codes.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/notification_center.h"
#include "platform/appkit/table_column.h"
#include "platform/appkit/text/field_editor.h"
#include "tests/support/list_view_window_for_testing.h"

namespace {

using tarvel::test::ListViewWindow;

// Given to the list when it is made and expected back in the recorded lines, as in "FillItems
// 61,1,0".
constexpr int kCellsListId = 61;

// Records every call of the extended-column (and drop-down) operations as one line; pull-down
// and combo fills add the items given.
class RecordingExtHandler : public LListViewExtColumnHandler {
 public:
  // Runs while the pull-down opens, so openedPDL() must already name it. The column comes before
  // the row: row 0, column 1 is noted as "61,1,0".
  void FillItems(int id, int column, int row) override {
    calls.push_back("FillItems " + Args({id, column, row}));
    for (const char* item : {"Low", "High"})
      manager->openedPDL()->addItem(item);
  }
  // Here the row comes before the column, and the item's index follows: item 0 chosen at row 0,
  // column 1 gives "61,0,1,0 Low".
  void OnItemSelected(int id, int row, int column, int index, const char* title) override {
    calls.push_back("OnItemSelected " + Args({id, row, column, index}) + " " + title);
  }
  // Adds exactly one item, so the count after a refill tells whether earlier items were dropped.
  void FillComboItems(int id, int row, int column) override {
    calls.push_back("FillComboItems " + Args({id, row, column}));
    manager->openedComboBox()->manager()->addItem("Seven");
  }
  void OnEndEdit(int id,
                 int row,
                 int column,
                 const char* text,
                 LCocoaOutlineViewTextField* field) override {
    calls.push_back("OnEndEdit " + Args({id, row, column}) + " " + text);
    // Kept so that a test can compare it with the field it edited.
    endField = field;
  }
  // This call brings no list id, so its line has the row and column alone.
  void OnCellClick(int row, int column) override {
    calls.push_back("OnCellClick " + Args({row, column}));
  }
  // Column before row, as in FillItems: an edit at row 0, column 1 gives "61,1,0".
  void OnBeginEdit(int id, int column, int row) override {
    calls.push_back("OnBeginEdit " + Args({id, column, row}));
  }
  void OnTextChange(int id, int row, int column, const char* text) override {
    calls.push_back("OnTextChange " + Args({id, row, column}) + " " + text);
  }

  // Joins the numbers with commas. The comma is left out while `out` is still empty, so {61, 1, 0}
  // gives "61,1,0" and no numbers give an empty string.
  static std::string Args(std::initializer_list<int> values) {
    std::string out;
    for (int value : values)
      out += (out.empty() ? "" : ",") + std::to_string(value);
    return out;
  }
  std::vector<std::string> calls;
  LCocoaOutlineViewTextField* endField = nullptr;
};

// Records the label-edit calls, which name the list but neither the row nor the column.
class RecordingLabelEditHandler : public LListViewLabelEditHandler {
 public:
  void OnBeginEdit(int id) override { calls.push_back("begin " + std::to_string(id)); }
  void OnEndEdit(int id, const char* text) override {
    calls.push_back("end " + std::to_string(id) + " " + text);
  }
  std::vector<std::string> calls;
};

// A two-column list (Task, Value) with a handler installed for both extended and pull-down
// columns, as the toolkit's set-up does, and the rows given as {task, value}.
struct CellsList {
  explicit CellsList(const std::vector<std::pair<const char*, const char*>>& rows)
      : w({"Task", "Value"}, LListFlags{}, kCellsListId) {
    // The fills work through the handler's manager pointer, so it is set before the handler is
    // installed.
    handler.manager = w.manager;
    w.manager->setExtendedColumnsHandler(&handler);
    w.manager->setDropDownColumnsHandler(&handler);
    for (const auto& [task, value] : rows) {
      const char* texts[] = {task, value};
      w.manager->addRow(texts, 2, "", false, false);
    }
    runloop::Main().RunUntilIdle();
  }
  // `handler` is declared after `w` and so is destroyed before it. Detaching it here keeps the
  // manager from calling a handler that is gone while the list is torn down.
  ~CellsList() {
    w.manager->setExtendedColumnsHandler(nullptr);
    w.manager->setDropDownColumnsHandler(nullptr);
  }
  // Sets the kind of column 1 and shows the rows again.
  void SetValueKind(int kind) {
    // Only column 1 is listed; the entry with column -1 ends the table.
    const LVExtCol columns[] = {{1, kind}, {-1, 0}};
    w.manager->setExtColumns(columns);
    w.view->ReloadData();
  }
  // Takes row, then column, and swaps them for the view, which wants the column first.
  appkit::View* Cell(int row, int column) { return w.view->ViewAtColumnRow(column, row, true); }

  ListViewWindow w;
  RecordingExtHandler handler;
};

TEST(ListViewCellKindsTest, ExtendedColumnsSetTheEditableFlagsAndTheViewFollowsThem) {
  ListViewWindow w({"Key", "Command", "Note"});
  appkit::TableColumn* key = w.manager->tableColumnOfDataColumn(0);
  appkit::TableColumn* command = w.manager->tableColumnOfDataColumn(1);
  ASSERT_TRUE(key && command);

  const LVExtCol editCommand[] = {{1, kListCellEditableText}, {-1, 0}};
  w.manager->setExtColumns(editCommand);
  // The editable kind shows in two places: in the column's own flag and in the flag of the whole
  // view.
  EXPECT_TRUE(command->IsEditable());
  EXPECT_TRUE(w.view->editable());
  EXPECT_EQ(kListCellEditableText, w.manager->cellKindOfColumn(command->Identifier()));
  EXPECT_EQ(kListCellText, w.manager->cellKindOfColumn(key->Identifier()));

  w.manager->setExtColumns(nullptr);
  EXPECT_FALSE(w.view->editable());
  EXPECT_TRUE(command->IsEditable());  // the column keeps its own flag

  // A listed column of another kind is made read-only; the array ends at the first column
  // outside the table, and one that starts with -1 attaches nothing.
  const LVExtCol mixed[] = {
      {0, kListCellPullDown}, {1, kListCellButton}, {3, kListCellEditableText}};
  // The list has columns 0 to 2, so the entry for column 3 ends the table, and its editable kind
  // does not make the view editable.
  w.manager->setExtColumns(mixed);
  EXPECT_FALSE(key->IsEditable());
  EXPECT_FALSE(command->IsEditable());
  EXPECT_FALSE(w.view->editable());
  EXPECT_EQ(kListCellPullDown, w.manager->cellKindOfColumn(key->Identifier()));
  const LVExtCol none[] = {{-1, kListCellEditableText}, {2, kListCellEditableText}};
  // The entry for column 2 lies behind the -1 and is not reached, so that column stays plain text.
  w.manager->setExtColumns(none);
  EXPECT_EQ(kListCellText, w.manager->cellKindOfColumn(w.manager->arrColumnIDs[2]));

  // The drop-down table is enough to make column 2 a pull-down; the extended columns say nothing
  // about it.
  const LVDropDownCol dropDown[] = {{2, false}, {-1, false}};
  w.manager->setDropDownColumns(dropDown);
  EXPECT_EQ(kListCellPullDown, w.manager->cellKindOfColumn(w.manager->arrColumnIDs[2]));
}

TEST(ListViewCellKindsTest, OpeningAPullDownCellRefillsItAndKeepsItsTitleSelected) {
  CellsList list({{"Review", "High"}, {"Draft", ""}});
  list.SetValueKind(kListCellPullDown);
  auto* pullDown = static_cast<LCocoaPullDownListImpl*>(list.Cell(0, 1));
  ASSERT_TRUE(pullDown);
  ASSERT_STREQ("LCocoaPullDownListImpl", pullDown->ClassName());
  // Before its first opening the cell holds only the row's text, as its title and as its single
  // item.
  EXPECT_EQ("High", pullDown->Title());
  EXPECT_EQ(1u, pullDown->getItemCount());

  appkit::Menu& menu = pullDown->GetMenu();
  ASSERT_TRUE(menu.Delegate());
  // Calls the delegate as an opening menu would, so no menu has to appear on screen.
  menu.Delegate()->MenuWillOpen(menu);
  EXPECT_EQ(std::vector<std::string>{"FillItems 61,1,0"}, list.handler.calls);
  EXPECT_EQ(pullDown, list.w.manager->openedPDL());
  // The fill replaced the single item "High"; adding to it would have given 3. The title is then
  // found again among the new items, at index 1.
  EXPECT_EQ(2u, pullDown->getItemCount());
  EXPECT_EQ("Low", pullDown->getItemTitleAtIndex(0));
  EXPECT_EQ(1u, pullDown->getSelectedItem());
  EXPECT_EQ("High", pullDown->Title());

  // Choosing Low reports it with its row and column; closing forgets the open list.
  list.handler.calls.clear();
  pullDown->ChooseItemAtIndex(1);  // menu position 1: the item with index 0
  menu.Delegate()->MenuDidClose(menu);
  EXPECT_EQ(std::vector<std::string>{"OnItemSelected 61,0,1,0 Low"}, list.handler.calls);
  EXPECT_EQ("Low", pullDown->Title());
  EXPECT_EQ(nullptr, list.w.manager->openedPDL());

  // A row without a text gets a list without items, whose opening selects nothing.
  auto* empty = static_cast<LCocoaPullDownListImpl*>(list.Cell(1, 1));
  ASSERT_TRUE(empty);
  EXPECT_EQ(0u, empty->getItemCount());
  empty->GetMenu().Delegate()->MenuWillOpen(empty->GetMenu());
  EXPECT_EQ(2u, empty->getItemCount());
  // Neither "Low" nor "High" matches the empty title, so no item is selected, not even the first.
  EXPECT_EQ(kPullDownNoItem, empty->getSelectedItem());
  // Pairs the opening above, so the manager is not left with an open list when the test ends.
  empty->GetMenu().Delegate()->MenuDidClose(empty->GetMenu());
}

TEST(ListViewCellKindsTest, AComboCellIsRefilledWhenItsListOpens) {
  CellsList list({{"Review", "Five"}, {"Draft", "Six"}});
  list.SetValueKind(kListCellComboBox);
  LCocoaComboBoxImpl* box = AsComboBoxImpl(list.Cell(0, 1));
  ASSERT_TRUE(box);
  EXPECT_EQ("Five", box->StringValue());
  // A leftover that the refill must remove; if it stayed, the count below would be at least 2.
  box->manager()->addItem("stale");

  // The object travels as an untyped address. Converting to the ComboBox base first settles which
  // address is posted, since a base may lie elsewhere than the start of the full object.
  const void* object = static_cast<const appkit::ComboBox*>(box);
  // Posting the notification makes the manager act as it would for a real opening, with no list
  // shown on screen.
  appkit::NotificationCenter::Default().Post(appkit::kComboBoxWillPopUpNotification, object);
  EXPECT_EQ(std::vector<std::string>{"FillComboItems 61,0,1"}, list.handler.calls);
  EXPECT_EQ(box, list.w.manager->openedComboBox());
  EXPECT_EQ(1u, box->manager()->getItemCount());  // "stale" went, "Seven" came
  appkit::NotificationCenter::Default().Post(appkit::kComboBoxWillDismissNotification, object);
  EXPECT_EQ(nullptr, list.w.manager->openedComboBox());
}

TEST(ListViewCellKindsTest, ButtonCellsReportClicksAndShowExtControlClicksOrStartsEditing) {
  CellsList list({{"Review", "Open"}, {"Draft", "Open"}});
  list.SetValueKind(kListCellButton);
  appkit::View* cell = list.Cell(1, 1);
  ASSERT_TRUE(cell);
  ASSERT_STREQ("LCocoaListViewClickableButton", cell->ClassName());
  auto* button = static_cast<LCocoaListViewClickableButton*>(cell);
  EXPECT_EQ("Open", button->Title());
  EXPECT_EQ(0, button->HighlightsBy());
  EXPECT_FALSE(button->IsBordered());
  // Sends the button's own action to its own target, so the wiring made by the list is tested
  // without a mouse event.
  EXPECT_TRUE(appkit::Application::Shared().SendAction(button->Action(), button->Target(), button));
  // The data columns are 0 and 1. Of these three calls only the first is a click on one of them,
  // so it alone adds a line, "OnCellClick 0,1", after the button's "OnCellClick 1,1".
  list.w.manager->showExtControlForRow(0, 1, true);
  list.w.manager->showExtControlForRow(0, 1, false);  // no click: nothing
  list.w.manager->showExtControlForRow(0, 2, true);   // not a data column: nothing
  EXPECT_EQ((std::vector<std::string>{"OnCellClick 1,1", "OnCellClick 0,1"}), list.handler.calls);

  // An editable column starts editing its cell in the view.
  list.handler.calls.clear();
  list.SetValueKind(kListCellEditableText);
  // The click flag is false, yet editing starts: an editable column does not wait for a click as a
  // button column does.
  list.w.manager->showExtControlForRow(1, 1, false);
  appkit::View* edited = FirstResponderViewIn(list.w.view.get());
  ASSERT_TRUE(edited);
  // Checks by position that the view with the focus belongs to the cell at row 1, column 1.
  EXPECT_EQ(1, list.w.view->RowForView(edited));
  EXPECT_EQ(1, list.w.view->ColumnForView(edited));
  // Other lines may come first; only the last one has to be the beginning of the edit.
  ASSERT_FALSE(list.handler.calls.empty());
  EXPECT_EQ("OnBeginEdit 61,1,1", list.handler.calls.back());
}

TEST(ListViewCellKindsTest, EditingATextCellReportsBeginChangesAndEndToBothHandlers) {
  CellsList list({{"Review", "Notes"}, {"Draft", ""}});
  RecordingLabelEditHandler labels;
  list.w.manager->setEditHandler(&labels);
  list.SetValueKind(kListCellEditableText);
  list.w.view->SelectRowIndexes({0}, false);
  list.w.view->editItem(0, 1);
  LCocoaOutlineViewTextField* field =
      AsOutlineViewTextField(FirstResponderViewIn(list.w.view.get()));
  ASSERT_TRUE(field);
  ASSERT_TRUE(field->CurrentEditor());
  // With all the text selected, "Done" replaces "Notes" instead of being inserted into it.
  field->CurrentEditor()->SelectAll();
  EXPECT_TRUE(field->CurrentEditor()->InsertText("Done"));
  // Taking the focus away from the field ends the edit without any key, and the typed text is
  // kept.
  ASSERT_TRUE(list.w.window.window->MakeFirstResponder(nullptr));

  // The label handler hears only the beginning and the end; the changes in between go to the
  // column handler.
  EXPECT_EQ((std::vector<std::string>{"begin 61", "end 61 Done"}), labels.calls);
  // The field's taking the focus reports its text once more.
  EXPECT_EQ((std::vector<std::string>{"OnBeginEdit 61,1,0", "OnTextChange 61,0,1 Notes",
                                      "OnTextChange 61,0,1 Notes", "OnTextChange 61,0,1 Done",
                                      "OnEndEdit 61,0,1 Done"}),
            list.handler.calls);
  EXPECT_EQ(field, list.handler.endField);
  // `labels` is destroyed before `list`, so it is detached while both still exist.
  list.w.manager->setEditHandler(nullptr);
}

// An edit in place ends by Escape with the text the cell had, by Return with the text typed; the
// list has the keys again either way.
TEST(ListViewCellKindsTest, EscapeEndsAnEditWithTheOldTextAndReturnWithTheNew) {
  CellsList list({{"Review", "Notes"}, {"Draft", ""}});
  RecordingLabelEditHandler labels;
  list.w.manager->setEditHandler(&labels);
  list.SetValueKind(kListCellEditableText);
  list.w.view->SelectRowIndexes({0}, false);
  appkit::Window& window = *list.w.window.window;
  // Runs one whole edit of row 0, column 1 and ends it with the given key. The ASSERT macros
  // return only from this lambda, so after a failure in the first edit the second still runs.
  auto edit = [&](const char* typed, uint16_t key) {
    list.w.view->editItem(0, 1);
    LCocoaOutlineViewTextField* field =
        AsOutlineViewTextField(FirstResponderViewIn(list.w.view.get()));
    ASSERT_TRUE(field);
    ASSERT_TRUE(field->CurrentEditor());
    field->CurrentEditor()->SelectAll();
    EXPECT_TRUE(field->CurrentEditor()->InsertText(typed));
    // Sent through the application and not straight to the field, so the key takes the ordinary
    // way to whatever has the focus.
    appkit::Application::Shared().SendEvent(
        appkit::MakeKeyEvent(appkit::EventType::kKeyDown, &window, key, 0));
    EXPECT_EQ(list.w.view.get(), window.FirstResponder());
    EXPECT_EQ(nullptr, field->CurrentEditor());
  };
  // Escape comes first, while the cell still holds "Notes"; its end line must give that text
  // although "Done" had been typed. The second edit then also begins from "Notes".
  edit("Done", appkit::kKeyEscape);
  edit("Done", appkit::kKeyReturn);
  EXPECT_EQ((std::vector<std::string>{"begin 61", "end 61 Notes", "begin 61", "end 61 Done"}),
            labels.calls);
  list.w.manager->setEditHandler(nullptr);
}

TEST(ListViewCellKindsTest, CheckBoxCellsShowTheRowsMarkAndHideWhereTheRowHasNone) {
  ListViewWindow w({"Name"});
  // Puts the check-box column in front, so it is display column 0 and "Name" moves to display
  // column 1.
  w.manager->setHasCheckboxColumn(true);
  w.AddRows({"a", "b"});
  // Row 0 is marked and keeps its box; row 1 loses its box and its mark stays off, so the two rows
  // cover both states and both visibilities.
  w.manager->rowAtIndex(0)->setCheckboxState(true);
  w.manager->rowAtIndex(1)->setShowCheckBox(false);
  // The rows were changed directly, so the view is reloaded before the cells are read.
  w.view->ReloadData();
  for (int row : {0, 1}) {
    appkit::View* cell = w.view->ViewAtColumnRow(0, row, true);
    ASSERT_TRUE(cell);
    ASSERT_STREQ("LCocoaListViewCheckButton", cell->ClassName());
    auto* button = static_cast<LCocoaListViewCheckButton*>(cell);
    EXPECT_EQ(row == 0 ? appkit::kOnState : appkit::kOffState, button->State()) << row;
    EXPECT_EQ(row == 1, button->IsHidden()) << row;
    // The button must point at the manager's own row, since that is where a click stores the new
    // state.
    EXPECT_EQ(w.manager->rowAtIndex(row), button->row()) << row;
    // The box has its column's whole width, the first data column starts at its column.
    EXPECT_EQ(20.0, cell->Frame().Width()) << row;
    // A cell starts half the spacing inside its column: with a spacing of 4 and a column at x 24,
    // the cell would be at x 26.
    EXPECT_EQ(w.view->RectOfColumn(1).X() + w.view->IntercellSpacing().width / 2,
              w.view->FrameOfCellAtColumnRow(1, row).X())
        << row;
  }
}

}  // namespace
