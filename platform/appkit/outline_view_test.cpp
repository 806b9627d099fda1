/*
 * Drives an OutlineView in a window with posted mouse and key events as well as direct calls, and
 * checks rows, selection, focus, cell views and delegate messages. The fixture connects one test
 * client as both data source and delegate: a test builds a tree under the client's root, reloads
 * the outline, acts on it, then compares what the view reports with the client's `told` log. Input
 * helpers run the main loop until idle before they return, so checks after them see the finished
 * result. The log and the selection carry over from step to step, so tests clear the log just
 * before the action they measure.
 */
#include "platform/appkit/outline_view.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/dragging_session.h"
#include "platform/appkit/event_injection.h"
#include "platform/appkit/key_codes.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/menu_item.h"
#include "platform/appkit/notification_center.h"
#include "platform/appkit/pasteboard_item.h"
#include "platform/appkit/scripted_answers.h"
#include "platform/appkit/scroll_view.h"
#include "platform/appkit/table_column.h"
#include "platform/appkit/table_header_cell.h"
#include "platform/appkit/table_header_view.h"
#include "platform/appkit/table_row_view.h"
#include "platform/appkit/text_field.h"
#include "platform/appkit/view_tree_query.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/outline_client_for_testing.h"

namespace appkit {
namespace {

using tarvel::test::kOutlineRowType;
using tarvel::test::NameOf;
using tarvel::test::OutlineTestClient;
using tarvel::test::OutlineTestNode;

// Records the sort indicators it is asked to draw.
class RecordingHeaderCell : public TableHeaderCell {
 public:
  using TableHeaderCell::TableHeaderCell;
  // Notes the direction, then lets the base class draw, so the header still paints as it would
  // without the recording.
  void DrawSortIndicatorWithFrame(gfx::Canvas& canvas,
                                  const gfx::Rect& frame,
                                  View& view,
                                  bool ascending,
                                  int priority) override {
    indicators.push_back(ascending ? "ascending" : "descending");
    TableHeaderCell::DrawSortIndicatorWithFrame(canvas, frame, view, ascending, priority);
  }
  // Grows with each indicator drawn and is not emptied here; a test clears it before the display
  // it wants to measure.
  std::vector<std::string> indicators;
};

// An outline view with one column "name" in a scroll view of 300 x 200 points, its rows 19
// points apart.
class AppkitOutlineViewTest : public ::testing::Test {
 protected:
  // The window comes first because MakeOutline adds its scroll view to the window's content view.
  void SetUp() override {
    window_ = std::make_shared<Window>(gfx::Rect(100, 100, 700, 300), kWindowStyleTitled);
    outline_ = MakeOutline(client_, gfx::Rect(0, 0, 300, 200));
    window_->MakeKeyAndOrderFront();
  }
  // Runs what closing the window left on the main loop while the fixture's members still exist, so
  // nothing pending reaches into the next test.
  void TearDown() override {
    window_->Close();
    runloop::Main().RunUntilIdle();
  }
  // Puts the outline in a scroll view of the given frame and connects it to `client`. The view
  // owns neither its delegate nor its data source, so the client has to stay alive while the
  // outline may still call it.
  std::shared_ptr<OutlineView> MakeOutline(OutlineTestClient& client, const gfx::Rect& frame) {
    auto scroll = std::make_shared<ScrollView>(frame);
    scroll->SetHasVerticalScroller(true);
    auto outline = std::make_shared<OutlineView>();
    auto column = std::make_shared<TableColumn>("name");
    column->SetWidth(200);
    outline->AddTableColumn(column);
    scroll->SetDocumentView(outline);
    window_->ContentView()->AddSubview(scroll);
    outline->SetDelegate(&client);
    outline->SetDataSource(&client);
    return outline;
  }
  // Top-level rows with the names.
  void SetRows(const std::vector<std::string>& names) {
    // Adds to the nodes already under the root and does not replace them. The view reads the tree
    // again only through the reload that follows.
    for (const std::string& name : names)
      client_.root->AppendChild(OutlineTestNode(name));
    outline_->ReloadData();
  }
  // A window point in a row's first cell (or its disclosure triangle).
  gfx::Point AtRow(OutlineView& outline, int row, bool triangle = false) {
    // Both rectangles are in the outline's own coordinates, so the centre is converted to window
    // coordinates (null view) for posting events. Ask for the triangle only on an expandable row:
    // for others its rectangle is empty and its centre is no useful target.
    const gfx::Rect rect =
        triangle ? outline.FrameOfOutlineCellAtRow(row) : outline.FrameOfCellAtColumnRow(0, row);
    return outline.ConvertPointToView(gfx::Point{rect.MidX(), rect.MidY()}, nullptr);
  }
  // Besides selecting, a click on a label cell makes the outline first responder, which the key
  // tests rely on.
  void Click(int row, uint64_t modifiers = 0) {
    PostMouseClick(*window_, AtRow(*outline_, row), MouseButton::kLeft, 1, modifiers);
    runloop::Main().RunUntilIdle();
  }
  // The stroke goes to the window, not to the outline, so the outline must hold the focus first;
  // tests call Click before Type for that.
  void Type(uint16_t key, uint64_t modifiers = 0) {
    PostKeyStroke(window_.get(), key, modifiers);
    runloop::Main().RunUntilIdle();
  }
  // Names tell which items are selected even when expanding, sorting or removing has changed their
  // row numbers.
  std::vector<std::string> SelectedNames() {
    std::vector<std::string> names;
    for (int row : outline_->SelectedRowIndexes())
      names.push_back(NameOf(outline_->ItemAtRow(row)));
    return names;
  }
  std::vector<std::string> RowNames() {
    std::vector<std::string> names;
    for (int row = 0; row < outline_->NumberOfRows(); ++row)
      names.push_back(NameOf(outline_->ItemAtRow(row)));
    return names;
  }

  std::shared_ptr<Window> window_;
  // Serves as delegate and data source of `outline_`; its `root` is the parent of the top-level
  // items and is not shown as a row itself.
  OutlineTestClient client_;
  std::shared_ptr<OutlineView> outline_;
};

TEST_F(AppkitOutlineViewTest, RowsFollowExpansionAndTheSelectionFollowsItsItems) {
  client_.root->AppendChild(OutlineTestNode("P", {"P1", "P2"}));
  client_.root->AppendChild(OutlineTestNode("Q"));
  outline_->ReloadData();
  // Plain pointers are enough here, since the client's tree owns the nodes and nothing is removed
  // from it in this test.
  TreeNode* p = client_.root->ChildNodes()[0].get();
  TreeNode* q = client_.root->ChildNodes()[1].get();
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"P", "Q"}));
  // Selects Q at row 1. The log is cleared afterwards so that this selection is not counted with
  // what the expansion reports.
  outline_->SelectRowIndexes({1}, false);
  client_.told.clear();

  outline_->ExpandItem(p);
  // P1 and P2 come in at rows 1 and 2, right after their parent, which moves Q from row 1 to row
  // 3.
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"P", "P1", "P2", "Q"}));
  EXPECT_EQ(outline_->RowForItem(q), 3);
  EXPECT_EQ(outline_->LevelForRow(1), 1);
  EXPECT_EQ(outline_->ParentForItem(outline_->ItemAtRow(2)), p);
  // Null would also be the answer for an item that does not show; Q was just found at row 3, so
  // here it means a top-level item.
  EXPECT_EQ(outline_->ParentForItem(q), nullptr);
  // Q stays selected at its new row; the selection of items did not change.
  EXPECT_EQ(outline_->SelectedRowIndexes(), (IndexSet{3}));
  // There is no "selection" entry although the selected index went from 1 to 3: the delegate hears
  // of changed items, not of changed row numbers.
  EXPECT_EQ(client_.told, (std::vector<std::string>{"expand P"}));
  // The outline column indents children by one level.
  EXPECT_EQ(outline_->FrameOfCellAtColumnRow(0, 1).X() - outline_->FrameOfCellAtColumnRow(0, 0).X(),
            outline_->IndentationPerLevel());

  // A selected child that collapses out of sight leaves the selection.
  outline_->SelectRowIndexes({2}, false);
  // Row 2 is P2 at this point. Clearing the log leaves only what the collapse itself reports.
  client_.told.clear();
  outline_->CollapseItem(p);
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"P", "Q"}));
  EXPECT_TRUE(outline_->SelectedRowIndexes().empty());
  // The order counts: the collapse is told first, then the loss of P2 from the selection.
  EXPECT_EQ(client_.told, (std::vector<std::string>{"collapse P", "selection"}));
  // P1 is still in the tree, but its collapsed parent hides it, so it has no row.
  EXPECT_EQ(outline_->RowForItem(p->ChildNodes()[0].get()), -1);
  // Only rows 0 and 1 are left, so row 5 lies past the end and has no level.
  EXPECT_EQ(outline_->LevelForRow(5), -1);
}

// Covers both ways to open and close an item: first the mouse on the triangle, then the arrow keys
// on the selected row.
TEST_F(AppkitOutlineViewTest, AClickOnADisclosureTriangleExpandsAndCollapses) {
  client_.root->AppendChild(OutlineTestNode("P", {"P1"}));
  client_.root->AppendChild(OutlineTestNode("Q"));
  outline_->ReloadData();
  runloop::Main().RunUntilIdle();
  EXPECT_TRUE(outline_->FrameOfOutlineCellAtRow(1).IsEmpty());  // Q has no children

  PostMouseClick(*window_, AtRow(*outline_, 0, true));
  runloop::Main().RunUntilIdle();
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"P", "P1", "Q"}));
  EXPECT_TRUE(outline_->SelectedRowIndexes().empty());  // the triangle does not select
  // P is still at row 0 after opening, so the same triangle now closes it.
  PostMouseClick(*window_, AtRow(*outline_, 0, true));
  runloop::Main().RunUntilIdle();
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"P", "Q"}));

  // Right opens the selected item, Left closes it and then goes to the parent.
  Click(0);
  // The click before this selected P and gave the outline the focus; Right acts on the selected
  // item.
  Type(kKeyRightArrow);
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"P", "P1", "Q"}));
  Click(1);
  // Row 1 is P1, which has no children to close, so Left moves the selection up to P. The next
  // Left finds P open and closes it.
  Type(kKeyLeftArrow);
  EXPECT_EQ(SelectedNames(), (std::vector<std::string>{"P"}));
  Type(kKeyLeftArrow);
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"P", "Q"}));
}

TEST_F(AppkitOutlineViewTest, ClicksSelectByTheSelectionRules) {
  struct Step {
    int row;
    uint64_t modifiers;
  };
  struct Case {
    const char* name;
    // Whether several rows may be selected, and whether none may be.
    bool multiple, empty;
    std::vector<Step> clicks;
    IndexSet selected;
  };
  const uint64_t shift = kShiftModifier, command = kCommandModifier;
  // In the toggle case the selection goes {1}, {1, 3}, {3}. In the last case both the click below
  // the rows and the Command click on the only selected row would leave nothing selected, so both
  // are refused and row 1 stays. Row 9 stands for a place below the four rows.
  const Case cases[] = {
      {"plain click replaces", true, true, {{1, 0}, {3, 0}}, {3}},
      {"shift extends a range from the anchor", true, true, {{1, 0}, {3, shift}}, {1, 2, 3}},
      {"command toggles", true, true, {{1, 0}, {3, command}, {1, command}}, {3}},
      {"single selection ignores command's adding", false, true, {{1, 0}, {3, command}}, {3}},
      {"single selection ignores shift's range", false, true, {{1, 0}, {3, shift}}, {3}},
      {"below the rows empties", true, true, {{1, 0}, {9, 0}}, {}},
      {"an empty selection is refused", true, false, {{1, 0}, {9, 0}, {1, command}}, {1}},
  };
  SetRows({"a", "b", "c", "d"});
  for (const Case& c : cases) {
    outline_->SetAllowsMultipleSelection(c.multiple);
    // An empty selection is allowed first, so that DeselectAll can clear what the previous case
    // left; only then does the case's own rule apply.
    outline_->SetAllowsEmptySelection(true);
    outline_->DeselectAll();
    outline_->SetAllowsEmptySelection(c.empty);
    for (const Step& step : c.clicks) {
      // Rows 0 to 3 have cells to aim at. Four rows of 19 points end at y = 76, so y = 150 lies
      // below them.
      const gfx::Point at = step.row < 4 ? AtRow(*outline_, step.row)
                                         : outline_->ConvertPointToView({50, 150}, nullptr);
      PostMouseClick(*window_, at, MouseButton::kLeft, 1, step.modifiers);
      runloop::Main().RunUntilIdle();
    }
    EXPECT_EQ(outline_->SelectedRowIndexes(), c.selected) << c.name;
  }

  // Arrows move the selection; Shift extends it.
  outline_->SetAllowsMultipleSelection(true);
  Click(1);
  Type(kKeyDownArrow);
  EXPECT_EQ(outline_->SelectedRowIndexes(), (IndexSet{2}));
  Type(kKeyDownArrow, kShiftModifier);
  EXPECT_EQ(outline_->SelectedRowIndexes(), (IndexSet{2, 3}));
  // The selection is {2, 3} and its moving end is row 3, the last one. A plain Down therefore
  // stays on row 3 and selects it alone, and Up then goes to row 2.
  Type(kKeyDownArrow);
  Type(kKeyUpArrow);
  EXPECT_EQ(outline_->SelectedRowIndexes(), (IndexSet{2}));
}

TEST_F(AppkitOutlineViewTest, TypeSelectFindsTheNextRowByItsFirstLetters) {
  // Type-select depends on the time between keys. A virtual clock lets the test step over the
  // pause without waiting, and it is held until the test ends.
  auto clock = runloop::Main().UseVirtualClockForTesting(1000);
  SetRows({"apple", "Banana", "cherry", "blueberry"});
  Click(0);
  // A lower-case b finds "Banana", so letter case does not count.
  Type(kKeyB);
  EXPECT_EQ(SelectedNames(), (std::vector<std::string>{"Banana"}));
  // Without this pause the second B would join the first as "bb", which no row begins with. After
  // it a new search starts behind "Banana", passes "cherry" and finds "blueberry".
  runloop::Main().AdvanceClockForTesting(2000);
  Type(kKeyB);  // after a pause: the next row with B
  EXPECT_EQ(SelectedNames(), (std::vector<std::string>{"blueberry"}));
  runloop::Main().AdvanceClockForTesting(2000);
  // "blueberry" is the last row, so the search has to wrap round to the top to reach "apple".
  Type(kKeyA, kShiftModifier);  // Shift-A types "A"
  EXPECT_EQ(SelectedNames(), (std::vector<std::string>{"apple"}));
  Type(kKeyB, kCommandModifier);  // a command is no typing
  EXPECT_EQ(SelectedNames(), (std::vector<std::string>{"apple"}));

  outline_->SetAllowsTypeSelect(false);
  runloop::Main().AdvanceClockForTesting(2000);
  // With type-select on, this key would have moved the selection to "cherry".
  Type(kKeyC);
  EXPECT_EQ(SelectedNames(), (std::vector<std::string>{"apple"}));
}

TEST_F(AppkitOutlineViewTest, ViewsAtPlacesOutsideTheTableAreNull) {
  SetRows({"a", "b"});
  // Pairs of column and row. The table has one column and two rows, so these are the places just
  // before and just past each end, and one far outside both.
  const int outside[][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 2}, {5, 5}};
  for (const auto& place : outside) {
    EXPECT_EQ(outline_->ViewAtColumnRow(place[0], place[1], true), nullptr)
        << place[0] << "," << place[1];
  }
  // The last argument lets the table make a view that does not exist yet, so null here comes from
  // the row being out of range.
  EXPECT_EQ(outline_->RowViewAtRow(-1, true), nullptr);
  EXPECT_EQ(outline_->RowViewAtRow(2, true), nullptr);
  EXPECT_EQ(outline_->ItemAtRow(2), nullptr);
  EXPECT_EQ(outline_->RowForView(nullptr), -1);
  // The outline contains the rows but lies in none of them.
  EXPECT_EQ(outline_->RowForView(outline_.get()), -1);

  View* cell = outline_->ViewAtColumnRow(0, 1, true);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->InspectionText(), "b");
  EXPECT_EQ(outline_->RowForView(cell), 1);
  EXPECT_EQ(outline_->ColumnForView(cell), 0);
  // A row view is accepted as well as a cell inside it. Passing false only looks up a row view
  // that already exists.
  EXPECT_EQ(outline_->RowForView(outline_->RowViewAtRow(1, false)), 1);

  // A reload gives the cells back for reuse by their identifier.
  client_.reusedAny = false;
  outline_->ReloadData();
  EXPECT_TRUE(client_.reusedAny);
  // A reused cell may have shown another row before, so its text must be set again for the row it
  // now serves.
  EXPECT_EQ(outline_->ViewAtColumnRow(0, 0, true)->InspectionText(), "a");
}

TEST_F(AppkitOutlineViewTest, ACellTextThatDoesNotFitShowsWholeInATooltip) {
  // In a column of 200 points, 80 letters would have only 2.5 points each, so the text is cut off.
  const std::string longName(80, 'w');
  SetRows({"short", longName});
  EXPECT_EQ(outline_->ViewAtColumnRow(0, 0, true)->ToolTip(), "");
  EXPECT_EQ(outline_->ViewAtColumnRow(0, 1, true)->ToolTip(), longName);
  // Wide enough for the whole text: no tooltip.
  outline_->SetColumnAutoresizingStyle(TableColumnAutoresizingStyle::kNoColumnAutoresizing);
  // Autoresizing is turned off first so that the table does not adjust this width to its own. At
  // 2000 points each letter has 25 points.
  outline_->TableColumns()[0]->SetWidth(2000);
  EXPECT_EQ(outline_->ViewAtColumnRow(0, 1, true)->ToolTip(), "");
}

TEST_F(AppkitOutlineViewTest, RemovedItemsTakeTheirRowsAndTheSelectionFollowsTheRest) {
  client_.root->AppendChild(OutlineTestNode("P", {"P1", "P2"}));
  client_.root->AppendChild(OutlineTestNode("Q"));
  client_.root->AppendChild(OutlineTestNode("R"));
  outline_->ReloadData();
  TreeNode* p = client_.root->ChildNodes()[0].get();
  outline_->ExpandItem(p);
  outline_->SetAllowsMultipleSelection(true);
  // With P open the rows are P, P1, P2, Q, R, numbered 0 to 4.
  outline_->SelectRowIndexes({2, 4}, false);  // P2 and R
  client_.told.clear();

  // Removed from the view first, from the tree after (the view does not ask again).
  outline_->RemoveItemsAtIndexes({0}, p, kTableViewAnimationSlideUp);
  // Index 0 counts among P's children, so P1 goes and not the row 0 of the table. The selected
  // rows 2 and 4 become 1 and 3, but they are still P2 and R, so the delegate is told nothing.
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"P", "P2", "Q", "R"}));
  EXPECT_EQ(SelectedNames(), (std::vector<std::string>{"P2", "R"}));
  EXPECT_TRUE(client_.told.empty());
  // Brings the tree in line with the view, which already dropped the row.
  p->RemoveChildAtIndex(0);

  // With a null parent, index 0 is the top-level item P. Its visible child P2 goes with it, and
  // since P2 was selected, the delegate hears of a selection change this time.
  outline_->RemoveItemsAtIndexes({0}, nullptr, kTableViewAnimationEffectNone);
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"Q", "R"}));
  EXPECT_EQ(SelectedNames(), (std::vector<std::string>{"R"}));
  EXPECT_EQ(client_.told, (std::vector<std::string>{"selection"}));
}

TEST_F(AppkitOutlineViewTest, AClickOnASortableHeaderSortsAndTurnsTheDirection) {
  auto cell = std::make_shared<RecordingHeaderCell>("Name");
  TableColumn* name = outline_->TableColumns()[0].get();
  name->SetHeaderCell(cell);
  // The prototype is what makes a header click sort: it gives the key and the direction of the
  // first click. The "other" column gets none.
  name->SetSortDescriptorPrototype(SortDescriptor("name", true));
  auto other = std::make_shared<TableColumn>("other");
  auto otherCell = std::make_shared<RecordingHeaderCell>("Other");
  other->SetHeaderCell(otherCell);
  outline_->AddTableColumn(other);
  SetRows({"b", "c", "a"});
  TableHeaderView* header = outline_->HeaderView();
  ASSERT_NE(header, nullptr);
  // Aims at the centre of a column's header. The rectangle is in the header view's coordinates, so
  // it is converted to the window's.
  auto clickHeader = [&](int column) {
    const gfx::Rect rect = header->HeaderRectOfColumn(column);
    PostMouseClick(*window_, header->ConvertPointToView({rect.MidX(), rect.MidY()}, nullptr));
    runloop::Main().RunUntilIdle();
  };

  clickHeader(0);
  // The rows were read as b, c, a; the first click takes the ascending direction of the prototype.
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"a", "b", "c"}));
  clickHeader(0);
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"c", "b", "a"}));
  // The second click turns the existing descriptor round and does not add another one.
  ASSERT_EQ(outline_->GetSortDescriptors().size(), 1u);
  EXPECT_FALSE(outline_->GetSortDescriptors()[0].Ascending());
  clickHeader(1);  // no prototype: nothing changes
  EXPECT_FALSE(outline_->GetSortDescriptors()[0].Ascending());

  // What every header cell draws now (a display draws only what changed).
  cell->indicators.clear();
  window_->Display();
  EXPECT_EQ(cell->indicators, (std::vector<std::string>{"descending"}));
  // A column without a prototype never shows the arrow, even when the table sorts by its key.
  cell->indicators.clear();
  outline_->SetSortDescriptors({SortDescriptor("other", true)});
  window_->Display();
  // The table no longer sorts by "name", so that column loses its arrow too.
  EXPECT_TRUE(cell->indicators.empty());
  // This cell's record was not cleared at any point, so it shows that no arrow was drawn there
  // during the whole test.
  EXPECT_TRUE(otherCell->indicators.empty());
}

TEST_F(AppkitOutlineViewTest, ScrollingBringsARowIntoViewBelowTheHeader) {
  std::vector<std::string> names;
  // Forty rows of 19 points make 760 points, far more than the 200 of the scroll view, so most
  // rows start out of sight.
  for (int i = 0; i < 40; ++i)
    names.push_back("row " + std::to_string(i));
  SetRows(names);
  // The distance from one row's top to the next includes the spacing between cells; row 3 thus
  // starts at 3 * 19 = 57.
  const double rowStep = outline_->RowHeight() + outline_->IntercellSpacing().height;
  EXPECT_EQ(outline_->RectOfRow(3).Y(), 3 * rowStep);
  // The header takes the top of the scroll view (unflipped: the top is the high y); the rows
  // show below it.
  View* clip = outline_->Superview();
  // The outline's superview is the clip view. The header sits beside it in the scroll view, not
  // inside it, so it stays in place while the rows scroll.
  ASSERT_NE(outline_->HeaderView(), nullptr);
  EXPECT_EQ(outline_->HeaderView()->Superview(), clip->Superview());
  EXPECT_EQ(outline_->HeaderView()->Frame().Y(), clip->Frame().MaxY());
  EXPECT_EQ(clip->Frame().Height() + TableHeaderView::kDefaultHeight, 200);

  outline_->ScrollRowToVisible(30);
  EXPECT_TRUE(outline_->VisibleRect().ContainsRect(outline_->RectOfRow(30)));
  EXPECT_NE(outline_->RowViewAtRow(30, false), nullptr);  // the rows that show have views
  // Row 0 has scrolled out of sight and no longer has a row view; passing true would ask for one
  // to be made and hide that.
  EXPECT_EQ(outline_->RowViewAtRow(0, false), nullptr);

  // Ten rows of 19 points put the top of the visible part at y = 190.
  outline_->ScrollPoint({0, 10 * rowStep});
  EXPECT_EQ(outline_->VisibleRect().Y(), 10 * rowStep);
  outline_->ScrollPoint({0, 0});
  EXPECT_EQ(outline_->VisibleRect().Y(), 0);
}

// Page Up and Page Down move a page of the rows that show less one, Home and End to the ends,
// each press once, and the row comes into sight; Shift selects from the row the extending began
// on to the row moved to.
TEST_F(AppkitOutlineViewTest, PageKeysHomeAndEndMoveTheSelectionIntoSight) {
  std::vector<std::string> names;
  for (int i = 0; i < 40; ++i)
    names.push_back("row " + std::to_string(i));
  SetRows(names);
  outline_->SetAllowsMultipleSelection(true);
  const double rowStep = outline_->RowHeight() + outline_->IntercellSpacing().height;
  // The division is cut to whole rows, so a partly visible row does not count; one less keeps a
  // row of the old page in view.
  const int page = static_cast<int>(outline_->VisibleRect().Height() / rowStep) - 1;
  // With a page of one row, Page Down could not be told from the Down arrow.
  ASSERT_GT(page, 1);
  struct Case {
    uint16_t key;
    uint64_t modifiers;
    IndexSet selected;
  };
  // These are steps of one sequence, not separate cases: each starts from the selection the step
  // before it left, so their order must not change. Page Up at row 0 and Page Down at row 39 stay
  // where they are.
  const Case cases[] = {
      {kKeyEnd, 0, {39}},
      {kKeyHome, 0, {0}},
      {kKeyPageDown, 0, {page}},
      {kKeyPageDown, 0, {2 * page}},
      {kKeyPageUp, 0, {page}},
      {kKeyPageUp, 0, {0}},
      {kKeyPageUp, 0, {0}},
      {kKeyEnd, 0, {39}},
      {kKeyPageDown, 0, {39}},
      {kKeyUpArrow, 0, {38}},
      {kKeyHome, kShiftModifier,
       [] {
         // Extending began on row 38 and Home moves to row 0, so rows 0 to 38 are selected, 39 in
         // all.
         IndexSet all;
         for (int row = 0; row <= 38; ++row)
           all.insert(row);
         return all;
       }()},
      {kKeyDownArrow, 0, {1}},
      {kKeyPageDown, kShiftModifier,
       [page] {
         // The plain Down before this moved from row 0, the moving end of the range, to row 1,
         // where the new extending begins.
         IndexSet rows;
         for (int row = 1; row <= 1 + page; ++row)
           rows.insert(row);
         return rows;
       }()},
      // Shift and a key back give the rows passed over back, up to the row the extending began
      // on, and beyond it extend the other way.
      {kKeyUpArrow, kShiftModifier,
       [page] {
         // Row 1 stays the fixed end; only the moving end steps back, from row 1 + page to row
         // page.
         IndexSet rows;
         for (int row = 1; row <= page; ++row)
           rows.insert(row);
         return rows;
       }()},
      {kKeyHome, kShiftModifier, {0, 1}},
      {kKeyDownArrow, kShiftModifier, {1}},
  };
  // Starts the sequence at row 0 and gives the outline the keyboard focus.
  Click(0);
  for (const Case& c : cases) {
    Type(c.key, c.modifiers);
    EXPECT_EQ(outline_->SelectedRowIndexes(), c.selected) << c.key << " " << c.modifiers;
    EXPECT_TRUE(outline_->VisibleRect().ContainsRect(outline_->RectOfRow(outline_->SelectedRow())))
        << c.key << " " << c.modifiers;
  }
}

TEST_F(AppkitOutlineViewTest, ColumnsShareAWidthChangeByTheAutoresizingStyle) {
  auto second = std::make_shared<TableColumn>("second");
  second->SetWidth(50);
  outline_->AddTableColumn(second);
  TableColumn* first = outline_->TableColumns()[0].get();
  // Two levels up: the clip view holds the outline, and the scroll view holds the clip view.
  ScrollView* scroll = outline_->Superview()->Superview()->AsScrollView();
  ASSERT_NE(scroll, nullptr);
  struct Case {
    TableColumnAutoresizingStyle style;
    double firstGrowth, secondGrowth;
  };
  // The scroll view gets 40 points wider in each case: shared evenly that is 20 for each column,
  // otherwise the first column takes all 40.
  const Case cases[] = {
      {TableColumnAutoresizingStyle::kUniform, 20, 20},
      {TableColumnAutoresizingStyle::kFirstColumnOnly, 40, 0},
  };
  for (const Case& c : cases) {
    outline_->SetColumnAutoresizingStyle(c.style);
    // Fits the columns to the present width before measuring, so that the growth measured below
    // comes from the 40 points alone.
    outline_->SizeToFit();
    const double w1 = first->Width(), w2 = second->Width();
    // The width stays changed for the next case, which is why the checks compare growth and not
    // absolute widths.
    scroll->SetFrameSize({scroll->Frame().Width() + 40, scroll->Frame().Height()});
    EXPECT_DOUBLE_EQ(first->Width() - w1, c.firstGrowth) << static_cast<int>(c.style);
    EXPECT_DOUBLE_EQ(second->Width() - w2, c.secondGrowth) << static_cast<int>(c.style);
  }
}

TEST_F(AppkitOutlineViewTest, ARightClickShowsTheMenuAndEditableCellsTakeTheirClicks) {
  SetRows({"a", "b"});
  auto menu = Menu::Create("Rows");
  menu->AddItem(MenuItem::Create("Delete", [](MenuItem&) {}));
  outline_->SetMenu(menu);
  // The script is shared by the whole process, so it is cleared before use and again after the
  // menu has been checked.
  ScriptedAnswers& script = ScriptedAnswers::Get();
  script.Clear();
  // The answer must be queued before the right click, because the menu takes it when it opens.
  script.QueueMenuAnswer(MenuAnswer::Dismiss());
  PostMouseClick(*window_, AtRow(*outline_, 1), MouseButton::kRight);
  runloop::Main().RunUntilIdle();
  ASSERT_EQ(script.Menus().size(), 1u);
  EXPECT_EQ(script.Menus()[0].titles, (std::vector<std::string>{"Delete"}));
  // The right click records the row under it, so a menu action can tell which row it was meant
  // for.
  EXPECT_EQ(outline_->ClickedRow(), 1);
  script.Clear();

  // A label cell's click selects its row; an editable cell's click edits it, and the field
  // tells the notification centre.
  Click(0);
  EXPECT_EQ(window_->FirstResponder(), outline_.get());
  EXPECT_EQ(SelectedNames(), (std::vector<std::string>{"a"}));
  // The cells on show were made as labels; the reload after this makes the client supply editable
  // ones.
  client_.editableCells = true;
  outline_->ReloadData();
  runloop::Main().RunUntilIdle();
  View* field = outline_->ViewAtColumnRow(0, 1, false);
  ASSERT_NE(field, nullptr);
  const void* begun = nullptr;
  // A null object means notifications from any sender, so the check below can prove which field
  // sent it. The handler writes to a local variable and must be removed before that goes out of
  // scope.
  const ObserverId observer =
      NotificationCenter::Default().AddObserver(kControlTextDidBeginEditingNotification, nullptr,
                                                [&](const Notification& n) { begun = n.object; });
  Click(1);
  NotificationCenter::Default().RemoveObserver(observer);
  EXPECT_EQ(window_->FirstResponder(), field);
  EXPECT_EQ(begun, field);
  EXPECT_EQ(outline_->GetFocusRingType(), FocusRingType::kNone);
}

TEST_F(AppkitOutlineViewTest, RowsDraggedToAnotherOutlineStayInTheModel) {
  OutlineTestClient otherClient;
  // Placed at x = 350 in the same window, clear of the first outline, which ends at x = 300. It
  // has its own client, so each side's log can be read separately.
  std::shared_ptr<OutlineView> other = MakeOutline(otherClient, gfx::Rect(350, 0, 300, 200));
  // A view receives drags only for the pasteboard types it has registered.
  other->RegisterForDraggedTypes({kOutlineRowType});
  otherClient.root->AppendChild(OutlineTestNode("x"));
  other->ReloadData();
  SetRows({"a", "b", "c"});
  outline_->SetAllowsMultipleSelection(true);
  Click(0);
  // Command adds row 2 to row 0, so "b" between them is not selected and must not travel along.
  Click(2, kCommandModifier);
  client_.told.clear();

  const gfx::Point from = AtRow(*outline_, 2);
  const gfx::Point to = AtRow(*other, 0);
  PostMouseDown(*window_, from);
  // The pointer first moves 10 points to the side and only then goes to the other outline, so the
  // gesture has a move near its start as well as one over the target.
  PostMouseDrag(*window_, {from.x + 10, from.y});
  PostMouseDrag(*window_, to);
  PostMouseUp(*window_, to);
  runloop::Main().RunUntilIdle();
  // The press was on "c" alone, yet "a" goes along because both rows are selected.
  EXPECT_EQ(client_.told, (std::vector<std::string>{"drag a c ", "ended 1"}));
  EXPECT_EQ(otherClient.told, (std::vector<std::string>{"dropped a", "dropped c"}));
  EXPECT_EQ(DraggingSession::Current(), nullptr);
  // The press on a selected row must not narrow the selection at once, or the drag would have
  // carried "c" only.
  EXPECT_EQ(SelectedNames(), (std::vector<std::string>{"a", "c"}));

  // A press on a row of the selection without a drag selects that row alone.
  Click(2);
  EXPECT_EQ(SelectedNames(), (std::vector<std::string>{"c"}));
}

}  // namespace
}  // namespace appkit
