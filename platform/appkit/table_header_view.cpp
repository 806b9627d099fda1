/*
 * Draws the header cells and turns clicks into HeaderClicked calls, with no column layout of its
 * own. Horizontal positions come from the table's RectOfColumn, so the headers stay over their
 * columns. DrawRect and MouseDown go through HeaderRectOfColumn and ColumnAtPoint, and without a
 * table nothing is drawn or sent.
 */
#include "platform/appkit/table_header_view.h"

#include "platform/appkit/table_column.h"
#include "platform/appkit/table_header_cell.h"
#include "platform/appkit/table_view.h"
#include "platform/graphics/canvas.h"

namespace appkit {

TableHeaderView::TableHeaderView(const gfx::Rect& frame) : View(frame) {}

gfx::Rect TableHeaderView::HeaderRectOfColumn(int column) const {
  if (!table_)
    return gfx::Rect();
  const gfx::Rect rect = table_->RectOfColumn(column);
  return gfx::Rect(rect.X(), 0, rect.Width(), Frame().Height());
}

int TableHeaderView::ColumnAtPoint(gfx::Point point) const {
  if (!table_ || point.y < 0 || point.y >= Frame().Height())
    return -1;
  return table_->ColumnAtPoint(gfx::Point{point.x, 0});
}

void TableHeaderView::DrawRect(gfx::Canvas& canvas, const gfx::Rect& dirtyRect) {
  if (!table_)
    return;
  for (int i = 0; i < table_->NumberOfColumns(); ++i) {
    const gfx::Rect rect = HeaderRectOfColumn(i);
    if (rect.IsEmpty() || !rect.Intersects(dirtyRect))
      continue;
    // The clip keeps a cell's drawing inside its column, and the restore keeps that clip from
    // reaching the next cell.
    canvas.Save();
    canvas.ClipToRect(rect);
    table_->TableColumns()[i]->HeaderCell().DrawWithFrame(canvas, rect, *this);
    canvas.Restore();
  }
}

void TableHeaderView::MouseDown(const Event& event) {
  const int column = ColumnAtPoint(ConvertPointFromView(event.LocationInWindow(), nullptr));
  if (table_ && column >= 0)
    table_->HeaderClicked(column);
}

}  // namespace appkit
