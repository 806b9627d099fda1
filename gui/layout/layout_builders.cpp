/*
 * Assembles layout tables out of cells, gaps and nested tables, with sizes worked out from the
 * owner's character size. Cells are built as unique pointers and handed to a table, which owns
 * them from then on; the raw pointers returned are for adjusting a cell afterwards. The button row
 * is the largest piece: it builds a wide and a narrow form over the same control ids, wraps them
 * in an alternative and a margin, and appends the result to the parent table.
 */
#include "gui/layout/layout_builders.h"

#include <algorithm>
#include <cmath>

#include "gui/commands/command_ids.h"
#include "gui/window/window.h"

namespace {

int RoundLength(double value) {
  return static_cast<int>(std::lround(value));
}

std::unique_ptr<LGUILayoutCell> MakeGap(int w, int h) {
  auto gap = std::make_unique<LGUILayoutSpacer>();
  gap->width = w;
  gap->height = h;
  // With zero weights the gap keeps its size instead of stretching to its maximum.
  gap->hweight = gap->vweight = 0;
  return gap;
}

// A fixed-size button cell centred in its slot.
LGUILayoutCell* AddButton(LGUILayoutTable* table, int id, int w, int h) {
  auto cell = std::make_unique<LGUILayoutControlCell>(id);
  cell->width = w;
  cell->height = h;
  cell->hweight = cell->vweight = 0;
  return table->AddCell(std::move(cell));
}

}  // namespace

void SetColumnSpan(LGUILayoutCell* cell, int n) {
  cell->colspan = n;
}

void SetRowSpan(LGUILayoutCell* cell, int n) {
  cell->rowspan = n;
}

void SpanAllColumns(LGUILayoutCell* cell) {
  cell->colspan = kLayoutUnlimited;
}

void SpanAllRows(LGUILayoutCell* cell) {
  cell->rowspan = kLayoutUnlimited;
}

LGUILayoutCell* AddSpacer(LGUILayoutTable* table, int w, int vweight) {
  auto spacer = std::make_unique<LGUILayoutSpacer>();
  spacer->width = w;
  spacer->hweight = 0;
  spacer->vweight = vweight;
  spacer->halign = spacer->valign = 0;
  return table->AddCell(std::move(spacer));
}

void AddCellsWithGaps(LGUILayoutTable* table,
                      std::vector<std::unique_ptr<LGUILayoutCell>> cells,
                      bool horizontal,
                      bool vertical) {
  // Leaving before BeginRow keeps an empty row out of the table.
  if (!table->owner || cells.empty() || !cells.front())
    return;
  const int gapW = horizontal ? RoundLength(1.25 * table->owner->charWidthPixels) : 0;
  const int gapH = vertical ? RoundLength(0.59 * table->owner->charHeightPixels) : 0;
  table->BeginRow();
  // The gaps are cells themselves, so three cells fill five columns, which matters when choosing
  // spans for other rows. Cells after a null entry are not added and are destroyed with the
  // vector.
  for (size_t i = 0; i < cells.size() && cells[i]; ++i) {
    if (i > 0)
      table->AddCell(MakeGap(gapW, gapH));
    table->AddCell(std::move(cells[i]));
  }
  table->EndRow();
}

// Scale and flags keep the cell's defaults. A field added to LGUILayoutGeometry has no effect
// until it is copied here too.
std::unique_ptr<LGUILayoutControlCell> MakeControlCell(int id, const LGUILayoutGeometry& g) {
  auto cell = std::make_unique<LGUILayoutControlCell>(id);
  cell->width = g.width;
  cell->height = g.height;
  cell->hweight = g.hweight;
  cell->vweight = g.vweight;
  cell->halign = g.halign;
  cell->valign = g.valign;
  cell->colspan = g.colspan;
  cell->rowspan = g.rowspan;
  cell->maxWidth = g.maxWidth;
  cell->maxHeight = g.maxHeight;
  return cell;
}

std::unique_ptr<LGUILayoutTable> CreateLabeledPair(LWindow* owner,
                                                   int firstId,
                                                   const LGUILayoutGeometry& first,
                                                   int secondId,
                                                   const LGUILayoutGeometry& second,
                                                   double collapseScale) {
  auto table = std::make_unique<LGUILayoutTable>(owner);
  table->collapsible = true;
  table->collapseScale = collapseScale;
  table->BeginRow();
  table->AddCell(MakeControlCell(firstId, first));
  table->AddCell(MakeControlCell(secondId, second));
  table->EndRow();
  return table;
}

LGUILayoutTable* BuildButtonRow(LGUILayoutTable* parent,
                                bool hasOk,
                                bool hasCancel,
                                bool hasHelp,
                                int extraId,
                                int okWidth,
                                int cancelWidth,
                                int extraWidth) {
  LWindow* owner = parent->owner;
  // Without an owner the character size is 0, so the derived sizes come out as 0 as well.
  const float cw = owner ? owner->charWidthPixels : 0.0f;
  const float ch = owner ? owner->charHeightPixels : 0.0f;
  const int h = RoundLength(1.23 * ch);
  const int standardWidth = RoundLength(12 * cw);
  // Zero is kept as a real width; a negative one asks for the standard width.
  if (okWidth < 0)
    okWidth = standardWidth;
  if (cancelWidth < 0)
    cancelWidth = standardWidth;
  if (extraWidth < 0)
    extraWidth = standardWidth;
  const int m = RoundLength(2 * cw);
  const int mb = RoundLength(0.94 * ch);
  const int gap = RoundLength(1.25 * cw);
  const bool hasExtra = extraId > 0;

  // The wide form: help, a stretching spacer taking what the buttons leave of the budget, then
  // the buttons with gaps between them.
  auto wide = std::make_unique<LGUILayoutTable>(owner);
  // With 8 by 17 characters the budget starts at 480 - 32 = 448. Help takes 21, Cancel and its gap
  // 96 + 10, and OK 96, which leaves 225 for the spacer.
  int budget = RoundLength(60 * cw) - 2 * m;
  if (hasHelp) {
    AddButton(wide.get(), static_cast<int>(kCommandHelp), h, h);
    budget -= h;
  }
  LGUILayoutCell* stretch = AddSpacer(wide.get(), 0, 0);
  // AddSpacer sets the weight to 0; this one must stretch so that the buttons stay at the right
  // when the row gets wider.
  stretch->hweight = 100;
  // Extra, Cancel and OK, each followed by a gap when another button follows; the wide form
  // charges their widths to the spacer's budget.
  auto addTrailing = [&](LGUILayoutTable* table, bool charge) {
    const struct {
      bool present;
      int id, width;
      bool buttonFollows;
    } buttons[] = {{hasExtra, extraId, extraWidth, hasOk || hasCancel},
                   {hasCancel, static_cast<int>(kCommandCancel), cancelWidth, hasOk},
                   {hasOk, static_cast<int>(kCommandOk), okWidth, false}};
    for (const auto& button : buttons) {
      if (!button.present)
        continue;
      AddButton(table, button.id, button.width, h);
      if (button.buttonFollows)
        AddSpacer(table, gap, 0);
      if (charge)
        budget -= button.width + (button.buttonFollows ? gap : 0);
    }
  };
  addTrailing(wide.get(), true);
  // Set after addTrailing has charged the buttons to the budget. Buttons wider than the budget
  // leave a spacer of 0, not a negative width.
  stretch->width = std::max(0, budget);
  wide->EndRow();

  // The narrow form: the buttons packed from the left after a fixed gap.
  auto narrow = std::make_unique<LGUILayoutTable>(owner);
  if (hasHelp) {
    LGUILayoutCell* help = AddButton(narrow.get(), static_cast<int>(kCommandHelp), h, h);
    help->halign = 0;
  }
  AddSpacer(narrow.get(), gap, 100);
  addTrailing(narrow.get(), false);
  narrow->EndRow();

  // Both forms hold cells for the same ids, and the one chosen by the last Measure places the
  // controls. Scale 0.3 itself selects the narrow form.
  auto alternative =
      std::make_unique<LGUILayoutAlternativeCell>(std::move(wide), std::move(narrow), 0.3);
  auto row = std::make_unique<LGUILayoutTable>(owner);
  row->AddCell(std::make_unique<LGUILayoutMarginCell>(std::move(alternative), m, mb, m, mb));
  row->EndRow();

  // Starts at 1 so that an empty parent still gives a valid span. Rows of 2 and 5 cells give 5,
  // and a row still open in the parent counts too.
  int widest = 1;
  auto countRow = [&widest](const LGUILayoutRow& r) {
    int n = 0;
    for (const LGUILayoutCell* cell = r.first.get(); cell; cell = cell->next.get())
      ++n;
    widest = std::max(widest, n);
  };
  for (const auto& r : parent->rows)
    countRow(*r);
  if (parent->openRow)
    countRow(*parent->openRow);
  row->colspan = widest;
  parent->BeginRow();
  // The parent owns the returned table. It is the outer one, whose single cell is the margin, not
  // the wide or narrow table inside.
  auto* added = static_cast<LGUILayoutTable*>(parent->AddCell(std::move(row)));
  parent->EndRow();
  return added;
}
