/*
 * Draws a scrollable list of files and folders and turns mouse, arrow key and wheel events into a
 * selection and a scroll position. Scrolling is by whole rows: firstRow_ is the row at the top,
 * and drawing, hit testing and the visible range are all worked out from it. Clicks and arrow keys
 * both go through SelectRow, which keeps the selected rows sorted and brings the new one into
 * view. The handlers run after the selection is updated, so they can read it from the list.
 */
#include "platform/appkit/file_list_view.h"

#include <algorithm>
#include <cmath>

#include "platform/appkit/event.h"
#include "platform/appkit/key_codes.h"
#include "platform/appkit/system_colors.h"
#include "platform/appkit/window.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/text_layout.h"

namespace appkit {
namespace {

constexpr double kFileIconSize = 14;
// 8 left of the icon, 14 for the icon and 6 after it: names start at 28.
constexpr double kFileTextInset = 8 + kFileIconSize + 6;

// A folder icon: a tab and a body in a light blue; a file gets a page outline.
void DrawIcon(gfx::Canvas& canvas, double top, bool isFolder) {
  const double x = 8, y = top + (FileListView::kRowHeight - kFileIconSize) / 2;
  if (isFolder) {
    canvas.SetFillColor(gfx::Color::FromRgba8(0x6C, 0xB4, 0xEE));
    // The tab covers y + 1 to y + 4 and the body starts at y + 3, so they overlap by one and no
    // gap shows between them.
    canvas.FillRect(gfx::Rect(x, y + 1, kFileIconSize * 0.45, 3));
    canvas.FillRect(gfx::Rect(x, y + 3, kFileIconSize, kFileIconSize - 4));
    return;
  }
  canvas.SetFillColor(gfx::Color::FromRgba8(0xFF, 0xFF, 0xFF));
  canvas.FillRect(gfx::Rect(x + 2, y, kFileIconSize - 4, kFileIconSize));
  canvas.SetStrokeColor(GetSystemColor(SystemColor::kControlShadow));
  canvas.SetLineWidth(1);
  // The half-point offsets centre the one-point line within a pixel row at scale 1, which keeps
  // the outline sharp.
  canvas.StrokeRect(gfx::Rect(x + 2.5, y + 0.5, kFileIconSize - 5, kFileIconSize - 1));
}

}  // namespace

FileListView::FileListView(const gfx::Rect& frame) : View(frame) {}

void FileListView::SetEntries(std::vector<FileListEntry> entries) {
  entries_ = std::move(entries);
  // Selected rows are indexes into the old entries and would point at other names.
  selected_.clear();
  firstRow_ = 0;
  SetNeedsDisplay(true);
}

void FileListView::SelectRow(int row, bool extend) {
  const bool inRange = row >= 0 && row < static_cast<int>(entries_.size());
  // Without multiple selection, extend counts for nothing and the old row is dropped. An extending
  // click below the last row leaves the selection as it was.
  if (!(extend && allowsMultiple_))
    selected_.clear();
  // Inserting at the lower bound keeps the rows ascending and free of duplicates: adding 3 to {1,
  // 4} gives {1, 3, 4}. The binary searches here and in DrawRect, and front and back in KeyDown,
  // depend on that order.
  if (inRange && !std::binary_search(selected_.begin(), selected_.end(), row))
    selected_.insert(std::lower_bound(selected_.begin(), selected_.end(), row), row);
  if (inRange)
    ScrollToRow(row);
  SetNeedsDisplay(true);
}

int FileListView::RowAtPoint(gfx::Point point) const {
  // The cast below rounds towards zero, so a point slightly above the view would otherwise count
  // as the first shown row.
  if (point.y < 0)
    return -1;
  const int row = firstRow_ + static_cast<int>(point.y / kRowHeight);
  return row < static_cast<int>(entries_.size()) ? row : -1;
}

int FileListView::VisibleRows() const {
  // A row cut off at the bottom is not counted: a height of 90 gives 4. At least one is reported
  // even for a view lower than a row.
  return std::max(1, static_cast<int>(Bounds().Height() / kRowHeight));
}

void FileListView::SetFirstRow(int row) {
  // The last full page: 10 entries with 4 visible rows stop at 6. A list shorter than the view
  // gives 0, which keeps the clamp's bounds in order.
  const int last = std::max(0, static_cast<int>(entries_.size()) - VisibleRows());
  firstRow_ = std::clamp(row, 0, last);
  SetNeedsDisplay(true);
}

void FileListView::ScrollToRow(int row) {
  // Scrolls no further than needed. With rows 2 to 5 in view, asking for row 9 makes 6 the first
  // row, so 9 becomes the last.
  if (row < firstRow_)
    SetFirstRow(row);
  else if (row >= firstRow_ + VisibleRows())
    SetFirstRow(row - VisibleRows() + 1);
}

void FileListView::DrawRect(gfx::Canvas& canvas, const gfx::Rect&) {
  const gfx::Rect bounds = Bounds();
  canvas.SetFillColor(GetSystemColor(SystemColor::kTextBackground));
  canvas.FillRect(bounds);
  const gfx::Font font = gfx::Font::SystemFont(gfx::kSystemFontSize);
  const double width = bounds.Width() - kFileTextInset - 8;
  // Goes by the row's top, so a row partly cut off at the bottom is still drawn.
  for (int row = firstRow_;
       row < static_cast<int>(entries_.size()) && RowTop(row) < bounds.Height(); ++row) {
    const double top = RowTop(row);
    const bool selected = std::binary_search(selected_.begin(), selected_.end(), row);
    if (selected) {
      canvas.SetFillColor(GetSystemColor(SystemColor::kControlAccent));
      canvas.FillRect(gfx::Rect(0, top, bounds.Width(), kRowHeight));
    }
    DrawIcon(canvas, top, entries_[row].isFolder);
    gfx::TextLayout name(entries_[row].name, font);
    name.SetWidth(width);
    // Cutting in the middle keeps the end of a long name, and with it the extension, readable.
    name.SetLineBreakMode(gfx::LineBreakMode::kTruncateMiddle);
    const double textTop = top + std::floor((kRowHeight - name.Measure().height) / 2);
    canvas.DrawText(
        name, gfx::Point{kFileTextInset, textTop},
        selected ? gfx::Color::FromRgba8(0xFF, 0xFF, 0xFF) : GetSystemColor(SystemColor::kText));
  }
  // The border comes last because the fills of selected rows reach the view's edges.
  canvas.SetStrokeColor(GetSystemColor(SystemColor::kControlShadow));
  canvas.SetLineWidth(1);
  canvas.StrokeRect(gfx::Rect(0.5, 0.5, bounds.Width() - 1, bounds.Height() - 1));
}

void FileListView::MouseDown(const Event& event) {
  if (Window* window = GetWindow())
    (void)window->MakeFirstResponder(this);
  const int row = RowAtPoint(ConvertPointFromView(event.LocationInWindow(), nullptr));
  const bool extend = (event.ModifierFlags() & (kShiftModifier | kCommandModifier)) != 0;
  SelectRow(row, extend);
  if (onSelection_)
    onSelection_();
  // The count is compared with exactly 2, so a third quick press does not open the row again.
  if (row >= 0 && event.ClickCount() == 2 && onOpen_)
    onOpen_(row);
}

void FileListView::KeyDown(const Event& event) {
  const int step = event.KeyCode() == kKeyDownArrow ? 1 : event.KeyCode() == kKeyUpArrow ? -1 : 0;
  if (step == 0 || entries_.empty()) {
    View::KeyDown(event);
    return;
  }
  const int count = static_cast<int>(entries_.size());
  // With nothing selected, down starts before the first row and up after the last, so they land on
  // 0 and count - 1. With {2, 5} selected, down goes to 6 and up to 1, and the selection shrinks
  // to that row.
  const int from = selected_.empty() ? (step > 0 ? -1 : count)
                                     : (step > 0 ? selected_.back() : selected_.front());
  SelectRow(std::clamp(from + step, 0, count - 1));
  if (onSelection_)
    onSelection_();
}

void FileListView::ScrollWheel(const Event& event) {
  const double delta = event.ScrollingDeltaY();
  // Precise deltas are in points and are divided by the row height, so 40 moves two rows; other
  // deltas already count rows. A positive delta moves towards the top, and SetFirstRow limits the
  // result.
  if (delta != 0)
    SetFirstRow(firstRow_ - static_cast<int>(std::lround(
                                delta / (event.HasPreciseScrollingDeltas() ? kRowHeight : 1))));
}

}  // namespace appkit
