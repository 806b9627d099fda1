/*
 * Paints a table row in two layers: DrawRect fills the background colour first, when there is one,
 * and the selection over it. The setters change the state and ask for a redraw.
 */
#include "platform/appkit/table_row_view.h"

#include "platform/appkit/system_colors.h"
#include "platform/graphics/canvas.h"

namespace appkit {

TableRowView::TableRowView(const gfx::Rect& frame) : View(frame) {
  SetAutoresizingMask(kViewWidthSizable);
}

void TableRowView::SetSelected(bool selected) {
  // The table's LayoutRow sets this on every pass, so an unchanged value must not cost a redraw.
  if (selected_ == selected)
    return;
  selected_ = selected;
  SetNeedsDisplay(true);
}

void TableRowView::SetBackgroundColor(std::optional<gfx::Color> color) {
  backgroundColor_ = std::move(color);
  SetNeedsDisplay(true);
}

void TableRowView::DrawBackgroundInRect(gfx::Canvas& canvas, const gfx::Rect& dirtyRect) {
  if (!backgroundColor_)
    return;
  canvas.SetFillColor(*backgroundColor_);
  canvas.FillRect(dirtyRect.Intersection(Bounds()));
}

void TableRowView::DrawSelectionInRect(gfx::Canvas& canvas, const gfx::Rect& dirtyRect) {
  canvas.SetFillColor(GetSystemColor(SystemColor::kSelectedTextBackground));
  canvas.FillRect(dirtyRect.Intersection(Bounds()));
}

void TableRowView::DrawRect(gfx::Canvas& canvas, const gfx::Rect& dirtyRect) {
  canvas.Save();
  DrawBackgroundInRect(canvas, dirtyRect);
  if (selected_)
    DrawSelectionInRect(canvas, dirtyRect);
  canvas.Restore();
}

}  // namespace appkit
