#pragma once

#include <memory>
#include <vector>

#include "gui/layout/layout_cell.h"

// Per-column state of a table.
struct LGUILayoutTableColumnAttributes {
  bool visible = true;          // a hidden column keeps its cells hidden
  bool hideBelowScale = false;  // with minScale: visible only while the scale is >= minScale
  double minScale = 2.0;
  bool changed = false;  // show/hide the column's cells at the next arrange
};

// One row of a table: owns its cells through the first cell's `next` chain.
struct LGUILayoutRow {
  std::unique_ptr<LGUILayoutCell> first;
  LWindow* owner = nullptr;
};

// A grid of cells (itself a cell, so tables nest). Rows are filled with BeginRow / AddCell /
// EndRow and then measured and arranged any number of times. Measuring fills six boundary
// arrays (count + 1 entries each, boundary 0 = 0): minimum column and row boundaries, the
// cumulative column and row weights, and the boundaries resolved for the last arranged size.
// Extra space goes to columns and rows in proportion to their weights; because the weights are
// cumulative, the rounding loss never accumulates and the last boundary gets the whole extra.
class LGUILayoutTable : public LGUILayoutCell {
 public:
  explicit LGUILayoutTable(LWindow* owner);
  ~LGUILayoutTable() override;

  void Measure(double scale) override;
  // Recomputes the row heights for the final column widths (only with heightDependsOnWidth).
  virtual void FitHeights(int width);
  int HeightForWidth(int width) override;
  // A root table first chooses its scale from the width and lowers it until the content fits.
  void Arrange(LWindow* owner, int x, int y, int w, int h) override;
  void Show(LWindow* owner, bool show) override;
  bool ContainsControl(int id) const override;
  LGUILayoutCell* FindCell(int id) override;
  void CollectCellsWithId(int id, std::vector<LGUILayoutCell*>* out) override;
  void CollectIds(std::vector<int>* out) const override;
  std::unique_ptr<LGUILayoutCell> Clone() const override;

  int GetPlacedWidth() const { return placedWidth; }
  int GetPlacedHeight() const { return placedHeight; }
  // The starting layout scale for a width in pixels, from the owner's character width.
  virtual double ScaleForWidth(LWindow* owner, int width) const;
  // Takes a new owner and drops every row.
  void Reset(LWindow* owner);
  void FinishRow();
  void ClearRows();
  void BeginRow();
  void EndRow();
  // Appends the cell to the open row (opening one when needed) and takes it over; null adds an
  // empty spacer with weights 0. Returns the cell added.
  LGUILayoutCell* AddCell(std::unique_ptr<LGUILayoutCell> cell);

  // Finished rows (the open row is not counted until it ends).
  int RowCount() const { return static_cast<int>(rows.size()); }
  bool IsColumnVisible(int column) const;

  std::unique_ptr<LGUILayoutRow> openRow;
  bool heightDependsOnWidth = false;
  LWindow* owner;
  int rowCount = 0, columnCount = 0;
  std::vector<int> minColumns, columnWeights, columns;
  std::vector<int> minRows, rowWeights, resolvedRows;
  std::vector<std::unique_ptr<LGUILayoutRow>> rows;
  int placedWidth = 0, placedHeight = 0;
  std::vector<LGUILayoutTableColumnAttributes> columnAttributes;
  bool collapsible = false;
  double collapseScale = 2.0;
  bool collapsed = false;
  // 1: the root starts at the scale chosen by ScaleForWidth; otherwise always at 2.0.
  int scaleMode = 1;
  // The stacking variant: BeginRow opens one row only when none is open and lists it in `rows`
  // at once; EndRow does nothing. Every cell added joins that one row. Set before adding cells.
  bool stacking = false;

 protected:
  LGUILayoutTable(const LGUILayoutTable& other);

 private:
  // Calls fn(cell, column, rowIndex) for every cell, visible or not, in row order.
  template <typename Fn>
  void ForEachCell(Fn fn) const;
  void Count();
  void ComputeNextScale(double scale);
  void ComputeBoundaries();
  void MeasureCollapsed();
  void Resolve(const std::vector<int>& minimum,
               const std::vector<int>& weights,
               int count,
               int size,
               std::vector<int>* resolved) const;
  void ArrangeCollapsed(LWindow* owner, int x, int y, int w);
  void ArrangeGrid(LWindow* owner, int x, int y, int w, int h);

  LGUILayoutRow* stackRow_ = nullptr;  // the stacking variant's one row (in `rows`)
};

// The table a window arranges directly (its `layout`).
template <typename Owner>
class LGUILayoutRootTableTemplate : public LGUILayoutTable {
 public:
  explicit LGUILayoutRootTableTemplate(Owner* owner) : LGUILayoutTable(owner) {}
};
