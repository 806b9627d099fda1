#pragma once

#include "platform/appkit/view.h"

namespace appkit {

class TableView;

// The strip above a table's rows that draws the visible columns' header cells, each over its
// column. A click on a header tells the table (TableView::HeaderClicked). It sits at the top of
// the table's scroll view and follows the rows' horizontal scrolling. Main thread.
class TableHeaderView : public View {
 public:
  static constexpr double kDefaultHeight = 23;

  explicit TableHeaderView(const gfx::Rect& frame = gfx::Rect(0, 0, 0, kDefaultHeight));
  const char* ClassName() const override { return "TableHeaderView"; }

  // The table; null while the header belongs to none.
  TableView* GetTableView() const { return table_; }
  // The column under a point of the header's coordinates; -1 when none.
  int ColumnAtPoint(gfx::Point point) const;
  // The header rectangle of a column in the header's coordinates (empty for a bad index).
  gfx::Rect HeaderRectOfColumn(int column) const;

  bool IsFlipped() const override { return true; }
  void DrawRect(gfx::Canvas& canvas, const gfx::Rect& dirtyRect) override;
  void MouseDown(const Event& event) override;

 private:
  friend class TableView;
  TableView* table_ = nullptr;
};

}  // namespace appkit
