#pragma once

#include "gui/window/window.h"

namespace appkit {
class View;
}
class LMacWindow;

// The client area of a window in device pixels: its view less the toolbar strip at the top and
// the status strip (control 800, 30 points high) at the bottom. Main thread only.

// The view's frame size times the backing scale, rounded half up; a window with a native window
// of its own adds the toolbar strip to the height (the whole content area).
void GetClientSize(const LMacWindow& window, int* width, int* height);
// The height of the toolbar strip above the view: 0 unless the view is its window's content view
// and the window shows a toolbar; then the content height that the frame and style allow less the
// view's height, in single precision, times the backing scale, truncated.
int GetToolbarHeight(appkit::View* view);

// The main window's notice bar as the client area reads it; the bar itself comes with the main
// window. It is found through the main window's view (SetInfoBarOfView).
class LInfoBarFields {
 public:
  // The bar is configured to be shown.
  virtual bool IsConfiguredToShow() const = 0;
  // The view of the bar's owner; the bar counts only while that view is bound to a window object.
  virtual appkit::View* OwnerView() const = 0;
  virtual bool IsShown() const = 0;
  virtual int PendingNoticeCount() const = 0;
  // Lays the bar out again for the new client area.
  virtual void LayOutAgain() = 0;

 protected:
  ~LInfoBarFields() = default;
};
// Attaches the bar to the view (null detaches it); the view does not own it.
void SetInfoBarOfView(appkit::View& view, LInfoBarFields* bar);
LInfoBarFields* InfoBarOfView(const appkit::View* view);

// The rectangle for a main window's controls: x 0, y the toolbar strip's height, the client size
// less the status strip, which is moved to the bottom (0, height - s, width, s) with
// s = trunc(30 x scale). While the window's notice bar is configured to show but its owner is not
// shown or not bound, the strip's height stays in the area; a bar with pending notices is laid out
// again.
void GetClientArea(LMacWindow& window, int* x, int* y, int* width, int* height);

// A main window class: its client-area operation (GetClientArea above unless overridden) decides
// where its controls go.
class LClientAreaWindow : public LWindow {
 public:
  virtual void GetClientArea(int* x, int* y, int* width, int* height) {
    ::GetClientArea(*this, x, y, width, height);
  }
};
// The main window's relayout on resize: asks the window's client area, then ArrangeControls
// there.
void RelayoutMain(LClientAreaWindow& window);
