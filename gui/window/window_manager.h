#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/appkit/notification_center.h"
#include "platform/appkit/window_delegate.h"
#include "platform/graphics/geometry.h"

namespace appkit {
class View;
}

class LMacWindow;
class LResizable;

// Keeps a resizable window at a minimum size (the window classes that are made with
// CreateModeless and CreateModal carry one), and turns the title bar's zoom and miniaturise into
// commands when it has them.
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
  // Whether the system may zoom `window`: yes unless the owner is alive, owns it and has a
  // command for the step (unzoom when zoomed, else zoom); that command is then sent instead.
  bool ShouldZoom(appkit::Window& window);
  // Sends the miniaturise command, when there is one.
  void Miniaturize(appkit::Window& window);

  LMacWindow* owner;
  int minWidth;
  int minHeight;
  int sizingMessageId = -1;
  int lastClientWidth = 0;
  int lastClientHeight = 0;
  uint32_t zoomCommand = 0;
  uint32_t unzoomCommand = 0;
  uint32_t miniaturizeCommand = 0;

 private:
  bool OwnsAlive(const appkit::Window& window) const;
};

// The edge or corner a resize from `before` to `after` (frames, origin bottom left) dragged:
// 1 left, 2 right, 3 top, 6 bottom, 4 top left, 5 top right, 7 bottom left, 8 bottom right, 0
// when it cannot be told.
int ResizeEdge(const gfx::Rect& before, const gfx::Rect& after);

// The controller of a window object's native window: its delegate, which turns the close box and
// Escape into the window object's Close, key changes and miniaturising into its hooks (and the
// commands set for them), and which closes and shows the native window for it. Owned by the
// window object (`manager`); it knows the window object (`llibWindow`, cleared when the object
// goes). Main thread only.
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
  // Called when the window object goes: unbinds it, unlinks the native window from its parent and
  // children, and closes the native window (a full-screen one once it has left full screen).
  void closeWindow();
  // Hides the window once its full-screen transition has ended.
  void hideAfterFullScreen() { hideAfterFullScreen_ = true; }
  // When the window has left full screen (and is neither closed nor hidden then): its frame is
  // set to this rectangle (screen points), once.
  void setWindowFrameOnExitingFullScreen(const gfx::Rect& frame) { frameAfterFullScreen_ = frame; }
  // When the window has left full screen (and no frame is to be set then): it is redrawn if
  // visible.
  void redrawWindowOnExitingFullScreen() { redrawAfterFullScreen_ = true; }
  // Commands sent to the window object when the application becomes active or inactive, and when
  // the window becomes or stops being key; 0 sends none.
  void handleAppActivation(uint32_t command);
  void handleAppDeactivation(uint32_t command);
  void setDidBecomeKeyCommand(uint32_t command) { didBecomeKeyCommand_ = command; }
  void setDidResignKeyCommand(uint32_t command) { didResignKeyCommand_ = command; }
  // Posts the notification with each view below `view` as object, each before its own subviews.
  static void notifySubviewsOfView(appkit::View* view, const char* name);

  // appkit::WindowDelegate.
  bool WindowShouldClose(appkit::Window&) override;
  void Cancel(appkit::Window&) override;
  gfx::Size WindowWillResizeToSize(appkit::Window&, gfx::Size proposed) override;
  void WindowDidResize(appkit::Window&) override;
  bool WindowShouldZoomToFrame(appkit::Window&, const gfx::Rect& newFrame) override;
  void WindowDidChangeBackingProperties(appkit::Window&, double oldScaleFactor) override;
  void WindowDidChangeOcclusionState(appkit::Window&) override;
  // The control library's field editor, made once for each client and given again each time it
  // asks: for a client with a paste command (its paste sends the command), a combo box (which
  // also gets it handed) and a text input; other clients get the window's default (null).
  appkit::View* WindowWillReturnFieldEditor(appkit::Window&, appkit::View* client) override;
  void WindowWillMiniaturize(appkit::Window&) override;
  void WindowDidDeminiaturize(appkit::Window&) override;
  void WindowDidBecomeKey(appkit::Window&) override;
  void WindowDidResignKey(appkit::Window&) override;
  // Entering full screen lays the controls out again on a later pass of the main queue.
  void WindowDidEnterFullScreen(appkit::Window&) override;
  void WindowWillExitFullScreen(appkit::Window&) override;
  // Leaving full screen runs the first pending step on a later pass of the main queue: the close,
  // else the hide, else the stored frame, else the deferred redraw.
  void WindowDidExitFullScreen(appkit::Window&) override;
  void WindowWillClose(appkit::Window&) override;

 private:
  // What both key changes do: the bubble tip hidden, UpdateUI and a redraw (`refresh`), the
  // window object's hook, the toolbar validated, the command, the paint control's focus.
  void KeyStatusChanged(appkit::Window& window, bool becameKey, bool refresh);
  // Marks the window's view for redrawing; while the window leaves full screen the redraw waits
  // until it has left.
  void Redraw();
  void HideBubbleTip();
  // Stores the command sent on the application's notification, observing it once.
  void ObserveApplication(const char* notification,
                          uint32_t* storedCommand,
                          appkit::ObserverId* observer,
                          uint32_t command);
  void RemoveAppObservers();
  // Panels of newer systems keep taking mouse events after they close: the panel is made to
  // ignore them and moved far off every screen.
  void ApplyClosedPanelWorkaround();

  appkit::Window* window_;
  LMacWindow* llibWindow_;
  // Lives as long as this manager: work queued on the main queue checks it first.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  LResizable* resizable_ = nullptr;
  bool escapeCloses_ = false;
  bool togglingFullScreenOut_ = false;
  bool hideAfterFullScreen_ = false;
  bool closeAfterFullScreen_ = false;
  bool redrawAfterFullScreen_ = false;
  gfx::Rect frameAfterFullScreen_;  // empty: none
  gfx::Rect previousFrame_;
  float charWidthPixels_ = 0, charHeightPixels_ = 0, charWidthPoints_ = 0, charHeightPoints_ = 0;
  std::vector<LMacWindow*> embeddedWindows_;
  uint32_t activationCommand_ = 0;
  uint32_t deactivationCommand_ = 0;
  uint32_t didBecomeKeyCommand_ = 0;
  uint32_t didResignKeyCommand_ = 0;
  appkit::ObserverId activationObserver_ = 0;
  appkit::ObserverId deactivationObserver_ = 0;
};
