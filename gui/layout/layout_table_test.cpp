/*
 * Checks the table's measuring and arranging by exact pixel positions. Probe cells with preset
 * sizes go into a table and record the rectangle they receive, so a test arranges the table and
 * then reads the probes back. The fixture fixes the character size at 7 by 17 pixels, from which
 * the expected scales and gaps follow. Since the fixture's table is a root, one Arrange call also
 * chooses the scale and measures. The button row tests use real views in a native window instead
 * and compare their frames.
 */
#include "gui/layout/layout_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "gui/commands/command_ids.h"
#include "gui/layout/layout_builders.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/view.h"
#include "platform/appkit/window.h"
#include "tests/support/recording_window_for_testing.h"

namespace {

using tarvel::test::RecordingWindow;

// The -1 defaults mark a probe that was never arranged, which the collapse test relies on for
// hidden columns.
struct Placed {
  int x = -1, y = -1, w = -1, h = -1;
};

// A cell of a given size that records where it was placed and how often it was measured.
class ProbeCell : public LGUILayoutSpacer {
 public:
  // The size is preset and Measure leaves it alone, so a probe is equally large at every scale.
  // `measures` is a counter owned by the test; it must outlive the cell, and clones count into the
  // same one.
  ProbeCell(int w, int h, int hw, int vw, int* measures = nullptr) : measures_(measures) {
    width = w;
    height = h;
    hweight = hw;
    vweight = vw;
  }
  void Measure(double) override {
    if (measures_)
      ++*measures_;
  }
  void Arrange(LWindow*, int x, int y, int w, int h) override { placed = {x, y, w, h}; }
  std::unique_ptr<LGUILayoutCell> Clone() const override {
    return std::make_unique<ProbeCell>(*this);
  }
  Placed placed;

 private:
  int* measures_;
};

// Text that wraps: the narrower its slot, the more 10-pixel lines it needs for 300 pixels.
class WrappingCell : public ProbeCell {
 public:
  // The minimum is 50 by 10, and the weight of 100 lets the cell take up the extra width.
  WrappingCell() : ProbeCell(50, 10, 100, 0) {}
  // The division rounds up: 100 pixels give 399 / 100 = 3 lines, 300 pixels give 599 / 300 = 1.
  // The lower limit of 1 avoids dividing by zero.
  int HeightForWidth(int w) override { return 10 * ((300 + w - 1) / std::max(1, w)); }
};

// The table owns the probe; the returned pointer is valid as long as the table keeps its rows.
ProbeCell* AddProbe(LGUILayoutTable& table, int w, int h, int hw, int vw, int* measures = nullptr) {
  return static_cast<ProbeCell*>(
      table.AddCell(std::make_unique<ProbeCell>(w, h, hw, vw, measures)));
}

class LayoutTableTest : public ::testing::Test {
 protected:
  LayoutTableTest() {
    window.charWidthPixels = 7;
    window.charHeightPixels = 17;
  }
  // Declared before `table`, which holds its address, so the window is built first and destroyed
  // last.
  RecordingWindow window;
  LGUILayoutRootTableTemplate<LWindow> table{&window};
};

TEST_F(LayoutTableTest, ScaleForWidthStepsByCharacterWidths) {
  struct Case {
    float cw;
    int width;
    double scale;
  };
  // The cases sit on both sides of each threshold: 30 widths and 6 pixels still count as 30, and
  // 31 widths move to the next scale. The last line covers rounding: 7.4 counts as 7, while 0.4
  // becomes 0 and gives the lowest scale however wide the window is.
  const Case cases[] = {
      {7, 30 * 7 + 6, 0.3},  {7, 31 * 7, 0.6},   {7, 60 * 7, 0.6},   {7, 61 * 7, 1.0},
      {7, 100 * 7 + 6, 1.0}, {7, 101 * 7, 1.25}, {7, 125 * 7, 1.25}, {7, 126 * 7, 1.5},
      {7.4f, 31 * 7, 0.6},   {0.4f, 5000, 0.3},
  };
  for (const Case& c : cases) {
    window.charWidthPixels = c.cw;
    EXPECT_DOUBLE_EQ(c.scale, table.ScaleForWidth(&window, c.width)) << c.cw << " " << c.width;
  }
  table.scaleMode = 0;
  EXPECT_DOUBLE_EQ(2.0, table.ScaleForWidth(&window, 10));
  // scaleMode matters only for a root. The nested table ignores it and goes by the width: 10 / 7 =
  // 1 character, hence 0.3.
  LGUILayoutTable nested(&window);
  nested.isRoot = false;
  nested.scaleMode = 0;
  EXPECT_DOUBLE_EQ(0.3, nested.ScaleForWidth(&window, 10));
}

TEST_F(LayoutTableTest, ExtraWidthFollowsCumulativeWeightsAndAlignment) {
  // No BeginRow is needed, as the first AddCell opens a row; the BeginRow below finishes it.
  ProbeCell* a = AddProbe(table, 10, 10, 1, 0);
  ProbeCell* b = AddProbe(table, 10, 10, 1, 0);
  ProbeCell* c = AddProbe(table, 10, 10, 1, 0);
  table.BeginRow();
  ProbeCell* fixed = AddProbe(table, 4, 5, 0, 0);  // centred in column 0's slot of 43
  ProbeCell* stretch = AddProbe(table, 2, 2, 1, 100);
  table.EndRow();
  // The columns need 30 of the 130 pixels, so 100 are shared by weights 1, 1, 1 and the boundaries
  // become 0, 43, 86, 130, shifted by x = 5. The height of 15 is just the rows' 10 + 5, so nothing
  // stretches vertically.
  table.Arrange(&window, 5, 0, 130, 15);

  EXPECT_EQ(5, a->placed.x);
  EXPECT_EQ(43, a->placed.w);
  EXPECT_EQ(48, b->placed.x);
  EXPECT_EQ(43, b->placed.w);
  EXPECT_EQ(91, c->placed.x);
  EXPECT_EQ(44, c->placed.w);          // the last column takes the rounding loss
  EXPECT_EQ(5 + 19, fixed->placed.x);  // (43 - 4) >> 1: the odd pixel stays on the right
  EXPECT_EQ(4, fixed->placed.w);
  EXPECT_EQ(10, fixed->placed.y);
  EXPECT_EQ(5, fixed->placed.h);
  EXPECT_EQ(48, stretch->placed.x);  // fills its slot exactly
  EXPECT_EQ(43, stretch->placed.w);
  EXPECT_EQ(5, stretch->placed.h);
  // The value belongs to the cell placed last, here `stretch`.
  EXPECT_EQ(43, table.GetPlacedWidth());
}

TEST_F(LayoutTableTest, ASizeBelowTheMinimumShrinksNothing) {
  ProbeCell* a = AddProbe(table, 40, 10, 100, 100);
  ProbeCell* b = AddProbe(table, 40, 10, 100, 100);
  table.EndRow();
  // The columns need 80 pixels and get 50: both keep their 40 and the second runs past the edge.
  // The row likewise stays at 10 instead of 5.
  table.Arrange(&window, 0, 0, 50, 5);
  EXPECT_EQ(40, a->placed.w);
  EXPECT_EQ(40, b->placed.x);
  EXPECT_EQ(10, b->placed.h);
}

TEST_F(LayoutTableTest, SpanningCellWidensItsLastColumn) {
  AddProbe(table, 10, 10, 0, 0);
  AddProbe(table, 10, 10, 0, 0);
  table.BeginRow();
  ProbeCell* wide = AddProbe(table, 50, 10, 0, 0);
  // The spanning cell counts as one column when the table is counted, so columnCount stays 2, yet
  // it is placed across both. It lacks 50 - 20 = 30 pixels, which go to the second column.
  SpanAllColumns(wide);
  table.EndRow();
  table.MeasureFull();
  EXPECT_EQ(2, table.columnCount);
  EXPECT_EQ(2, table.rowCount);
  EXPECT_EQ((std::vector<int>{0, 10, 50}), table.minColumns);
  EXPECT_EQ(50, table.width);
  EXPECT_EQ(20, table.height);
}

TEST_F(LayoutTableTest, CollapsedTablePlacesVisibleColumnsOneCellPerLine) {
  auto inner = std::make_unique<LGUILayoutTable>(&window);
  inner->collapsible = true;
  inner->collapseScale = 0.3;
  ProbeCell* a = AddProbe(*inner, 30, 10, 0, 0);
  ProbeCell* hidden = AddProbe(*inner, 30, 10, 0, 0);
  inner->BeginRow();
  ProbeCell* c = AddProbe(*inner, 60, 12, 100, 0);
  ProbeCell* d = AddProbe(*inner, 20, 8, 0, 0);
  inner->EndRow();
  // Set before the first measure; Count only extends the list, so the hidden second column stays
  // hidden.
  inner->columnAttributes.resize(2);
  inner->columnAttributes[1].visible = false;
  LGUILayoutTable* innerTable = inner.get();
  table.AddCell(std::move(inner));
  table.EndRow();

  // The collapse scale of 0.3 is not below the chosen 0.3, so the inner table collapses. `a` takes
  // the first line and `c` starts under it at y = 10, because the hidden cells use no height.
  table.Arrange(&window, 0, 0, 100, 200);  // 100 / 7 = 14 character widths: scale 0.3
  ASSERT_TRUE(innerTable->collapsed);
  EXPECT_EQ(-1, hidden->placed.x);  // never placed
  EXPECT_EQ(-1, d->placed.x);
  EXPECT_EQ(35, a->placed.x);  // centred: (100 - 30) >> 1
  EXPECT_EQ(0, a->placed.y);
  EXPECT_EQ(0, c->placed.x);  // stretching: maximum is larger, so it takes the line
  EXPECT_EQ(100, c->placed.w);
  EXPECT_EQ(10, c->placed.y);

  // At 100 character widths the scale is 1.0, above the collapse scale, so the same table returns
  // to its grid. No row has a weight, so `c` still starts at 10 despite the spare height.
  table.Arrange(&window, 0, 0, 700, 200);  // 100 character widths: not collapsed
  EXPECT_FALSE(innerTable->collapsed);
  EXPECT_EQ(335, a->placed.x);  // centred in the one visible column, which takes all the width
  EXPECT_EQ(10, c->placed.y);
}

TEST_F(LayoutTableTest, FitHeightsRaisesARowToAWrappedCellsHeight) {
  table.heightDependsOnWidth = true;
  ProbeCell* label = AddProbe(table, 40, 10, 0, 0);
  auto text = std::make_unique<WrappingCell>();
  WrappingCell* wrapped = text.get();
  table.AddCell(std::move(text));
  table.BeginRow();
  ProbeCell* below = AddProbe(table, 10, 10, 0, 0);
  table.EndRow();

  // The minimum widths are 40 and 50, and the 50 extra pixels all go to the weighted text column.
  // Its three lines raise row 0 to 30, which moves the row below down to 30 and makes the height
  // 40.
  table.Arrange(&window, 0, 0, 140, 400);  // the text gets 100 px: three lines
  EXPECT_EQ(100, wrapped->placed.w);
  EXPECT_EQ(30, table.minRows[1]);
  EXPECT_EQ(40, table.height);
  EXPECT_EQ(10, label->placed.y);  // centred in the raised row
  EXPECT_EQ(30, below->placed.y);

  // A wider table must lower the row again, which works because each arrange measures anew and
  // FitHeights starts from zero.
  table.Arrange(&window, 0, 0, 340, 400);  // 300 px: one line
  EXPECT_EQ(10, table.minRows[1]);
}

TEST_F(LayoutTableTest, OneMeasurePerArrangeUnlessTheContentMustShrink) {
  int measures = 0;
  AddProbe(table, 100, 10, 100, 0, &measures);
  table.EndRow();
  // The 100-pixel cell fits at the first scale, so the loop ends after one round.
  table.Arrange(&window, 0, 0, 700, 50);
  EXPECT_EQ(1, measures);

  // A labelled pair stacks once its side-by-side width does not fit.
  LGUILayoutGeometry label, field;
  label.width = 60;
  label.height = 10;
  field.width = 400;
  field.height = 20;
  auto pair = CreateLabeledPair(&window, 1, label, 2, field, 0.6);
  LGUILayoutTable* pairTable = pair.get();
  table.BeginRow();
  // An empty cell in column 0 puts the pair in column 1, beside the 100 pixels that the counting
  // probe needs.
  AddProbe(table, 0, 0, 0, 0);
  table.AddCell(std::move(pair));
  table.EndRow();
  measures = 0;
  table.Arrange(&window, 0, 0, 120 * 7, 50);  // scale 1.25 fits
  EXPECT_EQ(1, measures);
  EXPECT_FALSE(pairTable->collapsed);
  measures = 0;
  // 200 / 7 = 28 characters start at the lowest scale. The stacked content needs 100 + 400 pixels
  // and still does not fit, but no lower scale is offered, so the table is not measured again.
  table.Arrange(&window, 0, 0, 200, 50);  // scale 0.3 at once: stacked, one measure
  EXPECT_EQ(1, measures);
  EXPECT_TRUE(pairTable->collapsed);
  measures = 0;
  table.Arrange(&window, 0, 0, 62 * 7, 50);  // 1.0 is too wide; lowered to 0.6 and stacked
  EXPECT_EQ(2, measures);
  EXPECT_TRUE(pairTable->collapsed);
  // Stacked, the pair is as wide as its wider part: the larger of 60 and 400.
  EXPECT_EQ(400, pairTable->width);
}

TEST_F(LayoutTableTest, FindCloneCollectAndReset) {
  LGUILayoutGeometry g;
  g.width = 10;
  auto pair = CreateLabeledPair(&window, 7, g, 8, g, 0.3);
  table.AddCell(std::move(pair));
  LGUILayoutCell* spacer = table.AddCell(nullptr);
  EXPECT_EQ(0, spacer->hweight);
  EXPECT_EQ(-1, spacer->GetId());
  // Id 8 now occurs twice, inside the pair and directly in the row, which separates the first
  // match of FindCell from the full list of CollectCellsWithId.
  table.AddCell(std::make_unique<LGUILayoutControlCell>(8));
  table.EndRow();

  LGUILayoutCell* found = table.FindCell(8);
  ASSERT_NE(nullptr, found);
  EXPECT_EQ(8, found->GetId());
  EXPECT_EQ(10, found->width);  // the one inside the pair comes first
  EXPECT_EQ(nullptr, table.FindCell(9));
  EXPECT_TRUE(table.ContainsControl(7));
  EXPECT_FALSE(table.ContainsControl(9));
  std::vector<LGUILayoutCell*> cells;
  table.CollectCellsWithId(8, &cells);
  EXPECT_EQ(2u, cells.size());
  std::vector<int> ids;
  table.CollectIds(&ids);
  EXPECT_EQ((std::vector<int>{7, 8, 8}), ids);

  // Cloned before the reset, so finding ids in the copy afterwards shows that it owns its own
  // cells.
  std::unique_ptr<LGUILayoutCell> copy = table.Clone();
  table.Reset(&window);
  EXPECT_EQ(0, table.RowCount());
  EXPECT_EQ(nullptr, table.FindCell(7));
  ASSERT_NE(nullptr, copy->FindCell(7));
  EXPECT_NE(found, copy->FindCell(8));
  ids.clear();
  copy->CollectIds(&ids);
  EXPECT_EQ(3u, ids.size());
}

TEST_F(LayoutTableTest, GapsFollowTheDialogUnit) {
  std::vector<std::unique_ptr<LGUILayoutCell>> cells;
  cells.push_back(std::make_unique<ProbeCell>(10, 10, 0, 0));
  cells.push_back(std::make_unique<ProbeCell>(10, 10, 0, 0));
  // The null entry ends the list, so the cell after it is not added: two cells and the gap between
  // them make three columns.
  cells.push_back(nullptr);
  cells.push_back(std::make_unique<ProbeCell>(10, 10, 0, 0));  // after the end of the list
  AddCellsWithGaps(&table, std::move(cells), true, true);
  table.MeasureFull();
  EXPECT_EQ(3, table.columnCount);
  EXPECT_EQ(10 + 9 + 10, table.width);  // gap round(1.25 * 7)
  EXPECT_EQ(10, table.height);          // gap height round(0.59 * 17) = 10

  LGUILayoutTable orphan(nullptr);
  std::vector<std::unique_ptr<LGUILayoutCell>> more;
  more.push_back(std::make_unique<ProbeCell>(10, 10, 0, 0));
  AddCellsWithGaps(&orphan, std::move(more), true, false);
  EXPECT_EQ(0, orphan.RowCount());
}

// The button row places real controls through the window's content view.
class ButtonRowTest : public LayoutTableTest {
 protected:
  void SetUp() override {
    window.CreateNativeWindow(600, 200, appkit::kWindowStyleTitled, false, nullptr);
    // Set again after the native window is created, so that the expected pixels rest on 7 by 17
    // whatever the creation stores there.
    window.charWidthPixels = 7;
    window.charHeightPixels = 17;
    // The tag ties a view to the cell with the same command id. The order of this list is also the
    // index order used by Frame.
    for (uint32_t id : {kCommandHelp, kCommandCancel, kCommandOk}) {
      auto view = std::make_shared<appkit::View>(gfx::Rect(0, 0, 1, 1));
      view->SetTag(static_cast<int32_t>(id));
      window.GetView()->AddSubview(view);
      views.push_back(view);
    }
  }
  gfx::Rect Frame(int index) const { return views[index]->Frame(); }
  std::vector<std::shared_ptr<appkit::View>> views;  // help, cancel, ok
};

TEST_F(ButtonRowTest, WideRowIsSixtyCharacterWidths) {
  ASSERT_DOUBLE_EQ(1.0, window.BackingScale());
  // At 420 pixels the parts add up exactly: 14 margin, 21 help, 194 spacer, 84 cancel, 9 gap, 84
  // ok and 14 margin.
  LGUILayoutTable* row = BuildButtonRow(&window.layout, true, true, true, 0, -1, -1, -1);
  EXPECT_EQ(1, window.layout.RowCount());
  window.ArrangeControls(0, 0, 420, 100);

  // The casts follow the nesting of the built row: a margin cell holds an alternative cell, whose
  // wide form is a table.
  auto* margin = static_cast<LGUILayoutMarginCell*>(row->rows[0]->first.get());
  auto* alternative = static_cast<LGUILayoutAlternativeCell*>(margin->Content());
  ASSERT_FALSE(alternative->useNarrow);
  auto* wide = static_cast<LGUILayoutTable*>(alternative->wide.get());
  EXPECT_EQ(194, wide->rows[0]->first->next->width);  // the stretching spacer
  EXPECT_EQ(420, row->width);
  EXPECT_EQ(16 + 21 + 16, row->height);

  EXPECT_EQ(gfx::Rect(14, 16, 21, 21), Frame(0));
  EXPECT_EQ(gfx::Rect(14 + 21 + 194, 16, 84, 21), Frame(1));
  EXPECT_EQ(gfx::Rect(14 + 21 + 194 + 84 + 9, 16, 84, 21), Frame(2));

  window.ArrangeControls(0, 0, 520, 100);  // the spacer takes the extra width
  EXPECT_EQ(520 - 14 - 84, Frame(2).X());
}

TEST_F(ButtonRowTest, NarrowRowBelowThirtyOneCharacterWidths) {
  BuildButtonRow(&window.layout, true, true, true, 0, -1, 70, -1);
  // 30 character widths are one below the narrow limit. There is no stretching spacer, so the
  // buttons follow each other from the left with gaps of 9, and cancel has the requested width of
  // 70.
  window.ArrangeControls(0, 0, 30 * 7, 100);
  EXPECT_EQ(14, Frame(0).X());
  EXPECT_EQ(14 + 21 + 9, Frame(1).X());
  EXPECT_EQ(70, Frame(1).Width());
  EXPECT_EQ(14 + 21 + 9 + 70 + 9, Frame(2).X());
}

}  // namespace

TEST_F(LayoutTableTest, StackingVariantKeepsOneRowListedFromTheStart) {
  LGUILayoutTable stack(&window);
  stack.stacking = true;
  stack.BeginRow();
  EXPECT_EQ(1, stack.RowCount());  // listed at once, though still open
  ProbeCell* first = AddProbe(stack, 30, 10, 0, 0);
  // Neither this call nor the next BeginRow may start a second row; otherwise `second` would land
  // below `first`.
  stack.EndRow();
  stack.BeginRow();
  ProbeCell* second = AddProbe(stack, 40, 10, 0, 0);
  EXPECT_EQ(1, stack.RowCount());
  std::unique_ptr<LGUILayoutCell> copy = stack.Clone();

  // Both cells share the one row: side by side.
  stack.Measure(1.0);
  stack.Arrange(&window, 0, 0, 70, 10);
  EXPECT_EQ(0, first->placed.x);
  EXPECT_EQ(30, second->placed.x);
  EXPECT_EQ(first->placed.y, second->placed.y);
  // The clone must add to its own row, so its count stays at 1.
  static_cast<LGUILayoutTable*>(copy.get())->AddCell(nullptr);
  EXPECT_EQ(1, static_cast<LGUILayoutTable*>(copy.get())->RowCount());
  stack.ClearRows();
  // A new row appears only if ClearRows also forgot the old one; otherwise the count would be 0.
  stack.BeginRow();
  EXPECT_EQ(1, stack.RowCount());
}
