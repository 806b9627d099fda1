#pragma once

#include <vector>

#include "platform/appkit/view.h"

namespace appkit {

class Toolbar;
class ToolbarItem;

// The view a shown toolbar's items live in: the window places it at the top of its content area
// and it lays the items' views out from the left with a gap between them. Flexible spaces share
// the room that is left; separators are drawn as a line. When the items are wider than the strip,
// the first one that does not fit and all after it are hidden and a chevron at the right end
// opens the overflow menu (Toolbar::PopUpOverflowMenu). Owned by its toolbar; main thread only.
class ToolbarStripView : public View {
 public:
  static constexpr double kMargin = 6;
  static constexpr double kGap = 6;
  static constexpr double kSeparatorWidth = 12;
  static constexpr double kChevronWidth = 16;

  explicit ToolbarStripView(Toolbar* toolbar);
  const char* ClassName() const override { return "ToolbarStripView"; }
  bool IsFlipped() const override { return true; }

  // Places the items for the current size.
  void Layout();
  const std::vector<ToolbarItem*>& OverflowItems() const { return overflow_; }
  // Where the chevron is drawn; empty when nothing overflows.
  const gfx::Rect& ChevronRect() const { return chevron_; }
  // Where the item is placed; empty when it is not on the strip.
  gfx::Rect PlacedRect(const ToolbarItem* item) const;

  void DrawRect(gfx::Canvas& canvas, const gfx::Rect& dirtyRect) override;
  void MouseDown(const Event& event) override;

 private:
  struct Placed {
    ToolbarItem* item;
    gfx::Rect rect;
  };
  // The width the item takes before flexible spaces grow.
  static double BaseWidth(const ToolbarItem& item);

  Toolbar* toolbar_;
  std::vector<ToolbarItem*> overflow_;
  std::vector<Placed> placed_;
  gfx::Rect chevron_;
};

}  // namespace appkit
