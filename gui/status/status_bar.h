#pragma once

#include <cstdint>
#include <memory>

#include "gui/images/gui_image.h"
#include "gui/status/status_bar_painter.h"

namespace appkit {
class View;
}
class LCocoaProgressBarImpl;
class LMacWindow;

// The status strip along the bottom of a window: up to 8 parts from left to right, each with a
// text, a tooltip, an optional image and an optional command sent when the part is clicked, and
// an optional progress bar inside one part. Its painter draws it into the window's control 800;
// the progress bar is control 801. The window operations fill texts into the part records
// (SetStatusPartText). Every operation does nothing before Create or once the window's view is
// gone or unbound. A member of its window object; main thread only.
constexpr int kStatusBarMaxParts = 8;
constexpr int kStatusBarProgressControlId = 801;

struct LStatusBarPart {
  char text[260] = {};
  char tooltip[260] = {};
  uint32_t width = 2000;  // pixels
  LGuiImage image;        // may be empty
  int command = -1;       // sent when the part is clicked; -1: none
};

struct LStatusBar {
  LStatusBar() = default;
  // Releases the parts' images from the last to the first and unbinds the painter.
  virtual ~LStatusBar();
  LStatusBar(const LStatusBar&) = delete;
  LStatusBar& operator=(const LStatusBar&) = delete;

  // Makes control 800 in the window of `windowView` with the painter on it, one part as wide as
  // the client area, and lets the window place the strip at its bottom.
  void Create(appkit::View* windowView);
  // Parts from their right edges in pixels (-1: to the end of the bar); at most 8.
  void SetParts(int count, const int* rightEdges);
  void Show(bool show);
  // The part that holds the progress bar (made here as control 801); the part count grows to
  // include it. An index outside the 8 parts is ignored.
  void SetProgressPart(int part);
  void ShowProgress(bool show);
  // A fraction 0..1; the bar shows below 1 and hides at 1 or more.
  void SetProgress(double fraction);
  void SetProgressIndeterminate();
  void ClearProgress();
  void ClearPartImage(int part);
  // An index outside the 8 parts is ignored.
  void SetPartCommand(int part, int command);
  // Places the progress bar inside its part, at most `largestProgressWidth` pixels wide
  // (right-aligned then).
  void LayoutProgressBar();
  // The bar's tooltip becomes that of the part under x (pixels); a part without one clears it.
  void UpdateTooltipAt(int x);
  // The pointer left the bar.
  void ClearTooltip();
  // Sends the command of the part under x (pixels), when it has one.
  void ClickAt(int x);

  // The part under x (pixels from the bar's left), or -1.
  int PartAt(int x) const;
  // The window object of the bar's view; null before Create or once the view is gone or unbound.
  LMacWindow* BoundWindow() const;
  LCocoaProgressBarImpl* ProgressBar() const;

  LStatusBarPainter painter{this};
  appkit::View* view = nullptr;  // the owning window's view; null before Create
  LStatusBarPart parts[kStatusBarMaxParts];
  int partCount = 1;
  int progressPart = -1;          // -1: no progress bar
  int largestProgressWidth = -1;  // pixels; -1: no limit
  bool tooltipShown = false;
  bool shown = true;
  int reserved = -1;

 private:
  std::weak_ptr<appkit::View> viewRef_;
};

// The status bar linked to a window's view by Create; null for none.
LStatusBar* StatusBarOfView(const appkit::View* view);
