#pragma once

#include <cstdint>
#include <memory>

#include "platform/appkit/scroll_view.h"

class LScrollContainerClient;

// The corner between a scroll container's two scrollers: the window background colour.
class LScrollerCornerView : public appkit::View {
 public:
  explicit LScrollerCornerView(const gfx::Rect& rect) : appkit::View(rect) {}
  const char* ClassName() const override { return "LScrollerCornerView"; }
  void DrawRect(gfx::Canvas& canvas, const gfx::Rect& dirtyRect) override;
};

// The scroll container of list, edit and paint-control views and of scrolling embedded windows:
// a flipped scroll view with the control id as tag, both scrollers (hidden while not needed),
// legacy scroller style and an LScrollerCornerView in the corner. It stands for its document
// view when enabled or disabled, tells its bound scroll object (LScrollContainerClient) when it
// scrolls, and can be set to pass the scroll wheel on. Owned by the window's view; main thread.
class LCustomCocoaScrollView : public appkit::ScrollView {
 public:
  LCustomCocoaScrollView(const gfx::Rect& rect, int cid);
  ~LCustomCocoaScrollView() override;
  const char* ClassName() const override { return "LCustomCocoaScrollView"; }
  bool IsFlipped() const override { return true; }

  // The document view; hasSubView becomes true.
  void setSubView(std::shared_ptr<appkit::View> view);
  bool hasSubView() const { return hasSubView_; }
  LScrollerCornerView* cornerView() const { return corner_; }

  // Enables or disables the document view and both scrollers.
  void SetEnabled(bool enabled) override;
  // The document view's state; true without one.
  bool IsEnabled() const override;

  LScrollContainerClient* llibScrollView() const { return scrollView_; }
  void setLlibScrollView(LScrollContainerClient* client) { scrollView_ = client; }
  bool isIgnoringScrollWheel() const { return ignoreScrollWheel_; }
  void setIgnoreScrollWheel(bool ignore) { ignoreScrollWheel_ = ignore; }

  // The clip view scrolled: the bound scroll object hears of it, a scroll window's scroll hooks
  // run, and the visible subviews of the document are redrawn.
  void boundsDidChange();
  // The corner shows only while both scrollers are present and shown.
  void frameDidChange();

  void ScrollWheel(const appkit::Event& event) override;

 private:
  bool hasSubView_ = false;
  LScrollerCornerView* corner_ = nullptr;
  LScrollContainerClient* scrollView_ = nullptr;
  bool ignoreScrollWheel_ = false;
  uint64_t boundsObserver_ = 0;
  uint64_t frameObserver_ = 0;
};

// The view as an LCustomCocoaScrollView, or null.
LCustomCocoaScrollView* AsCustomScrollView(appkit::View* view);
