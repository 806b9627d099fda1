/*
 * Runs a bar that the user drags between two panes. A press takes the shared mouse capture and
 * stores the grab offset; each captured move turns the pointer into a container coordinate, lets
 * SetSplitterPosition clamp it against the total length and move the control, and then has the
 * window laid out again. Positions are in pixels, while view frames are in points and are scaled
 * first.
 */
#include "gui/drawn/splitter.h"

#include <algorithm>
#include <cmath>

#include "gui/byid/control_access.h"
#include "gui/fonts/character_unit.h"
#include "gui/fullscreen/title_bar_height.h"
#include "gui/paint/paint_context.h"
#include "gui/views/mouse_capture.h"
#include "gui/window/mac_window.h"
#include "gui/window/window_content_view.h"
#include "gui/window/window_manager.h"
#include "platform/appkit/cursor.h"
#include "platform/appkit/view.h"

LSplitter::LSplitter() : colour(LGuiColorAlpha::FromHexText("333333")) {}

int LSplitter::TotalLength() const {
  if (fixedTotal > 0)
    return fixedTotal;
  LMacWindow* window = GetWindow();
  if (!window)
    return 0;
  int w = 0, h = 0;
  window->GetClientSizePixels(&w, &h);
  if (window->window)
    h -= GetWindowTitleBarHeight(window->GetView());
  // The strip's height is in points, so the backing scale brings it to the pixels of h.
  if (window->GetControlView(kStatusStripControlId))
    h -= static_cast<int>(kStatusStripHeightPoints * window->BackingScale());
  return h;
}

void LSplitter::SetSplitterPosition(int position) {
  const int total = TotalLength();
  const double low = minimum * total, high = maximum * total;
  // With a total of 200 and fractions of 0.2 and 0.7, a request for 500 is cut to 140 and one for
  // -500 is raised to 40. The cast drops any fraction.
  position_ = static_cast<int>(std::max(low, std::min<double>(position, high)));
  // A total of 0 gives a ratio of 0 instead of a division by zero.
  ratio_ = total > 0 ? static_cast<double>(position_) / total : 0;
  // Position and ratio are already stored, so they hold even while the bar has no window or view
  // to move.
  LMacWindow* window = GetWindow();
  appkit::View* view = GetBoundView();
  if (!window || !view)
    return;
  int clientW = 0, clientH = 0;
  window->GetClientSizePixels(&clientW, &clientH);
  const int thickness = static_cast<int>(std::lround(window->charWidthPixels));
  const int id = static_cast<int>(view->Tag());
  if (movesHorizontally)
    MoveControl(window, id, position_, fixedOffset, thickness, length > 0 ? length : clientH);
  else
    MoveControl(window, id, fixedOffset, position_, length > 0 ? length : clientW, thickness);
}

int LSplitter::ContainerCoordinate(int32_t x, int32_t y) const {
  appkit::View* view = GetBoundView();
  if (!view)
    return movesHorizontally ? x : y;
  // The event's coordinates are relative to the bar, so the bar's own origin is added, in pixels.
  const double s = backingScale;
  return movesHorizontally ? static_cast<int>(view->Frame().X() * s) + x
                           : static_cast<int>(view->Frame().Y() * s) + y;
}

void LSplitter::OnLButtonDown(int32_t x, int32_t y) {
  LCocoaMouseCaptureImpl::sharedMouseCapture().setCapture(&mouseHandler, DrawingView());
  dragging_ = true;
  // Keeps the bar from jumping to the pointer: a bar at 50 grabbed at 53 stores -3, and a pointer
  // at 73 then puts it at 70.
  grabOffset_ = position_ - ContainerCoordinate(x, y);
}

void LSplitter::OnMouseMove(int32_t x, int32_t y) {
  // If another handler holds the capture, moves leave the bar alone even while dragging_ is set.
  if (dragging_ && LCocoaMouseCaptureImpl::sharedMouseCapture().getCapture() == &mouseHandler) {
    SetSplitterPosition(ContainerCoordinate(x, y) + grabOffset_);
    Relayout();
  }
  UpdateCursor();
}

void LSplitter::OnLButtonUp(int32_t, int32_t) {
  dragging_ = false;
  LCocoaMouseCaptureImpl& capture = LCocoaMouseCaptureImpl::sharedMouseCapture();
  // Releases only this bar's own capture, never one that another handler holds.
  if (capture.getCapture() == &mouseHandler) {
    capture.releaseCapture();
    Invalidate();
  }
}

void LSplitter::UpdateCursor() const {
  const int total = TotalLength();
  const double low = minimum * total, high = maximum * total;
  std::shared_ptr<appkit::Cursor> cursor;
  // Must come first: a bar held at equal limits would also pass the next test and get a one-way
  // cursor.
  if (low == position_ && high == position_)
    cursor = appkit::Cursor::Arrow();
  else if (position_ <= low)
    cursor = movesHorizontally ? appkit::Cursor::ResizeRight() : appkit::Cursor::ResizeDown();
  else if (position_ >= high)
    cursor = movesHorizontally ? appkit::Cursor::ResizeLeft() : appkit::Cursor::ResizeUp();
  else
    cursor = movesHorizontally ? appkit::Cursor::ResizeLeftRight() : appkit::Cursor::ResizeUpDown();
  cursor->Set();
}

void LSplitter::Relayout() const {
  LMacWindow* window = GetWindow();
  if (!window)
    return;
  if (window->manager)
    window->manager->relayoutControls();
  else
    window->RelayoutControls();
}

void LSplitter::Paint(LPaintContext& context) {
  context.FillRect(0, 0, width, height, colour);
}
