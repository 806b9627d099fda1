#pragma once

#include <cstdint>
#include <memory>

#include "gui/scroll/scroll_view.h"
#include "gui/window/window.h"

namespace appkit {
class View;
class Window;
}  // namespace appkit
namespace gfx {
class Canvas;
class Rect;
}  // namespace gfx
class LMacWindowManager;

// The base of windows that live inside another window's view (settings pages, wizard pages,
// embedded panes) and may scroll: with either scroll flag set before Create, the window's view is
// the document of a scroll container in the parent's view, bound to the window's LScrollView.
// The window is registered with the parent native window's manager (so that it shares the dialog
// unit) and leaves it when destroyed. OnInit stays for derived classes to provide. Owned by whoever
// made it (a sheet, a wizard); main thread only.
class LScrollWindow : public LWindow {
 public:
  LScrollWindow();
  ~LScrollWindow() override;

  void OnInit() override = 0;
  // Sends 'ahlp' to the window this one is embedded in.
  void OnHelp(uint32_t command) override;
  // Lays the controls out in the rectangle; when the content is taller (wider) than the visible
  // area the layout runs once more narrower (lower) by one scroller width, and the client area
  // grows to the content.
  void ArrangeControls(int x, int y, int width, int height) override;
  // Without scroll flags the window's own client size; with either flag the stored one.
  void GetClientSizePixels(int* w, int* h) const override;

  // Makes the window's view inside the parent's view and binds it (see the class comment).
  void Create(LWindow* parent);
  // Paints the window's view (its bounds given): an opaque window fills it with the window
  // background, another lets what lies below show through. The view draws through this.
  virtual void PaintWindow(gfx::Canvas& canvas, const gfx::Rect& bounds);
  // The view's frame changed: a window that does not scroll and is shown lays its controls out
  // for the new size (a scrolling one follows its container, see LayoutScrollContent).
  void ViewFrameDidChange();
  // Pixels: a zero width or height comes from the modal group owner's client size. A scrolling
  // window gives the size to its scroll view as content size; another sizes its view.
  void SetClientSize(int width, int height);
  // Marks the view and its direct subviews for redraw, each subview with everything below it.
  static void RedrawWithSubviews(appkit::View* view);

  // Places the window in the owner's view at the rectangle (pixels): a window that does not
  // scroll is moved there; a scrolling one frames its scroll container there, takes the room of
  // the scrollers that show from its client size and, when shown, lays its controls out (again
  // when a scroller came or went through that layout). Nothing without an owner.
  void LayoutScrollContent(int x, int y, int width, int height);
  // The same for a rectangle given by its corners {left, top, right, bottom}.
  void LayoutScrollRect(const int rect[4]);
  // LayoutScrollContent at (0, 0, width, height); a shown window that does not scroll also lays
  // its controls out there. How a page's content is laid out as it is built.
  void LayoutPageContent(int width, int height);
  // LayoutScrollContent over the scroll container's present frame, for a container that its
  // holder (a tab view) has placed. Nothing for a window that does not scroll.
  void LayoutInContainer();
  // The view that stands for the window in its parent: the scroll container, else the view.
  appkit::View* OuterView() const;

  LMacWindow* ScrollOwner() const { return ownerWindow_; }
  LScrollView& ScrollViewObject() { return scroll_; }
  bool IsOpaqueWindow() const { return opaque_; }
  // The scroller width (the regular overlay scroller) in this window's pixels.
  int ScrollerWidthPixels() const;

  // Set before Create.
  bool horizontalScroll = false;
  bool verticalScroll = false;
  bool Scrolls() const { return horizontalScroll || verticalScroll; }

 private:
  friend class LEmbeddedWindow;

  // The manager of the native window that shows this window, when it is one.
  LMacWindowManager* HostManager() const;
  // Leaves the manager's list of embedded windows.
  void Unregister();

  LMacWindow* ownerWindow_ = nullptr;
  LScrollView scroll_;
  int clientWidth_ = 0;
  int clientHeight_ = 0;
  bool opaque_ = true;
  bool relayingOut_ = false;            // ViewFrameDidChange's own layout is running
  std::weak_ptr<appkit::Window> host_;  // the native window whose manager lists this window
};
