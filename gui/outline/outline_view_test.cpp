/*
 * Exercises the outline view, its cell text fields and its header cells through their public
 * calls. Many of the tests build an OutlineWindow with named columns, add rows through its
 * manager, call ReloadData and then compare the view's state. Key strokes are posted to the
 * window, so the run loop has to be drained before their effect is checked. Header drawing is
 * judged by the pixels of an image. Each test makes its own objects, so none depends on the order
 * in which they run.
 */
#include "gui/outline/outline_view_impl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "gui/commands/command_delivery.h"
#include "gui/outline/outline_view_header_cell.h"
#include "gui/outline/outline_view_text_field.h"
#include "platform/appkit/event_injection.h"
#include "platform/appkit/key_codes.h"
#include "platform/appkit/table_cell_view.h"
#include "platform/appkit/table_column.h"
#include "platform/appkit/text_field.h"
#include "platform/graphics/canvas.h"
#include "tests/support/outline_rows_for_testing.h"

namespace {

using tarvel::test::OutlineWindow;
using Texts = std::vector<std::string>;

// An outline view that records what reaches the table's update grouping.
class UpdateCountingView : public LCocoaOutlineViewImpl {
 public:
  UpdateCountingView() : LCocoaOutlineViewImpl(gfx::Rect(0, 0, 100, 100), nullptr) {}
  void tableBeginUpdates() override {
    ++begins;
    ++tableNesting;
    LCocoaOutlineViewImpl::tableBeginUpdates();
  }
  void tableEndUpdates() override {
    ++ends;
    // The depth stops at 0 because the test below sends one end too many; a depth of -1 would
    // shift the later checks by one.
    tableNesting = std::max(0, tableNesting - 1);
    LCocoaOutlineViewImpl::tableEndUpdates();
  }
  int begins = 0, ends = 0, tableNesting = 0;
};

// The view's own count goes 1, 2, 1, 0, and the table hears only of the steps from 0 to 1 and from
// 1 to 0.
TEST(OutlineViewUpdatesTest, NestedSuspensionReachesTheTableOnlyAtItsEdges) {
  auto view = std::make_shared<UpdateCountingView>();
  view->beginUpdates();
  view->beginUpdates();
  EXPECT_EQ(1, view->begins);
  view->endUpdates();
  // The count has gone from 2 to 1, so the table is still suspended and has not been told of an
  // end.
  EXPECT_EQ(0, view->ends);
  EXPECT_TRUE(view->isRedrawSuspended());
  view->endUpdates();
  view->endUpdates();  // one end too many: passed on at once, not counted below 0
  EXPECT_EQ(0u, view->beginUpdatesCount());
  EXPECT_FALSE(view->isRedrawSuspended());
  // One end from the step to 0 and one from the surplus call.
  EXPECT_EQ(2, view->ends);

  // Three levels in the view are still one level in the table, so a single end is enough to let
  // the block redraw.
  for (int i = 0; i < 3; ++i)
    view->beginUpdates();
  // Both start values differ from the expected ones, so the checks also fail if the block is never
  // run.
  int nestingInBlock = -1;
  bool suspendedInBlock = false;
  view->runBlockEvenIfSuspended([&] {
    nestingInBlock = view->tableNesting;
    suspendedInBlock = view->isRedrawSuspended();
  });
  EXPECT_EQ(0, nestingInBlock);   // the table redraws while the block runs
  EXPECT_TRUE(suspendedInBlock);  // the view's own count is left alone
  EXPECT_EQ(3u, view->beginUpdatesCount());
  EXPECT_EQ(1, view->tableNesting);  // suspended again afterwards
  bool ran = false;
  // Takes the count back to 0, to show that a block also runs when nothing is suspended and leaves
  // the table's nesting at 0.
  for (int i = 0; i < 3; ++i)
    view->endUpdates();
  view->runBlockEvenIfSuspended([&] { ran = true; });
  EXPECT_TRUE(ran);
  EXPECT_EQ(0, view->tableNesting);
}

// The rows are Apple 0, Banana 1, Avocado 2 and Blueberry 3, with row 1 selected at the start. A
// type select on A that goes on from the selection lands on 2, while one that starts at the top
// would land on 0, so the final check tells them apart.
TEST(OutlineViewKeysTest, ShiftWithALetterNeverTypeSelectsButTheLetterDoes) {
  OutlineWindow w({"name"});
  for (const char* text : {"Apple", "Banana", "Avocado", "Blueberry"})
    w.manager->Add(text);
  w.view->ReloadData();
  // Key strokes go to the window's first responder, so the view must have the focus before any are
  // posted.
  ASSERT_TRUE(w.window.window->MakeFirstResponder(w.view.get()));
  w.view->SelectRowIndexes({1}, false);
  appkit::PostKeyStroke(w.window.window.get(), appkit::kKeyA, appkit::kShiftModifier);
  runloop::Main().RunUntilIdle();
  EXPECT_EQ((appkit::IndexSet{1}), w.view->SelectedRowIndexes());
  // The ignored stroke must not leave type selection switched off for the next one.
  EXPECT_TRUE(w.view->AllowsTypeSelect());
  appkit::PostKeyStroke(w.window.window.get(), appkit::kKeyA);
  runloop::Main().RunUntilIdle();
  EXPECT_EQ((appkit::IndexSet{2}), w.view->SelectedRowIndexes());  // the next row with A
}

TEST(OutlineViewFocusTest, TakingTheFocusSendsTheFocusCommandOrOnlyRefreshes) {
  OutlineWindow w({"name"});
  // The focus is taken away first, so that giving it to the view is a real change.
  ASSERT_TRUE(w.window.window->MakeFirstResponder(nullptr));
  const int updates = w.window.updateCount;
  ASSERT_TRUE(w.window.window->MakeFirstResponder(w.view.get()));
  // No focus command is set yet, so only the window's update count may move.
  EXPECT_TRUE(w.window.commands.empty());
  EXPECT_GT(w.window.updateCount, updates);
  ASSERT_TRUE(w.window.window->MakeFirstResponder(nullptr));
  SetCommandId(*w.view, 930, &kOutlineViewFocusKey);
  ASSERT_TRUE(w.window.window->MakeFirstResponder(w.view.get()));
  // Comparing the whole list also shows that the command was sent once and that the earlier focus
  // change added nothing.
  EXPECT_EQ(std::vector<uint32_t>{930}, w.window.commands);
}

TEST(OutlineViewScrollTest, ScrollToRowZeroIsTheTopAndOneRowStepsByTheRowHeight) {
  OutlineWindow w({"name"});
  // Row 20 can reach the top only if enough rows lie below it to fill the visible part; 60 rows
  // leave 39 there.
  for (int i = 0; i < 60; ++i)
    w.manager->Add("row " + std::to_string(i));
  w.view->ReloadData();
  const double rowHeight = w.view->RowHeight();
  w.view->scrollToRow(20);
  EXPECT_DOUBLE_EQ(20 * rowHeight, w.view->VisibleRect().Y());
  // True steps down and false steps up: from row 20 to 21, then twice back to 19.
  w.view->scrollByOneRow(true);
  EXPECT_DOUBLE_EQ(21 * rowHeight, w.view->VisibleRect().Y());
  w.view->scrollByOneRow(false);
  w.view->scrollByOneRow(false);
  EXPECT_DOUBLE_EQ(19 * rowHeight, w.view->VisibleRect().Y());
  w.view->scrollToRow(0);
  EXPECT_DOUBLE_EQ(0, w.view->VisibleRect().Y());
  w.view->scrollByOneRow(false);  // no further up than the top
  EXPECT_DOUBLE_EQ(0, w.view->VisibleRect().Y());
}

TEST(OutlineViewTest, SelectionQueriesDragPermissionAndCellTextFields) {
  OutlineWindow w({"name"});
  for (const char* text : {"a", "b", "c"})
    w.manager->Add(text);
  // Without this the view could not hold the two selected rows used below.
  w.view->SetAllowsMultipleSelection(true);
  w.view->ReloadData();
  EXPECT_EQ(-1, w.view->firstSelectedRow());
  EXPECT_FALSE(w.view->CanDragRowsWithIndexes({0}, gfx::Point{}));
  // The indexes are given out of order to show that firstSelectedRow returns the lowest one.
  w.view->SelectRowIndexes({2, 1}, false);
  EXPECT_EQ(1, w.view->firstSelectedRow());
  // Row 0 is not selected itself, yet it may be dragged: the answer changed from the check above
  // only because a selection now exists.
  EXPECT_TRUE(w.view->CanDragRowsWithIndexes({0}, gfx::Point{}));

  auto field = LCocoaOutlineViewTextField::textFieldWithString("x", gfx::Rect(0, 0, 50, 17),
                                                               w.view.get(), "name", 1);
  auto cell = std::make_shared<appkit::TableCellView>();
  // The plain view comes first so that the search has to go past a subview that is no text field.
  // SetTextField is not called, so the field can be found only among the subviews.
  cell->AddSubview(std::make_shared<appkit::View>());
  cell->AddSubview(field);
  auto plain = std::make_shared<appkit::View>();
  // An ordinary text field is not the outline view's own kind, so the search has to return null
  // for it.
  plain->AddSubview(std::make_shared<appkit::TextField>());
  EXPECT_EQ(field.get(), LCocoaOutlineViewImpl::getTextFieldForCellView(field.get()));
  EXPECT_EQ(field.get(), LCocoaOutlineViewImpl::getTextFieldForCellView(cell.get()));
  EXPECT_EQ(nullptr, LCocoaOutlineViewImpl::getTextFieldForCellView(plain.get()));
  EXPECT_EQ(nullptr, LCocoaOutlineViewImpl::getTextFieldForCellView(nullptr));
}

TEST(OutlineViewTest, EnablingAnEditableViewWithRowsRebuildsItsCells) {
  OutlineWindow w({"name"});
  w.view->SetEnabled(false);
  const int reloads = w.view->reloads;
  // Being editable is set while the view is disabled, so the next call is the one that enables an
  // editable view.
  w.view->setEditable(true);
  w.view->SetEnabled(true);
  EXPECT_EQ(reloads, w.view->reloads);  // no rows
  w.manager->Add("a");
  w.view->ReloadData();
  w.view->SetEnabled(false);
  // One reload is the ReloadData call, the other comes from disabling the view now that it has a
  // row.
  EXPECT_EQ(reloads + 2, w.view->reloads);
  // The last argument asks for the cell view to be made if there is none yet.
  auto* field = LCocoaOutlineViewImpl::getTextFieldForCellView(w.view->ViewAtColumnRow(0, 0, true));
  ASSERT_NE(nullptr, field);
  EXPECT_FALSE(field->IsEnabled());
}

// The four cases cover each combination of view and column, and only the one with both editable
// gives an editable field. The alignment numbers are 0 for left, 1 for right and 2 for centre.
TEST(OutlineTextFieldTest, SetUpFollowsTheViewAndColumn) {
  struct Case {
    bool viewEditable;
    bool columnEditable;
    std::optional<int> alignment;
    bool editable;
    gfx::TextAlignment shown;
  } cases[] = {
      {true, true, 1, true, gfx::TextAlignment::kRight},
      {true, false, 2, false, gfx::TextAlignment::kCenter},
      {false, true, 0, false, gfx::TextAlignment::kLeft},
      {false, false, std::nullopt, false, gfx::TextAlignment::kNatural},  // the field's own
  };
  for (const Case& c : cases) {
    OutlineWindow w({"name"});
    // Both settings must be in place before the field is made, because its constructor reads them
    // once.
    w.view->setEditable(c.viewEditable);
    w.view->TableColumnWithIdentifier("name")->SetEditable(c.columnEditable);
    auto field = LCocoaOutlineViewTextField::textFieldWithString(nullptr, gfx::Rect(0, 0, 80, 17),
                                                                 w.view.get(), "name", c.alignment);
    EXPECT_EQ(c.editable, field->IsEditable());
    EXPECT_EQ(c.shown, field->Alignment());
    EXPECT_EQ("name", field->Identifier());
    EXPECT_EQ("", field->StringValue());
    EXPECT_FALSE(field->IsBezeled());
    EXPECT_FALSE(field->DrawsBackground());
    EXPECT_EQ(gfx::LineBreakMode::kTruncateMiddle, field->GetLineBreakMode());
    EXPECT_EQ(appkit::kViewWidthSizable | appkit::kViewHeightSizable, field->AutoresizingMask());
    // In the first case this takes the path for editable text, in the other three the one for
    // static text; the stored string must be the same.
    field->setText("Dictation 12");
    EXPECT_EQ("Dictation 12", field->StringValue());
  }
}

// The field is made directly and not by the manager, so no manager handler observes it and the
// colour has to be restored by the field itself.
TEST(OutlineTextFieldTest, EndingAnEditRestoresTheSavedTextColour) {
  OutlineWindow w({"name"});
  w.view->setEditable(true);
  auto field = LCocoaOutlineViewTextField::textFieldWithString("x", gfx::Rect(10, 10, 80, 17),
                                                               w.view.get(), "name", 0);
  // The field must be in the window before it can become first responder.
  w.window.GetView()->AddSubview(field);
  const gfx::Color red{1, 0, 0, 1};
  const gfx::Color blue{0, 0, 1, 1};
  field->setTextColorSave(blue);
  ASSERT_TRUE(w.window.window->MakeFirstResponder(field.get()));
  field->SetTextColor(red);  // an editing colour
  // Taking the focus away ends the edit, which brings the saved blue back in place of red.
  ASSERT_TRUE(w.window.window->MakeFirstResponder(nullptr));
  EXPECT_EQ(blue, field->TextColor());
}

// Draws a header cell over a 120 x 22 frame and tells whether anything dark lies in its right
// 20 points (where the sort arrow goes; the title is short and stays left).
bool DrawsSortArrow(LCocoaOutlineViewHeaderCell& cell, appkit::View& view) {
  // One pixel stands for one point here, so the frame's coordinates can be used directly to read
  // pixels.
  gfx::Image image = gfx::Image::Create(120, 22);
  {
    // The inner block ends the canvas before the image is read.
    gfx::Canvas canvas(image);
    cell.DrawWithFrame(canvas, gfx::Rect(0, 0, 120, 22), view);
  }
  for (int y = 0; y < 22; ++y)
    for (int x = 100; x < 118; ++x) {
      // Columns 100 to 117 are scanned, so marks in the last two do not count. Alpha is tested as
      // well, since a transparent pixel can have 0 in all three colours and would pass for dark.
      const gfx::Rgba8 p = image.PixelAt(x, y);
      if (p.a > 0 && p.r < 100 && p.g < 100 && p.b < 100)
        return true;
    }
  return false;
}

TEST(OutlineHeaderCellTest, OnlyASortableHeaderDrawsTheSortArrow) {
  OutlineWindow w({"name", "size"});
  // The cast relies on the outline view giving its columns this kind of header cell.
  auto* cell = static_cast<LCocoaOutlineViewHeaderCell*>(
      &w.view->TableColumnWithIdentifier("name")->HeaderCell());
  // The descriptor stays the same for both drawings, so the difference between them comes from the
  // sortable flag alone.
  w.view->SetSortDescriptors({appkit::SortDescriptor("name", true)});
  w.view->setSortableHeader(false);
  EXPECT_FALSE(DrawsSortArrow(*cell, *w.view));
  w.view->setSortableHeader(true);
  EXPECT_TRUE(DrawsSortArrow(*cell, *w.view));
  // Another column's header shows none.
  auto* other = static_cast<LCocoaOutlineViewHeaderCell*>(
      &w.view->TableColumnWithIdentifier("size")->HeaderCell());
  EXPECT_FALSE(DrawsSortArrow(*other, *w.view));
}

TEST(OutlineHeaderCellTest, TitlesMoveRightWhenLeftAlignedAndLeftWhenRightAligned) {
  const gfx::Rect bounds(0, 0, 150, 22);
  // The platform's own header cell is the reference, so the shifts hold whatever its margins are.
  const gfx::Rect plain = appkit::TableHeaderCell("T").TitleRectForBounds(bounds);
  struct Case {
    gfx::TextAlignment alignment;
    double shift;
  } cases[] = {
      {gfx::TextAlignment::kLeft, 10},
      {gfx::TextAlignment::kRight, -20},
      {gfx::TextAlignment::kCenter, 0},
  };
  for (const Case& c : cases) {
    LCocoaOutlineViewHeaderCell cell("T");
    cell.SetAlignment(c.alignment);
    const gfx::Rect rect = cell.TitleRectForBounds(bounds);
    EXPECT_DOUBLE_EQ(plain.X() + c.shift, rect.X());
    // The title box is moved, not shrunk: the width stays that of the platform's cell.
    EXPECT_DOUBLE_EQ(plain.Width(), rect.Width());
  }
  EXPECT_DOUBLE_EQ(gfx::kSystemFontSize - 2,
                   LCocoaOutlineViewHeaderCell("T").EffectiveFont().PointSize());
}

}  // namespace
