/*
 * Keeps the state of a window's status strip and turns it into part widths, tooltips, commands and
 * the frame of a progress bar. Create has to come first: it adds the strip, attaches the painter
 * and links the bar to the window's view. The operations after that look the window up again
 * through a weak reference and return early when it is gone. The painter reads the parts from here
 * and passes pointer events back. Part widths and x positions are in pixels, view frames in
 * points, so the backing scale converts between them.
 */
#include "gui/status/status_bar.h"

#include <algorithm>
#include <cmath>

#include "gui/binding/association_keys.h"
#include "gui/binding/view_binding.h"
#include "gui/byid/control_creation.h"
#include "gui/byid/control_views.h"
#include "gui/commands/command_delivery.h"
#include "gui/controls/progress_bar.h"
#include "gui/paint/paint_control_view.h"
#include "gui/placement/client_area.h"
#include "gui/window/mac_window.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/view.h"

namespace {

// On a window's view: the LStatusBar made for it.
const LAssociationKey kStatusBarKey{"status bar"};

constexpr double kProgressBarHeightPoints = 6;

// The bound is the size of the array, not partCount, so a command can be set for a part that
// SetParts has yet to bring into use.
bool ValidPart(int part) {
  return part >= 0 && part < kStatusBarMaxParts;
}

}  // namespace

LStatusBar::~LStatusBar() {
  for (int i = kStatusBarMaxParts - 1; i >= 0; --i)
    parts[i].image.Release();
  painter.font = LGuiFont();
  painter.Detach();
  // A later bar may have taken over the link on the same view, so it is cleared only while it
  // still points here. The link is a raw pointer and would dangle if it stayed.
  if (std::shared_ptr<appkit::View> bound = viewRef_.lock();
      bound && StatusBarOfView(bound.get()) == this)
    bound->SetAssociatedPointer(&kStatusBarKey, nullptr);
}

LMacWindow* LStatusBar::BoundWindow() const {
  const std::shared_ptr<appkit::View> bound = viewRef_.lock();
  return bound ? WindowOfView(bound.get()) : nullptr;
}

// Looks the control up by its id at each call, so no stored pointer can outlive the view. The
// class name is compared before the cast, as the id alone says nothing about the type.
LCocoaProgressBarImpl* LStatusBar::ProgressBar() const {
  LMacWindow* window = BoundWindow();
  appkit::View* control = window ? window->GetControlView(kStatusBarProgressControlId) : nullptr;
  return control && std::string_view(control->ClassName()) == "LCocoaProgressBarImpl"
             ? static_cast<LCocoaProgressBarImpl*>(control)
             : nullptr;
}

void LStatusBar::Create(appkit::View* windowView) {
  APPKIT_CHECK_MAIN_THREAD();
  LMacWindow* window = WindowOfView(windowView);
  if (!window || !window->GetView())
    return;
  int clientWidth = 0, clientHeight = 0;
  window->GetClientSizePixels(&clientWidth, &clientHeight);
  const double scale = window->BackingScale();
  auto strip = std::make_shared<LCocoaPaintControlImpl>(
      gfx::Rect(0, 0, clientWidth / scale, kStatusStripHeightPoints), kStatusStripControlId,
      window);
  window->GetView()->AddSubview(strip);
  painter.Attach(window, kStatusStripControlId);
  LGuiFont::FromControlSized(&painter.font, nullptr, 0, false, false);
  view = windowView;
  viewRef_ = windowView->weak_from_this();
  parts[0].width = static_cast<uint32_t>(std::max(0, clientWidth));
  windowView->SetAssociatedPointer(&kStatusBarKey, this);
  int x = 0, y = 0, w = 0, h = 0;
  // The four results are not used; the call is made for the placing of the strip, which was added
  // at y 0 above.
  GetClientArea(*window, &x, &y, &w, &h);
}

void LStatusBar::SetParts(int count, const int* rightEdges) {
  APPKIT_CHECK_MAIN_THREAD();
  appkit::View* strip = painter.GetBoundView();
  if (!BoundWindow() || !strip || !rightEdges)
    return;
  count = std::clamp(count, 0, kStatusBarMaxParts);
  const int barWidth = static_cast<int>(strip->Bounds().Width() * BoundWindow()->BackingScale());
  // In a 400-pixel bar the edges 100, 50, -1 give 100, then max(0, 50 - 100) = 0, then the
  // remaining 300. With 300, 500, -1 the second part gets 200 and remaining falls to -100, so the
  // last part gets 0.
  int used = 0;
  int remaining = barWidth;
  for (int i = 0; i < count; ++i) {
    // A part never gets a negative width, also when earlier edges lie beyond the bar.
    const int width =
        rightEdges[i] == -1 ? std::max(0, remaining) : std::max(0, rightEdges[i] - used);
    parts[i].width = static_cast<uint32_t>(width);
    remaining -= width;
    used += width;
  }
  partCount = count;
  if (ValidPart(progressPart) && ProgressBar())
    LayoutProgressBar();
  painter.Redraw();
}

void LStatusBar::Show(bool show) {
  APPKIT_CHECK_MAIN_THREAD();
  if (!BoundWindow())
    return;
  ShowControlView(painter.GetBoundView(), show);
  shown = show;
}

void LStatusBar::SetProgressPart(int part) {
  APPKIT_CHECK_MAIN_THREAD();
  LMacWindow* window = BoundWindow();
  if (!window || !ValidPart(part))
    return;
  progressPart = part;
  // Parts added this way keep the width in their record, 2000 pixels unless it was set before.
  if (part >= partCount)
    partCount = part + 1;
  if (!ProgressBar())
    CreateProgressBar(window, kStatusBarProgressControlId, 0, 0, 0);
  LayoutProgressBar();
}

void LStatusBar::ShowProgress(bool show) {
  APPKIT_CHECK_MAIN_THREAD();
  LCocoaProgressBarImpl* bar = ProgressBar();
  if (!bar)
    return;
  ShowControlView(bar, show);
  if (!show)
    painter.Redraw();
}

void LStatusBar::SetProgress(double fraction) {
  APPKIT_CHECK_MAIN_THREAD();
  LCocoaProgressBarImpl* bar = ProgressBar();
  if (!bar)
    return;
  bar->setDoubleValue(bar->MinValue() + fraction * (bar->MaxValue() - bar->MinValue()));
  // Showing or hiding redraws the status bar: only when the bar's visibility changes.
  if (bar->IsHidden() != (fraction >= 1.0))
    ShowProgress(fraction < 1.0);
}

void LStatusBar::SetProgressIndeterminate() {
  APPKIT_CHECK_MAIN_THREAD();
  if (LCocoaProgressBarImpl* bar = ProgressBar())
    bar->enableIndeterminate(true);
}

void LStatusBar::ClearProgress() {
  APPKIT_CHECK_MAIN_THREAD();
  if (LCocoaProgressBarImpl* bar = ProgressBar())
    bar->enableIndeterminate(false);
}

void LStatusBar::ClearPartImage(int part) {
  APPKIT_CHECK_MAIN_THREAD();
  if (!BoundWindow())
    return;
  if (part >= 0 && part < partCount)
    parts[part].image.Release();
  painter.Redraw();
}

void LStatusBar::SetPartCommand(int part, int command) {
  APPKIT_CHECK_MAIN_THREAD();
  if (!BoundWindow() || !ValidPart(part))
    return;
  parts[part].command = command;
}

void LStatusBar::LayoutProgressBar() {
  APPKIT_CHECK_MAIN_THREAD();
  LMacWindow* window = BoundWindow();
  LCocoaProgressBarImpl* bar = ProgressBar();
  if (!window || !bar || !ValidPart(progressPart))
    return;
  int left = 0;
  for (int i = 0; i < progressPart; ++i)
    left += static_cast<int>(parts[i].width);
  // With a character width of 8 pixels the margin is 10, so a part 150 wide leaves 150 - 20 - 7 =
  // 123. A limit of 50 then gives a shift of 73, which puts the bar's right end where the
  // unlimited bar would end.
  const int margin = static_cast<int>(std::lround(1.25 * window->charWidthPixels));
  const int available = static_cast<int>(parts[progressPart].width) - 2 * margin - 7;
  int width = available;
  int shift = 0;
  if (largestProgressWidth != -1 && available > largestProgressWidth) {
    width = largestProgressWidth;
    shift = available - largestProgressWidth;
  }
  const double scale = window->BackingScale();
  const appkit::View* strip = painter.GetBoundView();
  const gfx::Rect stripFrame = strip ? strip->Frame() : gfx::Rect();
  const double y =
      stripFrame.Y() + static_cast<int>((stripFrame.Height() - kProgressBarHeightPoints) / 2);
  // The x position and width are pixels and need the scale; y and the height are points already.
  bar->SetFrame(gfx::Rect((left + margin + shift) / scale, y, std::max(0, width) / scale,
                          kProgressBarHeightPoints));
  bar->SetNeedsDisplay(true);
}

// A part covers its left edge but not its right one: with widths 100 and 150, x 100 is in part 1.
// A part of width 0 is passed over, and an x left of the bar falls to the first part that has a
// width or starts the row.
int LStatusBar::PartAt(int x) const {
  int right = 0;
  for (int i = 0; i < partCount; ++i) {
    right += static_cast<int>(parts[i].width);
    if (x < right)
      return i;
  }
  return -1;
}

void LStatusBar::UpdateTooltipAt(int x) {
  APPKIT_CHECK_MAIN_THREAD();
  appkit::View* strip = painter.GetBoundView();
  if (!BoundWindow() || !strip)
    return;
  const int part = PartAt(x);
  if (part >= 0 && parts[part].tooltip[0] != '\0') {
    strip->SetToolTip(parts[part].tooltip);
    tooltipShown = true;
  } else {
    ClearTooltip();
  }
}

void LStatusBar::ClearTooltip() {
  APPKIT_CHECK_MAIN_THREAD();
  appkit::View* strip = painter.GetBoundView();
  if (!BoundWindow() || !strip || !tooltipShown)
    return;
  strip->SetToolTip("");
  tooltipShown = false;
}

void LStatusBar::ClickAt(int x) {
  APPKIT_CHECK_MAIN_THREAD();
  LMacWindow* window = BoundWindow();
  if (!window)
    return;
  const int part = PartAt(x);
  if (part >= 0 && parts[part].command != -1)
    SendCommandToWindow(window, static_cast<uint32_t>(parts[part].command));
}

LStatusBar* StatusBarOfView(const appkit::View* view) {
  return view ? static_cast<LStatusBar*>(view->AssociatedPointer(&kStatusBarKey)) : nullptr;
}
