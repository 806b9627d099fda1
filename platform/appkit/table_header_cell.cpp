/*
 * Draws a column header in layers: background and lines first, then the title, then the sort
 * arrow. DrawWithFrame paints the first layer and hands over to DrawInteriorWithFrame, which
 * places the text through TitleRectForBounds and looks through the column to its table to decide
 * on the arrow. These steps are virtual, so a subclass can replace one and keep the others.
 */
#include "platform/appkit/table_header_cell.h"

#include <algorithm>

#include "platform/appkit/system_colors.h"
#include "platform/appkit/table_column.h"
#include "platform/appkit/table_view.h"
#include "platform/graphics/canvas.h"

namespace appkit {

namespace {

// The sort arrow: a small triangle at the right end of the header, 5 points from the edge.
constexpr double kIndicatorWidth = 9;
constexpr double kIndicatorHeight = 5;
constexpr double kIndicatorMargin = 5;

}  // namespace

TableHeaderCell::TableHeaderCell(std::string title) : title_(std::move(title)) {}

TableHeaderCell::~TableHeaderCell() = default;

gfx::Font TableHeaderCell::EffectiveFont() const {
  return font_ ? *font_ : gfx::Font::SystemFont(gfx::kSmallSystemFontSize);
}

std::optional<gfx::AttributedString> TableHeaderCell::AttributedStringValue() const {
  if (title_.empty())
    return std::nullopt;
  gfx::TextAttributes attributes;
  attributes.font = EffectiveFont();
  attributes.foreground = GetSystemColor(SystemColor::kControlText);
  gfx::ParagraphStyle paragraph;
  paragraph.alignment = alignment_;
  // A title too long for its rectangle loses its end.
  paragraph.lineBreakMode = gfx::LineBreakMode::kTruncateTail;
  attributes.paragraph = paragraph;
  return gfx::AttributedString(title_, attributes);
}

void TableHeaderCell::DrawWithFrame(gfx::Canvas& canvas,
                                    const gfx::Rect& frame,
                                    View& controlView) {
  canvas.Save();
  canvas.SetFillColor(GetSystemColor(SystemColor::kControlBackground));
  canvas.FillRect(frame);
  // A separator at the right edge and a line along the bottom.
  canvas.SetFillColor(GetSystemColor(SystemColor::kSeparator));
  // In a frame at the origin, 100 wide and 24 high, this line sits at x 99 and runs from y 3 to y
  // 21.
  canvas.FillRect(gfx::Rect(frame.MaxX() - 1, frame.Y() + 3, 1, frame.Height() - 6));
  canvas.FillRect(gfx::Rect(frame.X(), frame.MaxY() - 1, frame.Width(), 1));
  // Restored before the interior is drawn, so an override starts with the caller's canvas state
  // and not the separator's fill color.
  canvas.Restore();
  DrawInteriorWithFrame(canvas, frame, controlView);
}

void TableHeaderCell::DrawInteriorWithFrame(gfx::Canvas& canvas,
                                            const gfx::Rect& frame,
                                            View& controlView) {
  if (std::optional<gfx::AttributedString> title = AttributedStringValue()) {
    gfx::TextLayout layout(*title, EffectiveFont());
    const gfx::Rect rect = TitleRectForBounds(frame);
    layout.SetWidth(rect.Width());
    // Centers the text vertically: 13 points of text in a 23 point rectangle start 5 points down.
    const double top = rect.Y() + (rect.Height() - layout.Measure().height) / 2;
    canvas.DrawText(layout, gfx::Point{rect.X(), top}, GetSystemColor(SystemColor::kControlText));
  }
  // Reached without a title too, so an untitled column can still show its arrow. A cell without a
  // column, or a column without a table, stops here.
  if (!column_ || !column_->SortDescriptorPrototype() || !column_->GetTableView())
    return;
  const SortDescriptors& sort = column_->GetTableView()->GetSortDescriptors();
  // Only the first descriptor counts, hence the fixed priority 0; columns used as secondary sort
  // keys show no arrow.
  if (!sort.empty() && sort.front().Key() == column_->Identifier())
    DrawSortIndicatorWithFrame(canvas, frame, controlView, sort.front().Ascending(), 0);
}

void TableHeaderCell::DrawSortIndicatorWithFrame(gfx::Canvas& canvas,
                                                 const gfx::Rect& frame,
                                                 View& /*controlView*/,
                                                 bool ascending,
                                                 int /*priority*/) {
  // With a right edge at 100 the arrow spans x 86 to 95.
  const double left = frame.MaxX() - kIndicatorMargin - kIndicatorWidth;
  const double top = frame.MidY() - kIndicatorHeight / 2;
  const double bottom = top + kIndicatorHeight;
  canvas.Save();
  canvas.SetFillColor(GetSystemColor(SystemColor::kControlText));
  // Flipped header: up means the apex at the top.
  canvas.MoveTo(gfx::Point{left, ascending ? bottom : top});
  canvas.LineTo(gfx::Point{left + kIndicatorWidth, ascending ? bottom : top});
  canvas.LineTo(gfx::Point{left + kIndicatorWidth / 2, ascending ? top : bottom});
  canvas.ClosePath();
  canvas.FillPath();
  canvas.Restore();
}

// The arrow's room is kept even when no arrow shows, so the title does not shift when sorting
// starts. A 100 point wide cell at x 0 gives the title x 3 to 83, which ends 3 points before the
// arrow. Below 20 points the width stays at zero instead of going negative, and the height leaves
// out the bottom line.
gfx::Rect TableHeaderCell::TitleRectForBounds(const gfx::Rect& bounds) const {
  // Room at the right for the sort arrow.
  return gfx::Rect(bounds.X() + 3, bounds.Y(),
                   std::max(0.0, bounds.Width() - 6 - kIndicatorWidth - kIndicatorMargin),
                   bounds.Height() - 1);
}

}  // namespace appkit
