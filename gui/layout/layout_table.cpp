/*
 * Lays out a grid of cells in two phases. Measuring works from the inside out: the cells are
 * measured, the grid is counted, columns are shown or hidden by scale, and minimum sizes and
 * weights are stored as cumulative boundaries. Arranging works from the outside in: the boundaries
 * are resolved for the given size, and a cell gets the slot between two of them. A root table
 * measures within its own arrange, lowering the scale until the content fits, while a nested one
 * relies on its parent having measured it. A collapsed table bypasses the grid and puts its cells
 * one below the other.
 */
#include "gui/layout/layout_table.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "gui/window/window.h"

namespace {

// A span as counted for the table's size: "the rest of the table" counts as one.
int CountedSpan(int span) {
  // At least 1, so that a span of 0 still takes up a column and later cells do not land on it.
  return span >= kLayoutUnlimited ? 1 : std::max(1, span);
}

// A span as placed from `start` in a table of `count` columns (rows).
int EffectiveSpan(int span, int start, int count) {
  // With start < count, start + span never passes `count`, the last valid boundary index. A span
  // of 3 from column 2 of 4 is cut to 2.
  const int rest = std::max(1, count - start);
  return span >= kLayoutUnlimited ? rest : std::min(std::max(1, span), rest);
}

}  // namespace

LGUILayoutTable::LGUILayoutTable(LWindow* tableOwner) : owner(tableOwner) {
  // A single boundary at 0 describes an empty table, so index `count` can be read before the first
  // measure.
  minColumns = columnWeights = columns = {0};
  minRows = rowWeights = resolvedRows = {0};
}

LGUILayoutTable::~LGUILayoutTable() = default;

// The cells are copied deeply, the owner pointers are not: the clone has its own cells but refers
// to the same window.
LGUILayoutTable::LGUILayoutTable(const LGUILayoutTable& other)
    : LGUILayoutCell(other),
      heightDependsOnWidth(other.heightDependsOnWidth),
      owner(other.owner),
      rowCount(other.rowCount),
      columnCount(other.columnCount),
      minColumns(other.minColumns),
      columnWeights(other.columnWeights),
      columns(other.columns),
      minRows(other.minRows),
      rowWeights(other.rowWeights),
      resolvedRows(other.resolvedRows),
      placedWidth(other.placedWidth),
      placedHeight(other.placedHeight),
      columnAttributes(other.columnAttributes),
      collapsible(other.collapsible),
      collapseScale(other.collapseScale),
      collapsed(other.collapsed),
      scaleMode(other.scaleMode),
      stacking(other.stacking) {
  auto cloneRow = [](const LGUILayoutRow& row) {
    auto copy = std::make_unique<LGUILayoutRow>();
    copy->owner = row.owner;
    // `tail` is the link the next clone goes into: first the row's `first`, then the `next` of the
    // clone just stored. This keeps the order of the cells.
    std::unique_ptr<LGUILayoutCell>* tail = &copy->first;
    for (const LGUILayoutCell* cell = row.first.get(); cell; cell = cell->next.get()) {
      *tail = cell->Clone();
      tail = &(*tail)->next;
    }
    return copy;
  };
  for (const auto& row : other.rows)
    rows.push_back(cloneRow(*row));
  if (other.openRow)
    openRow = cloneRow(*other.openRow);
  // The pointer has to lead into the new table's rows. Taking over other.stackRow_ would make the
  // clone's AddCell append to the source table.
  if (other.stackRow_)
    stackRow_ = rows.back().get();
}

std::unique_ptr<LGUILayoutCell> LGUILayoutTable::Clone() const {
  return std::unique_ptr<LGUILayoutCell>(new LGUILayoutTable(*this));
}

// The column is the sum of the spans before the cell in its own row: spans 2 and 1 start at
// columns 0 and 2. Invisible cells advance it too, but a cell reaching down from an earlier row
// does not shift the cells below it. The open row is not visited.
template <typename Fn>
void LGUILayoutTable::ForEachCell(Fn fn) const {
  for (size_t r = 0; r < rows.size(); ++r) {
    int column = 0;
    for (LGUILayoutCell* cell = rows[r]->first.get(); cell; cell = cell->next.get()) {
      fn(*cell, column, static_cast<int>(r));
      column += CountedSpan(cell->colspan);
    }
  }
}

// A column without an attributes entry counts as visible, which covers calls made before Count has
// extended the list.
bool LGUILayoutTable::IsColumnVisible(int column) const {
  return column >= static_cast<int>(columnAttributes.size()) || columnAttributes[column].visible;
}

// The order matters. Cell sizes, the collapse state and column visibility all feed
// ComputeNextScale and the boundaries, and Count has to run before the loop over columnAttributes
// so that each column has an entry.
void LGUILayoutTable::Measure(double scale) {
  if (collapsible)
    collapsed = collapseScale >= scale;
  ForEachCell([&](LGUILayoutCell& cell, int, int) {
    if (cell.visible)
      cell.Measure(scale);
  });
  Count();
  for (LGUILayoutTableColumnAttributes& attributes : columnAttributes) {
    // Here `visible` is overwritten at every measure; for other columns a value set from outside
    // stays.
    if (attributes.hideBelowScale)
      attributes.visible = scale >= attributes.minScale;
  }
  ComputeNextScale(scale);
  if (collapsed)
    MeasureCollapsed();
  else
    ComputeBoundaries();
}

// rowCount can exceed the number of rows: a rowspan of 3 in the second of two rows gives 1 + 3 =
// 4.
void LGUILayoutTable::Count() {
  rowCount = 0;
  columnCount = 0;
  for (size_t r = 0; r < rows.size(); ++r) {
    int spanSum = 0;
    int tallest = 1;
    for (const LGUILayoutCell* cell = rows[r]->first.get(); cell; cell = cell->next.get()) {
      spanSum += CountedSpan(cell->colspan);
      tallest = std::max(tallest, CountedSpan(cell->rowspan));
    }
    columnCount = std::max(columnCount, spanSum);
    rowCount = std::max(rowCount, static_cast<int>(r) + tallest);
  }
  // The list grows but is not cut, so attributes set before the first measure are kept.
  if (static_cast<int>(columnAttributes.size()) < columnCount) {
    if (columnAttributes.capacity() < static_cast<size_t>(columnCount))
      columnAttributes.reserve(
          std::max(static_cast<size_t>(columnCount), 2 * columnAttributes.capacity()));
    columnAttributes.resize(columnCount);
  }
}

// Finds the highest scale below the current one at which something changes, so that Arrange can
// skip the scales between. All values offered are below `scale`; without an offer nextScale equals
// `scale`, which tells Arrange to stop.
void LGUILayoutTable::ComputeNextScale(double scale) {
  bool offered = false;
  double best = 0;
  auto offer = [&](double value) {
    best = offered ? std::max(best, value) : value;
    offered = true;
  };
  ForEachCell([&](LGUILayoutCell& cell, int, int) {
    if (cell.visible && cell.nextScale < scale)
      offer(cell.nextScale);
  });
  bool anyHiding = false;
  double largestMin = 0;
  for (const LGUILayoutTableColumnAttributes& attributes : columnAttributes) {
    if (attributes.visible && attributes.hideBelowScale) {
      largestMin = anyHiding ? std::max(largestMin, attributes.minScale) : attributes.minScale;
      anyHiding = true;
    }
  }
  // A column is still visible at exactly minScale, so the step has to land just under it: a
  // minScale of 1.0 offers 0.9999.
  if (anyHiding)
    offer(largestMin - 0.0001);
  if (collapsible && !collapsed)
    offer(collapseScale);
  nextScale = offered ? best : scale;
}

void LGUILayoutTable::ComputeBoundaries() {
  std::vector<int> colMin(columnCount, 0), colWeight(columnCount, 0);
  std::vector<int> rowMin(rowCount, 0), rowWeight(rowCount, 0);
  // A cell of span 1 sets its column's (row's) minimum and weight; a spanning cell adds what its
  // columns lack to the last of them, and its weight there when none of them stretches.
  auto fold = [](std::vector<int>& mins, std::vector<int>& weights, int start, int span, int size,
                 int weight, bool single) {
    if (single != (span == 1))
      return;
    if (single) {
      mins[start] = std::max(mins[start], size);
      weights[start] = std::max(weights[start], weight);
      return;
    }
    int sum = 0, weightSum = 0;
    for (int i = start; i < start + span; ++i) {
      sum += mins[i];
      weightSum += weights[i];
    }
    if (size > sum)
      mins[start + span - 1] += size - sum;
    if (weightSum == 0)
      weights[start + span - 1] = weight;
  };
  // Single cells go first because a spanning cell is compared with the minimums they set. With
  // columns of 10 and 10, a cell of 50 across both adds 30 to the second, which gives the
  // boundaries 0, 10, 50. Each direction is tested by itself, as a cell may be single in columns
  // and span rows.
  for (bool single : {true, false}) {
    ForEachCell([&](LGUILayoutCell& cell, int c, int r) {
      // Cells that start in a hidden column add neither width nor height, so the column shrinks to
      // 0 unless a spanning cell widens it.
      if (!cell.visible || !IsColumnVisible(c) || c >= columnCount)
        return;
      fold(colMin, colWeight, c, EffectiveSpan(cell.colspan, c, columnCount), cell.width,
           cell.hweight, single);
      fold(rowMin, rowWeight, r, EffectiveSpan(cell.rowspan, r, rowCount), cell.height,
           cell.vweight, single);
    });
  }
  auto cumulate = [](const std::vector<int>& sizes, std::vector<int>* boundaries) {
    boundaries->assign(sizes.size() + 1, 0);
    for (size_t i = 0; i < sizes.size(); ++i)
      (*boundaries)[i + 1] = (*boundaries)[i] + sizes[i];
  };
  cumulate(colMin, &minColumns);
  cumulate(colWeight, &columnWeights);
  cumulate(rowMin, &minRows);
  cumulate(rowWeight, &rowWeights);
  width = minColumns[columnCount];
  height = minRows[rowCount];
  hweight = columnWeights[columnCount];
  vweight = rowWeights[rowCount];
}

// The cells form one stack, so widths give a maximum and heights a sum. The boundary arrays are
// not updated here, which is why FitHeights and Arrange test `collapsed` before using them.
void LGUILayoutTable::MeasureCollapsed() {
  width = height = hweight = vweight = 0;
  ForEachCell([&](LGUILayoutCell& cell, int c, int) {
    if (!cell.visible || !IsColumnVisible(c))
      return;
    width = std::max(width, cell.width);
    height += cell.height;
    hweight = std::max(hweight, cell.hweight);
    vweight = std::max(vweight, cell.vweight);
  });
}

// A size at or below the minimum, or a weight sum of 0, leaves the minimum boundaries as they are.
// Otherwise, minimums 0, 10, 20, 30 with weights 0, 1, 2, 3 and size 130 share 100 extra pixels
// and become 0, 43, 86, 130.
void LGUILayoutTable::Resolve(const std::vector<int>& minimum,
                              const std::vector<int>& weights,
                              int count,
                              int size,
                              std::vector<int>* resolved) const {
  resolved->assign(minimum.begin(), minimum.begin() + count + 1);
  const int weightSum = weights[count];
  if (minimum[count] >= size || weightSum < 1)
    return;
  // 64 bits wide, because a cumulative weight times the extra pixels can exceed an int.
  const int64_t extra = size - minimum[count];
  for (int i = 0; i <= count; ++i)
    (*resolved)[i] = minimum[i] + static_cast<int>(weights[i] * extra / weightSum);
}

// Rebuilds minRows from zero out of the heights the cells need at their resolved widths. Row order
// is essential: when a row's cells are read, bounds[r] already includes everything the rows above
// need.
void LGUILayoutTable::FitHeights(int w) {
  if (!heightDependsOnWidth || collapsed)
    return;
  Resolve(minColumns, columnWeights, columnCount, w, &columns);
  std::vector<int> bounds(rowCount + 1, 0);
  ForEachCell([&](LGUILayoutCell& cell, int c, int r) {
    if (!cell.visible || !IsColumnVisible(c) || c >= columnCount)
      return;
    const int span = EffectiveSpan(cell.colspan, c, columnCount);
    const int end = r + EffectiveSpan(cell.rowspan, r, rowCount);
    const int needed = bounds[r] + cell.HeightForWidth(columns[c + span] - columns[c]);
    if (bounds[end] < needed) {
      const int delta = needed - bounds[end];
      // All later boundaries move along, so they never fall behind `end`. A 30-pixel cell in row 0
      // and a 10-pixel cell in row 1 give 0, 30, 40.
      for (int k = end; k <= rowCount; ++k)
        bounds[k] += delta;
    }
  });
  minRows = bounds;
  height = minRows[rowCount];
}

int LGUILayoutTable::HeightForWidth(int w) {
  FitHeights(w);
  return height;
}

// Whole character widths decide: 217 pixels at 7 each make 31, hence 0.6. Without a window, or
// when the character width rounds to 0, the lowest scale is returned before the division.
double LGUILayoutTable::ScaleForWidth(LWindow* window, int w) const {
  if (isRoot && scaleMode != 1)
    return 2.0;
  const int cw = window ? static_cast<int>(std::lround(window->charWidthPixels)) : 0;
  if (cw == 0)
    return 0.3;
  const int n = w / cw;
  if (n < 31)
    return 0.3;
  if (n < 61)
    return 0.6;
  if (n <= 100)
    return 1.0;
  if (n < 126)
    return 1.25;
  return 1.5;
}

void LGUILayoutTable::Arrange(LWindow* window, int x, int y, int w, int h) {
  if (isRoot) {
    double scale = ScaleForWidth(window, w);
    // Each round continues with a strictly lower scale, so the loop ends. Content still too wide
    // at the last scale is placed anyway.
    for (;;) {
      Measure(scale);
      if (width <= w || nextScale >= scale)
        break;
      scale = nextScale;
    }
    // The scale and the width are final only now, and ArrangeGrid needs the adjusted row minimums.
    FitHeights(w);
  }
  if (collapsed)
    ArrangeCollapsed(window, x, y, w);
  else
    ArrangeGrid(window, x, y, w, h);
}

void LGUILayoutTable::ArrangeCollapsed(LWindow* window, int x, int y, int w) {
  int top = y;
  ForEachCell([&](LGUILayoutCell& cell, int c, int) {
    if (!cell.visible || !IsColumnVisible(c))
      return;
    // Stretching cells ask for their maximum width, others for the measured one, and both are
    // limited to the line.
    int cellWidth = cell.hweight != 0 ? cell.maxWidth : cell.width;
    int left = x;
    if (cellWidth < w) {
      if (cell.halign == 1)
        left = x + ((w - cellWidth) >> 1);
      else if (cell.halign == 2)
        left = x + w - cellWidth;
    } else {
      cellWidth = w;
    }
    placedWidth = cellWidth;
    placedHeight = cell.height;
    cell.Arrange(window, left, top, cellWidth, cell.height);
    top += cell.height;
  });
}

void LGUILayoutTable::ArrangeGrid(LWindow* window, int x, int y, int w, int h) {
  Resolve(minColumns, columnWeights, columnCount, w, &columns);
  Resolve(minRows, rowWeights, rowCount, h, &resolvedRows);
  ForEachCell([&](LGUILayoutCell& cell, int c, int r) {
    // Cells of hidden columns get a slot here too, unlike in the collapsed form.
    if (!cell.visible || c >= columnCount)
      return;
    const int endColumn = c + EffectiveSpan(cell.colspan, c, columnCount);
    const int endRow = r + EffectiveSpan(cell.rowspan, r, rowCount);
    PlaceLayoutCell(cell, window, x + columns[c], y + resolvedRows[r],
                    columns[endColumn] - columns[c], resolvedRows[endRow] - resolvedRows[r],
                    &placedWidth, &placedHeight);
  });
  // Cells of columns that hide by scale, or whose visibility was changed, follow their column.
  ForEachCell([&](LGUILayoutCell& cell, int c, int) {
    if (!cell.visible || c >= static_cast<int>(columnAttributes.size()))
      return;
    const LGUILayoutTableColumnAttributes& attributes = columnAttributes[c];
    if (attributes.hideBelowScale || attributes.changed)
      cell.Show(window, attributes.visible);
  });
  // Cleared only after the whole walk, since all cells of a column read the same flag.
  for (LGUILayoutTableColumnAttributes& attributes : columnAttributes)
    attributes.changed = false;
}

// Showing the table does not reveal cells of hidden columns.
void LGUILayoutTable::Show(LWindow* window, bool show) {
  ForEachCell([&](LGUILayoutCell& cell, int c, int) {
    if (cell.visible)
      cell.Show(window, show && IsColumnVisible(c));
  });
}

bool LGUILayoutTable::ContainsControl(int id) const {
  bool found = false;
  ForEachCell([&](LGUILayoutCell& cell, int, int) { found = found || cell.ContainsControl(id); });
  return found;
}

// Searches depth first in row order, testing a cell before its contents, so the first of several
// equal ids wins.
LGUILayoutCell* LGUILayoutTable::FindCell(int id) {
  for (const auto& row : rows) {
    for (LGUILayoutCell* cell = row->first.get(); cell; cell = cell->next.get()) {
      if (cell->GetId() == id)
        return cell;
      if (LGUILayoutCell* inner = cell->FindCell(id))
        return inner;
    }
  }
  return nullptr;
}

void LGUILayoutTable::CollectCellsWithId(int id, std::vector<LGUILayoutCell*>* out) {
  ForEachCell([&](LGUILayoutCell& cell, int, int) { cell.CollectCellsWithId(id, out); });
}

void LGUILayoutTable::CollectIds(std::vector<int>* out) const {
  ForEachCell([&](LGUILayoutCell& cell, int, int) { cell.CollectIds(out); });
}

// Column attributes, collapse settings and `stacking` survive and apply to the rows added next.
void LGUILayoutTable::Reset(LWindow* window) {
  owner = window;
  ClearRows();
  rowCount = 0;
  heightDependsOnWidth = false;
}

void LGUILayoutTable::FinishRow() {
  if (openRow)
    EndRow();
}

// stackRow_ points into `rows` and must go with them, or the next AddCell would use a deleted row.
void LGUILayoutTable::ClearRows() {
  openRow.reset();
  stackRow_ = nullptr;
  rows.clear();
}

void LGUILayoutTable::BeginRow() {
  if (stacking) {
    if (!stackRow_) {
      rows.push_back(std::make_unique<LGUILayoutRow>());
      stackRow_ = rows.back().get();
      stackRow_->owner = owner;
    }
    return;
  }
  if (openRow)
    EndRow();
  openRow = std::make_unique<LGUILayoutRow>();
  openRow->owner = owner;
}

// The move leaves openRow null, so a second call adds nothing.
void LGUILayoutTable::EndRow() {
  if (!stacking && openRow)
    rows.push_back(std::move(openRow));
}

LGUILayoutCell* LGUILayoutTable::AddCell(std::unique_ptr<LGUILayoutCell> cell) {
  if (!(stacking ? stackRow_ : openRow.get()))
    BeginRow();
  LGUILayoutRow* row = stacking ? stackRow_ : openRow.get();
  if (!cell) {
    cell = std::make_unique<LGUILayoutSpacer>();
    cell->hweight = cell->vweight = 0;
  }
  // Cuts off anything chained behind the cell; exactly one cell is added per call.
  cell->next.reset();
  // A nested table that stayed root would choose its own scale and measure again while being
  // arranged.
  cell->isRoot = false;
  std::unique_ptr<LGUILayoutCell>* tail = &row->first;
  while (*tail)
    tail = &(*tail)->next;
  *tail = std::move(cell);
  return tail->get();
}
