#pragma once

#include <memory>

#include "gui/controls/scroll_container.h"

namespace appkit {
class View;
}
class LCocoaViewBase;
class LCustomCocoaScrollView;

// Binds a scroll container (LCustomCocoaScrollView) and its document view to the window whose
// view holds the container, and converts between that window's device pixels and the scroll
// view's points (points = pixels / the window's backing scale). The content size is what the
// document should at least be, in pixels. Binding happens once; until then every operation does
// nothing. The views belong to the window's view tree and are only observed here (a container
// that goes away leaves the object inert). Main thread only.
class LScrollView : public LScrollContainerClient {
 public:
  LScrollView() = default;
  ~LScrollView() override;
  LScrollView(const LScrollView&) = delete;
  LScrollView& operator=(const LScrollView&) = delete;

  // Binds to the window's control `id` when it is a scroll container with a toolkit document
  // view; otherwise makes a container with that id the size of the window's view, adds it to
  // the view and binds it, with a paint-control document view when the id is below 1.
  void EmbedControl(LMacWindow* window, int id);
  // The document view: a new paint-control view (id 0) for an id below 1, else the window's
  // toolkit view of that id; nothing for an id that names no toolkit view.
  void SetDocumentView(int id);
  // Binds only while unbound, when `scrollView` is a scroll container in the window's view whose
  // document view is `documentView`.
  bool AttachScrollView(LMacWindow* window, appkit::View* scrollView, LCocoaViewBase* documentView);

  // The container's frame in pixels (rounded half up); all 0 without one. For a window with a
  // native window of its own, y moves down by its title-bar height.
  void GetFrame(int* x, int* y, int* width, int* height) const;
  // Stores the content size; the document becomes at least that large and at least as large as
  // the container's visible area.
  void SetContentSize(int widthPixels, int heightPixels);
  // Scrolls vertically to y (pixels) and keeps the horizontal position.
  void ScrollTo(int yPixels);
  // The document view's size in pixels (truncated).
  int GetContentWidth() const;
  int GetContentHeight() const;
  // Moves the container to the rectangle (pixels) and sizes the document to the larger of the
  // stored content size and the rectangle.
  void SetDocumentSize(int x, int y, int width, int height);

  // Whether the vertical (horizontal) scroller takes room now: present, not hidden, and the
  // document is longer than the visible area along that axis.
  bool VerticalScrollerWidth() const;
  bool HorizontalScrollerHeight() const;
  // The visible area in pixels (truncated).
  int GetVisibleWidth() const;
  int GetVisibleHeight() const;

  // Forgets the views and the window (the container no longer reports to this object).
  void Detach();

  LCustomCocoaScrollView* ScrollContainer() const;
  LCocoaViewBase* DocumentView() const;

  // LScrollContainerClient.
  void MoveScrollView(int x, int y, int width, int height) override;
  void ScrollPositionChanged() override {}
  LMacWindow* OwnerWindow() const override;

 private:
  void Bind(LMacWindow* window, LCustomCocoaScrollView* scrollView);
  double Scale() const;
  // Redraws the container and the document.
  void Redraw() const;

  LMacWindow* window_ = nullptr;
  int contentWidth_ = 0;
  int contentHeight_ = 0;
  std::weak_ptr<appkit::View> scrollView_;
  std::weak_ptr<appkit::View> documentView_;
};
