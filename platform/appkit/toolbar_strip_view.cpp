/*
 * Fits a toolbar's items into one row, draws the separators, the selection and the chevron, and
 * opens the overflow menu on a press on the chevron. Layout does the arithmetic and leaves its
 * result in placed_, overflow_ and chevron_; drawing, mouse handling and PlacedRect read that
 * result and so show the state of the last Layout. The lists hold plain item pointers, so Layout
 * has to run again after items are removed, before the lists are used.
 */
#include "platform/appkit/toolbar_strip_view.h"

#include <algorithm>
#include <cmath>

#include "platform/appkit/event.h"
#include "platform/appkit/toolbar.h"
#include "platform/graphics/canvas.h"

namespace appkit {

ToolbarStripView::ToolbarStripView(Toolbar* toolbar) : toolbar_(toolbar) {}

// The order of the tests matters: a flexible space keeps its minimum width even when that is 0,
// while another item without a minimum falls back to its view's current width.
double ToolbarStripView::BaseWidth(const ToolbarItem& item) {
  if (item.ItemIdentifier() == kToolbarSeparatorItemIdentifier)
    return kSeparatorWidth;
  if (item.IsFlexibleSpace())
    return item.MinSize().width;
  if (item.MinSize().width > 0)
    return item.MinSize().width;
  return item.GetView() ? item.GetView()->Frame().Width() : 0;
}

void ToolbarStripView::Layout() {
  const auto& items = toolbar_->Items();
  const double available = std::max(0.0, Frame().Width() - 2 * kMargin);
  // The longest prefix of the items that fits; with a chevron when not all do.
  auto fitting = [&](double room) {
    size_t count = 0;
    double used = 0;
    for (const auto& item : items) {
      // The gap belongs to the item after it, so the first item has none.
      const double width = BaseWidth(*item) + (count ? kGap : 0);
      if (used + width > room)
        break;
      used += width;
      ++count;
    }
    return std::pair{count, used};
  };
  auto [count, used] = fitting(available);
  const bool overflows = count < items.size();
  // The chevron needs room too, which can push out one more item. In a strip 300 wide, items of
  // 80, 80, 12, 80 and 80 have 288: four take 270, but beside the chevron only 266 is left, so
  // three stay.
  if (overflows)
    std::tie(count, used) = fitting(std::max(0.0, available - kChevronWidth - kGap));

  size_t flexibleCount = 0;
  for (size_t i = 0; i < count; ++i)
    flexibleCount += items[i]->IsFlexibleSpace() ? 1 : 0;
  // With 388 available and 168 used, a single flexible space grows by 220 and two by 110 each.
  // After an overflow they stay at their base width.
  const double extraRoom = overflows ? 0 : available - used;
  const double flexibleExtra = flexibleCount ? std::max(0.0, extraRoom) / flexibleCount : 0;

  placed_.clear();
  overflow_.clear();
  const double height = Frame().Height();
  double x = kMargin;
  for (size_t i = 0; i < items.size(); ++i) {
    ToolbarItem& item = *items[i];
    View* view = item.GetView().get();
    if (i >= count) {
      if (view)
        view->SetHidden(true);
      // A hidden flexible space has nothing to show in a menu; a hidden separator is kept.
      if (!item.IsFlexibleSpace())
        overflow_.push_back(&item);
      continue;
    }
    double width = BaseWidth(item);
    if (item.IsFlexibleSpace()) {
      width += flexibleExtra;
      // A maximum of 0 means no limit, and one below the minimum gives way to the minimum. Room
      // cut off here is not handed to other flexible spaces.
      if (item.MaxSize().width > 0)
        width = std::min(width, std::max(item.MaxSize().width, item.MinSize().width));
    }
    double itemHeight = item.MinSize().height > 0 ? item.MinSize().height
                                                  : (view ? view->Frame().Height() : height);
    itemHeight = std::min(itemHeight, height);
    // Centres the item on a whole coordinate: 40 high in a strip of 48 starts at 4.
    const gfx::Rect rect(x, std::floor((height - itemHeight) / 2), width, itemHeight);
    if (view) {
      view->SetFrame(rect);
      view->SetHidden(false);
    }
    placed_.push_back({&item, rect});
    x += width + kGap;
  }
  // The empty rectangle doubles as the sign that nothing overflows; DrawRect and MouseDown test
  // it.
  chevron_ = overflows
                 ? gfx::Rect(Frame().Width() - kMargin - kChevronWidth,
                             std::floor((height - kChevronWidth) / 2), kChevronWidth, kChevronWidth)
                 : gfx::Rect();
  SetNeedsDisplay(true);
}

void ToolbarStripView::DrawRect(gfx::Canvas& canvas, const gfx::Rect&) {
  const gfx::Color line = gfx::Color::FromRgba8(0x8C, 0x8C, 0x8C);
  for (const Placed& placed : placed_) {
    if (placed.item->ItemIdentifier() == kToolbarSeparatorItemIdentifier) {
      canvas.SetFillColor(line);
      canvas.FillRect(gfx::Rect(placed.rect.X() + std::floor(kSeparatorWidth / 2),
                                placed.rect.Y() + 4, 1, std::max(0.0, placed.rect.Height() - 8)));
    } else if (!toolbar_->SelectedItemIdentifier().empty() &&
               placed.item->ItemIdentifier() == toolbar_->SelectedItemIdentifier()) {
      canvas.SetFillColor(gfx::Color::FromRgba8(0xC8, 0xC8, 0xC8));
      canvas.BeginPath();
      canvas.AddRoundedRect(placed.rect, 5, 5);
      canvas.FillPath();
    }
  }
  if (chevron_.IsEmpty())
    return;
  // Two small arrow heads pointing right.
  canvas.SetStrokeColor(gfx::Color::FromRgba8(0x30, 0x30, 0x30));
  canvas.SetLineWidth(1.5);
  const double top = chevron_.Y() + 4, bottom = chevron_.MaxY() - 4;
  const double middle = (top + bottom) / 2;
  for (double left : {chevron_.X() + 3, chevron_.X() + 8}) {
    canvas.BeginPath();
    canvas.MoveTo(gfx::Point{left, top});
    canvas.LineTo(gfx::Point{left + 4, middle});
    canvas.LineTo(gfx::Point{left, bottom});
    canvas.StrokePath();
  }
}

void ToolbarStripView::MouseDown(const Event& event) {
  const gfx::Point local = ConvertPointFromView(event.LocationInWindow(), nullptr);
  if (!chevron_.IsEmpty() && chevron_.ContainsMouse(local, IsFlipped()))
    (void)toolbar_->PopUpOverflowMenu();
}

// Compares addresses only and does not read through `item`.
gfx::Rect ToolbarStripView::PlacedRect(const ToolbarItem* item) const {
  for (const Placed& placed : placed_)
    if (placed.item == item)
      return placed.rect;
  return gfx::Rect();
}

}  // namespace appkit
