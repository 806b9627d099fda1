#pragma once

#include <memory>

#include "platform/appkit/clip_view.h"
#include "platform/appkit/scroller.h"
#include "platform/appkit/view.h"

namespace appkit {

enum class ControlSize { kRegular = 0, kSmall = 1, kMini = 2, kLarge = 3 };
enum class ScrollerStyle { kLegacy = 0, kOverlay = 1 };

// A view that shows a document view through a clip view, with vertical and horizontal scrollers
// (Scroller subviews that show while needed) and a corner view where both meet (replaceable).
// Legacy scrollers take room from the clip view while they show; overlay scrollers float over
// it. A border (line or bezel, one point wide) is drawn round the edge and takes its room from the
// clip view and the scrollers. The scroll wheel and the scrollers scroll it. Owns its clip view,
// which owns the document view. Main thread.
class ScrollView : public View {
 public:
  explicit ScrollView(const gfx::Rect& frame = gfx::Rect());
  const char* ClassName() const override { return "ScrollView"; }
  ScrollView* AsScrollView() override { return this; }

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

  BorderType GetBorderType() const { return borderType_; }
  void SetBorderType(BorderType type);
  // The border's width on each side, in points (0 without a border).
  double BorderWidth() const;

  // The size of the clip view: the frame less the border and the legacy scrollers that show.
  gfx::Size ContentSize() const;
  // Lays out the clip view, the scrollers and the corner again (after the document changed
  // size).
  void Tile();
  // Sets the scrollers' values and knobs from the clip view's position.
  void ReflectScrolledClipView();

  Scroller* VerticalScroller() const { return vertical_.get(); }
  Scroller* HorizontalScroller() const { return horizontal_.get(); }
  // The view in the corner between the two scrollers; shown only while both show.
  View* CornerView() const { return corner_.get(); }
  void SetCornerView(std::shared_ptr<View> corner);
  // A strip at the top of the content area, above the clip view, as tall as its frame (a table's
  // header view); null removes it. Its client keeps its horizontal scrolling in step.
  View* HeaderView() const { return header_.get(); }
  void SetHeaderView(std::shared_ptr<View> header);

  void DrawRect(gfx::Canvas& canvas, const gfx::Rect& dirtyRect) override;
  void ScrollWheel(const Event& event) override;
  bool RespondsToAction(std::string_view action) const override;
  void PerformAction(std::string_view action, Responder* sender) override;
  void ResizeSubviewsWithOldSize(gfx::Size oldSize) override;

 private:
  // The document's scrollable extent along one axis (0 when it fits).
  double Overflow(bool vertical) const;
  // The frame's size less the border on both sides.
  gfx::Size InnerSize() const;
  double HeaderHeight() const { return header_ ? header_->Frame().Height() : 0; }

  std::shared_ptr<ClipView> clip_;
  std::shared_ptr<Scroller> vertical_;
  std::shared_ptr<Scroller> horizontal_;
  std::shared_ptr<View> corner_;
  std::shared_ptr<View> header_;
  bool hasVertical_ = false;
  bool hasHorizontal_ = false;
  bool autohides_ = true;
  ScrollerStyle style_ = ScrollerStyle::kLegacy;
  BorderType borderType_ = BorderType::kNoBorder;
};

}  // namespace appkit
