#pragma once

#include <vector>

#include "platform/appkit/window_delegate.h"

class LMacWindow;
class LResizable;

// Keeps a resizable window at a minimum size (the window classes that are made with
// CreateModeless and CreateModal carry one).
class LResizable {
 public:
  LResizable(LMacWindow* owner, int minWidthPixels, int minHeightPixels)
      : owner(owner), minWidth(minWidthPixels), minHeight(minHeightPixels) {}
  virtual ~LResizable() = default;

  LMacWindow* owner;
  int minWidth;
  int minHeight;
};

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
  // Escape (the cancel action) closes the window object.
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

  // appkit::WindowDelegate.
  bool WindowShouldClose(appkit::Window&) override;
  void Cancel(appkit::Window&) override;
  void WindowDidResize(appkit::Window&) override;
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
  float charWidthPixels_ = 0, charHeightPixels_ = 0, charWidthPoints_ = 0, charHeightPoints_ = 0;
  std::vector<LMacWindow*> embeddedWindows_;
};
