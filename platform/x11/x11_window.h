#pragma once

#include <X11/Xlib.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/geometry.h"
#include "platform/graphics/image.h"

typedef struct _cairo_surface cairo_surface_t;

namespace appkit {

class Window;
class X11Presenter;
class X11SharedImage;

// The X window that shows one model window: a top-level window as large as the model's frame,
// our title bar drawn at its top (the main window's menu bar strip below it, x11_menu_bar.h), the
// model's drawn content below. It carries the properties a
// window manager reads (class, names, protocols, _MOTIF_WM_HINTS without decorations, size
// hints, type, WM_TRANSIENT_FOR for child windows, _NET_WM_STATE for full screen, maximised,
// minimised, above and modal, _NET_WM_USER_TIME 0 for a window mapped without the keyboard);
// windows at the pop-up menu level are override-redirect (and mapped again when another client
// unmaps one the model shows); a window that is not opaque is made on a visual with alpha when
// there is one (transparent while a compositing manager runs, on the window background otherwise),
// and one that ignores mouse events gets an empty input shape. Sync() brings the X side in line
// with the model; HandleEvent() takes what the server reports about the window (expose, configure,
// map, close requests, minimising by the window manager) back to the model. Owned by the presenter,
// one per model window that was ever shown; main thread.
class X11Window {
 public:
  X11Window(X11Presenter& presenter, Window& model);
  ~X11Window();
  X11Window(const X11Window&) = delete;
  X11Window& operator=(const X11Window&) = delete;

  Window& Model() const { return model_; }
  ::Window XId() const { return xid_; }
  bool IsMappedOnScreen() const { return viewable_; }
  // The model asked for the keyboard focus (it became key); granted on the next Sync once mapped.
  void WantFocus() { wantsFocus_ = true; }
  // Became key and asks for the focus once it is on the screen.
  bool WaitsToAskForFocus() const { return wantsFocus_; }
  // The whole window is to be drawn again.
  void MarkContentChanged() { contentChanged_ = true; }
  // The model drew these pixels of its content again (Window::LastDisplayedPixels): only they
  // are shown again, unless the whole window is. `opaque`: the model left every one of them
  // opaque (Window::LastDisplayOpaque).
  void AddContentDamage(const std::vector<gfx::Rect>& contentPixels, bool opaque);
  void MarkTitleBarChanged() {
    titleBarImage_ = gfx::Image();
    titleBarChanged_ = true;
  }

  void Sync();
  bool HandleEvent(XEvent& event);
  // Asks for the keyboard focus at once: through the window manager when one runs, else directly.
  // `forTheUser`: the request comes on the user's behalf from outside the program (another start
  // handing over), which a window manager honours as it would a pager's, with a timestamp of now.
  void RequestFocus(bool forTheUser = false);
  // Draws into the X window what changed since the last paint (title bar, menu bar strip, the
  // content's damaged pixels), or all of it.
  void Paint();

  // Device pixels per point.
  double Scale() const;
  // Height of our title bar in device pixels (0 without one).
  int TitleBarPixels() const;
  // Height of the menu bar strip below the title bar in device pixels (0 without one).
  int MenuBarPixels() const;
  // A position in the X window's pixels as a point in the model window's base coordinates: a
  // pixel's top-left corner, so that the top row of the content is at the content's height.
  gfx::Point BasePointFromPixels(double x, double y) const;

 private:
  bool WantsOverrideRedirect() const;
  // The X geometry for the model's frame: the frame plus the menu bar strip above it.
  gfx::Rect PixelsForModel() const;
  void Create();
  void Destroy();
  void SetProperties();
  void SetTitle();
  void SetSizeHints();
  void SetTransientFor();
  // Before a map: a window that shows without being the key window asks the window manager not
  // to give it the keyboard (_NET_WM_USER_TIME 0); a key window leaves the choice to it.
  void SetUserTimeForMap();
  void SyncStates();
  void ExternalConfigure(const gfx::Rect& rootPixels);
  void ReadWmState();
  // Empties the input shape of a window that ignores mouse events (and restores it).
  void SyncInputShape();
  // Cairo's surface of the window itself, made on first use.
  cairo_surface_t* XlibSurface();
  // Gives Cairo's surface of the window, where there is one, the window's size.
  void ResizeXlibSurface();
  // Whether a compositing manager blends windows with alpha (it owns _NET_WM_CM_S<screen>).
  bool CompositingManagerRuns() const;
  bool NeedsPaint() const;
  // The parts of the X window (pixels from its top-left corner) the next paint draws; all of it
  // when `whole`.
  // `contentOnly` tells whether they are all content damage (no bar, not the whole window).
  std::vector<gfx::Rect> AreasToPaint(bool whole, int width, int height, bool* contentOnly);
  // Draws title bar, menu bar strip and content, clipped to `areas`; with `opaqueContent` the
  // areas hold only opaque content pixels, copied as they are.
  void Compose(cairo_surface_t* target, const std::vector<gfx::Rect>& areas, bool opaqueContent);

  X11Presenter& presenter_;
  Window& model_;
  ::Window xid_ = 0;
  bool overrideRedirect_ = false;
  bool mapRequested_ = false;
  bool viewable_ = false;
  bool iconifyRequested_ = false;
  bool reparented_ = false;
  bool wantsFocus_ = false;
  bool contentChanged_ = true;            // the whole window is to be drawn
  bool titleBarChanged_ = true;           // the title bar is to be drawn
  std::vector<gfx::Rect> contentDamage_;  // content pixels drawn anew since the last paint
  bool contentDamageOpaque_ = false;      // every pixel of contentDamage_ is opaque
  gfx::Image menuBarImage_;
  std::string menuBarAppearance_;  // what menuBarImage_ shows (X11MenuBar::Appearance)
  std::string title_;
  ::Window transientFor_ = 0;
  std::vector<std::string> states_;
  gfx::Rect pixels_;                  // the X geometry as last requested or reported
  unsigned long lastMoveSerial_ = 0;  // request number of our last move or resize
  gfx::Image titleBarImage_;
  Visual* visual_ = nullptr;
  std::unique_ptr<X11SharedImage> sharedImage_;  // while the window exists
  cairo_surface_t* surface_ = nullptr;           // Cairo's, drawn on where no shared picture serves
  bool wantsAlpha_ = false;                      // made for a window that is not opaque
  bool argb_ = false;                            // on a 32-bit visual with alpha
  Colormap colormap_ = 0;                        // of that visual
  bool inputShapeEmpty_ = false;                 // clicks pass through to the window below
};

}  // namespace appkit
