#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "platform/appkit/window_delegate.h"
#include "platform/graphics/geometry.h"

namespace appkit {
class FieldEditor;
}

class LMacWindow;
class LResizable;

// Keeps a resizable window at a minimum size (the window classes that are made with
// CreateModeless and CreateModal carry one).
class LResizable {
 public:
  LResizable(LMacWindow* owner, int minWidthPixels, int minHeightPixels)
      : owner(owner), minWidth(minWidthPixels), minHeight(minHeightPixels) {}
  virtual ~LResizable() = default;

  // After a user resize from `previousFrame`: with a sizing message id (not negative), the window
  // gets that message with the dragged edge (ResizeEdge) and the address of the new frame as a
  // desktop-pixel rectangle (gfx::Rect), which it may change; then the controls are laid out
  // again when the client size changed, and the window is redrawn.
  void Resize(appkit::Window& window, const gfx::Rect& previousFrame);

  LMacWindow* owner;
  int minWidth;
  int minHeight;
  int sizingMessageId = -1;
  int lastClientWidth = 0;
  int lastClientHeight = 0;
};

// The edge or corner a resize from `before` to `after` (frames, origin bottom left) dragged:
// 1 left, 2 right, 3 top, 6 bottom, 4 top left, 5 top right, 7 bottom left, 8 bottom right, 0
// when it cannot be told.
int ResizeEdge(const gfx::Rect& before, const gfx::Rect& after);

// The controller of a window object's native window: its delegate, which turns the close box and
// Escape into the window object's Close, key changes and miniaturising into its hooks, and which
// closes and shows the native window for it. Owned by the window object (`manager`); it knows the
// window object (`llibWindow`, cleared when the object goes). Main thread only.
class LMacWindowManager : public appkit::WindowDelegate {
 public:
  LMacWindowManager(appkit::Window& window, LMacWindow* llibWindow);
  ~LMacWindowManager() override;

  LMacWindow* llibWindow() const { return llibWindow_; }
  void setLlibWindow(LMacWindow* window) { llibWindow_ = window; }
  // Escape (the cancel action) that the content view's key handler does not take sends 'not!'.
  void setEscapeCloses(bool on) { escapeCloses_ = on; }
  void setResizableHandler(LResizable* handler);
  // Lays the controls out for the content view's current size (LWindow::ArrangeControls).
  void relayoutControls();
  void showWindow();
  // Measures the dialog unit again and copies it into the window object and every window
  // embedded in it: points from the system font, pixels by the window's backing scale while it is
  // on a screen (otherwise the pixel values stay as they were). The constructor calls it.
  void updateCharacterSize();
  // The window objects embedded in this window (pages, scroll windows); not owned: an embedded
  // window removes itself when it is destroyed.
  void addEmbeddedWindow(LMacWindow* window);
  // Removes the first entry equal to the window.
  void removeEmbeddedWindow(LMacWindow* window);
  const std::vector<LMacWindow*>& embeddedWindows() const { return embeddedWindows_; }
  float charWidthPixels() const { return charWidthPixels_; }
  float charHeightPixels() const { return charHeightPixels_; }
  float charWidthPoints() const { return charWidthPoints_; }
  float charHeightPoints() const { return charHeightPoints_; }
  void closeWindow();
  // Hides the window once its full-screen transition has ended.
  void hideAfterFullScreen() { hideAfterFullScreen_ = true; }
  // When the window has left full screen (and is neither closed nor hidden then): its frame is
  // set to this rectangle (screen points), once.
  void setWindowFrameOnExitingFullScreen(const gfx::Rect& frame) { frameAfterFullScreen_ = frame; }
  // When the window has left full screen (and no frame is to be set then): it is redrawn if
  // visible.
  void redrawWindowOnExitingFullScreen() { redrawAfterFullScreen_ = true; }

  // appkit::WindowDelegate.
  bool WindowShouldClose(appkit::Window&) override;
  void Cancel(appkit::Window&) override;
  gfx::Size WindowWillResizeToSize(appkit::Window&, gfx::Size proposed) override;
  void WindowDidResize(appkit::Window&) override;
  void WindowDidChangeBackingProperties(appkit::Window&, double oldScaleFactor) override;
  // Text inputs get an editor of their own, the same one each time; other clients the window's
  // default.
  appkit::View* WindowWillReturnFieldEditor(appkit::Window&, appkit::View* client) override;
  void WindowWillMiniaturize(appkit::Window&) override;
  void WindowDidDeminiaturize(appkit::Window&) override;
  void WindowDidBecomeKey(appkit::Window&) override;
  void WindowDidResignKey(appkit::Window&) override;
  void WindowDidExitFullScreen(appkit::Window&) override;
  void WindowWillClose(appkit::Window&) override;

 private:
  appkit::Window* window_;
  LMacWindow* llibWindow_;
  LResizable* resizable_ = nullptr;
  bool escapeCloses_ = false;
  bool hideAfterFullScreen_ = false;
  bool closeAfterFullScreen_ = false;
  bool redrawAfterFullScreen_ = false;
  gfx::Rect frameAfterFullScreen_;  // empty: none
  gfx::Rect previousFrame_;
  std::vector<std::pair<appkit::View*, std::shared_ptr<appkit::FieldEditor>>> fieldEditors_;
  float charWidthPixels_ = 0, charHeightPixels_ = 0, charWidthPoints_ = 0, charHeightPoints_ = 0;
  std::vector<LMacWindow*> embeddedWindows_;
};
