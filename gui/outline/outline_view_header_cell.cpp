/*
 * Draws a column header: its title, then a sort arrow where one is due. DrawInteriorWithFrame gets
 * the title's place from TitleRectForBounds and asks for the arrow through
 * DrawSortIndicatorWithFrame, which passes the request to the base class only when the view's
 * header sorts. The column and view pointers start null and are set after construction; without
 * them the title still draws but no arrow does.
 */
#include "gui/outline/outline_view_header_cell.h"

#include <optional>

#include "gui/outline/outline_view_impl.h"
#include "platform/appkit/system_colors.h"
#include "platform/appkit/table_column.h"
#include "platform/appkit/table_view.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/font.h"

namespace {

constexpr double kLeftTitleShift = 10;
constexpr double kRightTitleShift = -20;

}  // namespace

LCocoaOutlineViewHeaderCell::LCocoaOutlineViewHeaderCell(std::string title)
    : appkit::TableHeaderCell(std::move(title)) {
  SetFont(gfx::Font::LabelFont(gfx::kSystemFontSize - 2));
}

// Only the origin moves, the width stays: a left-aligned rectangle at x 4 comes out at x 14. Other
// alignments keep the base class's rectangle.
gfx::Rect LCocoaOutlineViewHeaderCell::TitleRectForBounds(const gfx::Rect& bounds) const {
  gfx::Rect rect = appkit::TableHeaderCell::TitleRectForBounds(bounds);
  if (Alignment() == gfx::TextAlignment::kLeft)
    rect.origin.x += kLeftTitleShift;
  else if (Alignment() == gfx::TextAlignment::kRight)
    rect.origin.x += kRightTitleShift;
  return rect;
}

void LCocoaOutlineViewHeaderCell::DrawInteriorWithFrame(gfx::Canvas& canvas,
                                                        const gfx::Rect& frame,
                                                        appkit::View& controlView) {
  const std::optional<gfx::AttributedString> title = AttributedStringValue();
  if (!title)
    return;
  const gfx::Rect rect = TitleRectForBounds(frame);
  gfx::TextLayout layout(*title, EffectiveFont());
  layout.SetWidth(rect.Width());
  // Centres the text vertically: in a rectangle at y 0 of height 24, text 14 high starts at y 5.
  // The width must be set before measuring, since wrapping can change the height.
  const double top = rect.Y() + (rect.Height() - layout.Measure().height) / 2;
  canvas.DrawText(layout, gfx::Point{rect.X(), top},
                  appkit::GetSystemColor(appkit::SystemColor::kControlText));
  const appkit::TableView* table = _tableColumn ? _tableColumn->GetTableView() : nullptr;
  if (!table || table->GetSortDescriptors().empty())
    return;
  const appkit::SortDescriptor& first = table->GetSortDescriptors().front();
  // Only the first sort descriptor counts, so a column that is merely a secondary sort key gets no
  // arrow.
  if (first.Key() == _tableColumn->Identifier())
    DrawSortIndicatorWithFrame(canvas, frame, controlView, first.Ascending(), 0);
}

void LCocoaOutlineViewHeaderCell::DrawSortIndicatorWithFrame(gfx::Canvas& canvas,
                                                             const gfx::Rect& frame,
                                                             appkit::View& controlView,
                                                             bool ascending,
                                                             int priority) {
  if (_outlineView && _outlineView->sortableHeader())
    appkit::TableHeaderCell::DrawSortIndicatorWithFrame(canvas, frame, controlView, ascending,
                                                        priority);
}
