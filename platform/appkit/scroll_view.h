#pragma once

#include <memory>

#include "platform/appkit/clip_view.h"
#include "platform/appkit/view.h"

namespace appkit {

enum class ControlSize { kRegular = 0, kSmall = 1, kMini = 2, kLarge = 3 };
enum class ScrollerStyle { kLegacy = 0, kOverlay = 1 };

// A view that shows a document view through a clip view, with vertical and horizontal scrollers.
// Legacy scrollers take room from the clip view while they show; overlay scrollers float over
// it. The scroll wheel scrolls it. Owns its clip view, which owns the document view. Main thread.
class ScrollView : public View {
 public:
  explicit ScrollView(const gfx::Rect& frame = gfx::Rect());
  const char* ClassName() const override { return "ScrollView"; }

  // The width of a vertical scroller (the height of a horizontal one), in points.
  static double ScrollerWidth(ControlSize size, ScrollerStyle style);
  // Lines scrolled by one notch of a wheel without precise deltas, in points.
  static constexpr double kLineScroll = 10;

  ClipView* ContentView() const { return clip_.get(); }
  View* DocumentView() const { return clip_->DocumentView(); }
  void SetDocumentView(std::shared_ptr<View> document);

  bool HasVerticalScroller() const { return hasVertical_; }
  void SetHasVerticalScroller(bool has);
  bool HasHorizontalScroller() const { return hasHorizontal_; }
  void SetHasHorizontalScroller(bool has);
  bool AutohidesScrollers() const { return autohides_; }
  void SetAutohidesScrollers(bool autohides);
  ScrollerStyle GetScrollerStyle() const { return style_; }
  void SetScrollerStyle(ScrollerStyle style);
  // Whether a scroller shows now (it has one, and it is needed or does not hide).
  bool IsVerticalScrollerShown() const;
  bool IsHorizontalScrollerShown() const;

  // The size of the clip view: the frame less the legacy scrollers that show.
  gfx::Size ContentSize() const;
  // Lays out the clip view again (after the document changed size).
  void Tile();

  void ScrollWheel(const Event& event) override;
  void ResizeSubviewsWithOldSize(gfx::Size oldSize) override;

 private:
  std::shared_ptr<ClipView> clip_;
  bool hasVertical_ = false;
  bool hasHorizontal_ = false;
  bool autohides_ = true;
  ScrollerStyle style_ = ScrollerStyle::kLegacy;
};

}  // namespace appkit
