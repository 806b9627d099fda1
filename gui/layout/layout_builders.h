#pragma once

#include <memory>
#include <vector>

#include "gui/layout/layout_table.h"

// Helpers that build the common layouts. Sizes derive from the owner window's character width
// and height in pixels (its dialog unit).

void SetColumnSpan(LGUILayoutCell* cell, int n);
void SetRowSpan(LGUILayoutCell* cell, int n);
// Spans the rest of the table.
void SpanAllColumns(LGUILayoutCell* cell);
void SpanAllRows(LGUILayoutCell* cell);

// Appends a spacer `width` wide, 0 high, hweight 0, the given vweight, aligned top left.
LGUILayoutCell* AddSpacer(LGUILayoutTable* table, int width, int vweight);

// Adds the cells as one row with a gap before every cell but the first: 1.25 character widths
// wide when `horizontal`, 0.59 character heights high when `vertical`. Nothing happens when the
// table has no owner or the list is empty; a null entry ends the list.
void AddCellsWithGaps(LGUILayoutTable* table,
                      std::vector<std::unique_ptr<LGUILayoutCell>> cells,
                      bool horizontal,
                      bool vertical);

// The placement record of a control cell.
struct LGUILayoutGeometry {
  int width = 0, height = 0;
  int hweight = 100, vweight = 100;
  int halign = 1, valign = 1;
  int colspan = 1, rowspan = 1;
  int maxWidth = kLayoutUnlimited, maxHeight = kLayoutUnlimited;
};

// A control cell for `id` with the geometry's record.
std::unique_ptr<LGUILayoutControlCell> MakeControlCell(int id, const LGUILayoutGeometry& geometry);

// A collapsible table of one row holding two control cells (a label beside its control), which
// stacks the two at or below `collapseScale`.
std::unique_ptr<LGUILayoutTable> CreateLabeledPair(LWindow* owner,
                                                   int firstId,
                                                   const LGUILayoutGeometry& first,
                                                   int secondId,
                                                   const LGUILayoutGeometry& second,
                                                   double collapseScale);

// Adds the standard bottom button row (help at the left, then an optional extra button, Cancel
// and OK at the right) to `parent` as a new row spanning its columns. A width below 0 means
// 12 character widths. The wide form is 60 character widths with its margins; at scale 0.3 and
// below a narrow form packs the buttons without the stretching spacer. Returns the row's table.
LGUILayoutTable* BuildButtonRow(LGUILayoutTable* parent,
                                bool hasOk,
                                bool hasCancel,
                                bool hasHelp,
                                int extraId,
                                int okWidth,
                                int cancelWidth,
                                int extraWidth);
