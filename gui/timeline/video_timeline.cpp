/*
 * Keeps a visible range and a current position over a longer length, and turns pointer and wheel
 * input into scrolling, zooming, seeking and marker drags. The range operations end in
 * SetSelection, which keeps viewStart, viewEnd and viewSpan consistent; the pixel conversions rely
 * on that span and on the extent set by OnSizeChanged. A button press starts a drag and takes the
 * mouse capture. Moves just arm a timer, whose firing runs OnHover for dragging, cursor and tips.
 * Button up or leaving the control ends the drag, and the listener is called synchronously along
 * the way.
 */
#include "gui/timeline/video_timeline.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/time/time_text.h"
#include "gui/menus/menu_holder.h"
#include "gui/menus/popup_menu.h"
#include "gui/messages/bubble_tips.h"
#include "gui/views/mouse_capture.h"
#include "gui/views/mouse_handler.h"
#include "gui/window/window.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/application.h"
#include "platform/appkit/cursor.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/text/text_view.h"
#include "platform/appkit/text_field.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"

namespace {

constexpr int64_t kLargestRangeEnd = 2147483647;
constexpr int64_t kHoverDelayMs = 30;
// A click this close to the position's pixel takes the position itself.
constexpr int32_t kPositionSlop = 2;
constexpr double kMarkerToleranceCharWidths = 1.375;
constexpr int kZoomIn = 20;
constexpr int kZoomOut = 30;
constexpr int kZoomFull = 40;
// A wheel line is 8 units of delta, and scrolling counts 120 units to the visible span.
constexpr int32_t kWheelLine = 8;
constexpr int64_t kScrollUnitsPerSpan = 120;
constexpr double kZoomPixelsPerLine = 150;

// n / d rounded to the nearest integer, halves away from zero (d > 0).
int64_t RoundedDivide(int64_t n, int64_t d) {
  // Integer division truncates towards zero, so half the divisor is added with the sign of n: 7 /
  // 2 gives 4 and -7 / 2 gives -4.
  const int64_t half = d / 2;
  return (n + (n < 0 ? -half : half)) / d;
}

// Editing text (a text field's editor, an editable text view) or a rich-text view keeps the focus
// when the pointer crosses the timeline.
bool KeepsFocus(const appkit::Responder* first, const appkit::Window& window) {
  // The window itself can be the first responder and is not a view, so it has to be ruled out
  // before the cast below.
  if (!first || first == &window)
    return false;
  const auto* view = static_cast<const appkit::View*>(first);
  const char* name = view->ClassName();
  for (const char* editor : {"FieldEditor", "LCocoaTextInputFieldEditor"}) {
    if (std::strcmp(name, editor) == 0)
      return true;
  }
  for (const char* field : {"TextField", "LCocoaTextInputImpl", "LCocoaTextInputPasswdImpl"}) {
    // The class name stands in for a type check, so the cast holds only while views with these
    // names are text fields.
    if (std::strcmp(name, field) == 0)
      return static_cast<const appkit::TextField*>(view)->IsEditable();
  }
  for (const char* text : {"TextView", "LCocoaEditViewImpl"}) {
    if (std::strcmp(name, text) == 0) {
      const auto* textView = static_cast<const appkit::TextView*>(view);
      return textView->IsEditable() || textView->IsRichText();
    }
  }
  return false;
}

void SetPointingHandCursor() {
  appkit::Cursor::PointingHand()->Set();
}

void SetArrowCursor() {
  appkit::Cursor::Arrow()->Set();
}

}  // namespace

VideoTimeline::VideoTimeline(bool hideHandle) : showHandle(!hideHandle) {
  if (hideHandle) {
    majorTickLength = 3;
    minorTickLength = 1;
  }
}

VideoTimeline::~VideoTimeline() {
  // The panel belongs to the window and may outlive this slot.
  if (auto* panel = static_cast<LBubbleTipPanel*>(tip.tooltip)) {
    // The panel's pointer back to tip is cleared because tip is a member and dies with this
    // object.
    panel->Hide();
    panel->bubble = nullptr;
    tip.tooltip = nullptr;
  }
  // The timer's callback captures this, so it must be gone before the object is.
  CancelHoverTimer();
  Detach();
}

void VideoTimeline::Attach(LWindow* owner, int id) {
  LPaintControl::Attach(owner, id);
  // The owner is kept only when attaching gave the control a window; otherwise window stays null
  // and menu and tips are skipped.
  window = GetWindow() ? owner : nullptr;
}

// --- Range and position.

void VideoTimeline::GetViewRange(int64_t* start, int64_t* end) const {
  *start = viewStart;
  *end = viewEnd;
}

bool VideoTimeline::SetSelection(int64_t a, int64_t b) {
  // The start is held back so that minimumSpan still fits before the end of the length. With a
  // length of 1000 and a minimumSpan of 9, the pair 995, 1000 becomes 991..1000. A length shorter
  // than minimumSpan still gets a range of minimumSpan, starting at 0.
  const int64_t start = std::max<int64_t>(0, std::min(std::min(a, b), length - minimumSpan));
  const int64_t end = std::max(std::min(std::max(a, b), length), start + minimumSpan);
  const int64_t span = std::max(end - start, std::min(length, minimumSpan));
  if (start == viewStart && end == viewEnd && span == viewSpan)
    return false;
  viewStart = start;
  viewEnd = end;
  viewSpan = span;
  Redraw();
  return true;
}

void VideoTimeline::SetPosition(int64_t p, bool scroll, bool notify) {
  position = std::clamp<int64_t>(p, 0, std::max<int64_t>(length, 0));
  // A position that is already visible, or a call without scroll, leaves the range alone, and
  // OnPositionSet is not sent even with notify.
  if (!scroll || (position >= viewStart && position <= viewEnd)) {
    Redraw();
    return;
  }
  int64_t start = 0, end = 0;
  if (position > viewEnd) {
    // With minimumScroll the range moves just far enough: from 0..100, position 150 gives 50..150.
    // Without it the position lands at the near edge and a whole new span opens up, here 150..250
    // if the length allows. The backward case below mirrors this.
    end = std::min(length, minimumScroll ? position : position + viewSpan);
    start = end - viewSpan;
  } else {
    start = minimumScroll ? position : std::max<int64_t>(0, position - viewSpan);
    end = start + viewSpan;
  }
  SetSelection(start, end);
  Redraw();
  if (notify)
    Notify(&TimelineListener::OnPositionSet);
}

void VideoTimeline::ScrollBy(int32_t delta) {
  // A delta of 12 on a span of 1000 shifts by 100. The division truncates, so a small delta on a
  // short span can shift by 0.
  const int64_t shift = delta * viewSpan / kScrollUnitsPerSpan;
  int64_t start = viewStart + shift;
  int64_t end = viewEnd + shift;
  // Pinning moves both ends, so scrolling against an end keeps the span instead of shrinking it.
  if (start < 0) {
    start = 0;
    end = viewSpan;
  } else if (end > length) {
    start = length - viewSpan;
    end = length;
  }
  SetSelection(start, end);
  // Sent even when the range was already pinned and did not move, unlike in ZoomBy.
  Notify(&TimelineListener::OnViewRangeChanged);
}

void VideoTimeline::ZoomByWheel(int32_t delta, int32_t pixel) {
  // A control without a drawing extent has nothing to zoom across.
  if (pixels <= 0)
    return;
  // The line count is a whole number, so a delta below 8 either way gives factor 1 and no zoom. On
  // 600 pixels a delta of 8 gives 1.25 and -8 gives 0.75.
  ZoomBy((delta / kWheelLine) * kZoomPixelsPerLine / pixels + 1.0, pixel);
}

void VideoTimeline::ZoomBy(double factor, int32_t pixel) {
  // A factor of 0 or below (a fast wheel turn outwards on a narrow control) would turn the range
  // inside out: no zoom.
  if (length <= minimumSpan || pixels <= 0 || std::fabs(factor - 1.0) <= kEpsilon || factor <= 0)
    return;
  const int64_t oldStart = viewStart, oldEnd = viewEnd;
  // The position under the pointer keeps its relative place. Zooming 0..1000 by 2 at position 250
  // gives 125..625, with 250 still a quarter of the way in.
  const int64_t anchor = std::clamp(PixelToPosition(pixel), oldStart, oldEnd);
  auto distance = [factor](int64_t d) {
    // A small factor can make the quotient huge, so it is clamped before rounding to an integer.
    return static_cast<int64_t>(std::lround(std::clamp(d / factor, 0.0, double(kLargestRangeEnd))));
  };
  int64_t start = std::max<int64_t>(0, anchor - distance(anchor - oldStart));
  int64_t end = std::min(kLargestRangeEnd, anchor + distance(oldEnd - anchor));
  if (end - start < minimumSpan) {
    // A range already at its minimum stays as it is, which stops it drifting with further zooming
    // in. A longer one drops to minimumSpan around the anchor: with 9, from anchor - 5 to anchor +
    // 4.
    if (oldEnd - oldStart <= minimumSpan) {
      start = oldStart;
      end = oldEnd;
    } else {
      start = std::max<int64_t>(0, anchor - (minimumSpan + 1) / 2);
      end = start + minimumSpan;
    }
  }
  if (start == oldStart && end == oldEnd)
    return;
  if (SetSelection(start, end))
    Notify(&TimelineListener::OnViewRangeChanged);
}

TimelineMarker* VideoTimeline::AddMarker(const char* name, int64_t at, LRGBColor colour) {
  // A forward_list does not move its elements, so the returned pointer stays valid while other
  // markers are added, until this one is removed.
  TimelineMarker& marker = markers.emplace_front();
  marker.name.Copy(name);
  marker.position = at;
  marker.colour = colour;
  Redraw();
  return &marker;
}

void VideoTimeline::SetMarkerPosition(TimelineMarker* marker, int64_t at) {
  marker->position = at;
  Redraw();
}

// Only the earliest and the latest marker within tolerance compete; one between them is not
// chosen. On a horizontal timeline with these at pixels 100 and 106 the middle is 103, so pixel
// 102 takes the earlier and 103 the later. Markers at the same position yield the first in the
// list, the newest.
TimelineMarker* VideoTimeline::FindMarkerNear(int32_t pixel) {
  const int32_t tolerance = MarkerTolerance();
  TimelineMarker* earliest = nullptr;
  TimelineMarker* latest = nullptr;
  for (TimelineMarker& marker : markers) {
    if (std::abs(PositionToPixel(marker.position) - pixel) >= tolerance)
      continue;
    if (!earliest || marker.position < earliest->position)
      earliest = &marker;
    if (!latest || marker.position > latest->position)
      latest = &marker;
  }
  if (earliest == latest)
    return earliest;
  const int32_t middle =
      (PositionToPixel(earliest->position) + PositionToPixel(latest->position)) / 2;
  return pixel < middle ? earliest : latest;
}

// --- Coordinates.

int32_t VideoTimeline::PositionToPixel(int64_t p) const {
  if (viewSpan < 1)
    return 0;
  const int64_t offset = p - viewStart;
  // Whole spans and the remainder are scaled apart, which keeps the products small for positions
  // far outside the view. With a span of 1000 and 600 pixels, an offset of 2500 gives 2 * 600 +
  // 300 = 1500. The result is not clamped to the control.
  const int64_t pixel =
      offset / viewSpan * pixels + RoundedDivide(offset % viewSpan * pixels, viewSpan);
  // A vertical timeline runs upwards: later positions get smaller pixels.
  return static_cast<int32_t>(vertical ? pixels - 1 - pixel : pixel);
}

int32_t VideoTimeline::GetPixelOffset(int64_t p) const {
  // The formula below divides by p, so 0 needs its own branch.
  if (p == 0)
    return static_cast<int32_t>(-viewStart);
  const double spanPerPosition = static_cast<double>(viewSpan) / p;
  if (std::fabs(spanPerPosition) <= kEpsilon)
    return 0;
  const int32_t extent = vertical ? height : width;
  // The position cancels out, leaving (p - viewStart) * extent / viewSpan, truncated. With
  // viewStart 1000, span 2000 and extent 400, position 2000 gives 200. Unlike PositionToPixel this
  // uses the full width or height and does not flip a vertical axis.
  return static_cast<int32_t>(static_cast<double>(p - viewStart) / p * extent / spanPerPosition);
}

int64_t VideoTimeline::PixelToPosition(int32_t pixel) const {
  const int64_t along = vertical ? pixels - pixel : pixel;
  // Without an extent there is nothing to divide by, so the view start is the answer.
  if (pixels < 1)
    return viewStart;
  // A pixel outside the control gives a position outside the view, possibly below 0, so callers
  // clamp. From viewStart 1000 with span 2000 over 400 pixels, pixel 100 is 1500.
  return viewStart + RoundedDivide(along * viewSpan, pixels);
}

void VideoTimeline::GetTimeText(int64_t p, LShortString& text) const {
  int64_t ms = p;
  // Multiplying before dividing keeps fractional rates exact up to the final truncation: 30 frames
  // at 30000/1001 are 1001 ms.
  if (timeUnit == kTimeUnitFrames && frameRateNum > 0)
    ms = p * 1000 * frameRateDen / frameRateNum;
  if (millisecondLabels)
    FormatTimeMs(ms, text);
  else
    FormatTimeMsTenths(ms, text);
}

void VideoTimeline::GetTickIntervals(int64_t* major, int64_t* minor) const {
  *major = *minor = 0;
  if (timeUnit == kTimeUnitMs) {
    struct Step {
      int64_t below, major, minor;
    };
    static constexpr Step kSteps[] = {
        {20, 1, 1},
        {200, 10, 1},
        {2000, 100, 10},
        {20000, 1000, 100},
        {200000, 10000, 1000},
        {1200000, 60000, 10000},
        {7200000, 600000, 60000},
        {43200000, 3600000, 600000},
        {86400000, 21600000, 3600000},
        {172800000, 43200000, 21600000},
    };
    *major = 86400000;
    *minor = 43200000;
    // The steps must stay in ascending order, since the first limit above the span wins: 15000
    // falls under 20000 and gets 1000 and 100. Spans from 172800000 up keep the values set before
    // the loop.
    for (const Step& step : kSteps) {
      if (viewSpan < step.below) {
        *major = step.major;
        *minor = step.minor;
        break;
      }
    }
  } else if (timeUnit == kTimeUnitFrames) {
    // The rate is rounded to whole frames per second, 30000/1001 to 30, so a span of 300 gets
    // ticks of 30 and 5. A rate that comes out as 0 fails each comparison below and leaves both
    // intervals 0, which users of the intervals must allow for.
    const int64_t f =
        frameRateDen > 0 ? std::llround(static_cast<double>(frameRateNum) / frameRateDen) : 0;
    if (viewSpan < 2 * f) {
      *major = 5;
      *minor = 1;
    } else if (viewSpan < 20 * f) {
      *major = f;
      *minor = 5;
    } else if (viewSpan < 120 * f) {
      *major = 10 * f;
      *minor = f;
    } else if (viewSpan < 3600 * f) {
      *major = 600 * f;
      *minor = 10 * f;
    } else {
      *major = 6000 * f;
      *minor = 600 * f;
    }
  }
}

// --- Pointer.

bool VideoTimeline::Capturing() const {
  // The capture is shared by all controls, so it is compared with this control's own handler
  // before anything is released or dragged.
  return LCocoaMouseCaptureImpl::sharedMouseCapture().getCapture() == &mouseHandler;
}

int32_t VideoTimeline::BandTop() const {
  // Measured across the axis: a height of 40 puts the band's top at 26.
  return (vertical ? width : height) * kBandTopPercent / 100;
}

int32_t VideoTimeline::MarkerTolerance() const {
  return static_cast<int32_t>(std::lround(kMarkerToleranceCharWidths * GetCharWidth()));
}

int VideoTimeline::HandleScale() const {
  // The scale is cut to a whole number, so 1.5 counts as 1.
  const int scale = static_cast<int>(backingScale);
  return scale > 1 ? scale : 1;
}

void VideoTimeline::Notify(void (TimelineListener::*operation)(int)) {
  if (listener)
    (listener->*operation)(listenerId);
}

void VideoTimeline::TakeFocus() {
  appkit::View* drawing = DrawingView();
  appkit::Window* native = drawing ? drawing->GetWindow() : nullptr;
  if (!native)
    return;
  // The key window is asked, which may be another one, so crossing the timeline does not take the
  // keyboard from text being edited there.
  if (appkit::Window* key = appkit::Application::Shared().KeyWindow();
      key && KeepsFocus(key->FirstResponder(), *key)) {
    return;
  }
  (void)native->MakeFirstResponder(drawing);
}

void VideoTimeline::OnMouseEnter() {
  TakeFocus();
}

void VideoTimeline::OnMouseLeave() {
  // The listener hears of the drag's end before the state is cleared.
  if (draggingPosition)
    Notify(&TimelineListener::OnPositionDragEnd);
  HideTip();
  draggingPosition = false;
  draggedMarker = nullptr;
  if (Capturing())
    LCocoaMouseCaptureImpl::sharedMouseCapture().releaseCapture();
  // A timer still pending would run OnHover and could bring the tip back after the pointer has
  // left.
  CancelHoverTimer();
}

void VideoTimeline::OnMouseMove(int32_t, int32_t) {
  // The coordinates are not needed: the timer reads the pointer afresh when it fires.
  ArmHoverTimer();
}

void VideoTimeline::OnLButtonDown(int32_t x, int32_t y) {
  if (pixels <= 0)
    return;
  appkit::View* drawing = DrawingView();
  // Unlike hovering, a click takes the focus even from text being edited.
  if (drawing && drawing->GetWindow())
    (void)drawing->GetWindow()->MakeFirstResponder(drawing);
  const int32_t along = vertical ? y : x;
  const int32_t across = vertical ? x : y;
  const bool onHandle =
      x >= handleRect[0] && x < handleRect[2] && y >= handleRect[1] && y < handleRect[3];
  // Reports a drag's start once, even if a press arrives while one is still running.
  auto startDrag = [this] {
    if (!draggingPosition)
      Notify(&TimelineListener::OnPositionDragStart);
    draggingPosition = true;
  };
  if (showHandle && onHandle) {
    SetPointingHandCursor();
    // A press on the handle or on the position line starts a drag without moving the position.
    startDrag();
  } else if (std::abs(along - PositionToPixel(position)) > kPositionSlop) {
    TimelineMarker* marker = nullptr;
    if ((flags & kMarkersMovable) && across >= BandTop())
      marker = FindMarkerNear(along);
    if (marker) {
      SetPointingHandCursor();
      draggedMarker = marker;
      if (listener)
        listener->OnMarkerDragStart(marker);
    } else {
      // The position is worked out before startDrag calls the listener, so a range change made
      // there cannot alter which position was clicked.
      const int64_t p = PixelToPosition(along);
      startDrag();
      if (flags & kClickSeeks) {
        SetPointingHandCursor();
        SetPosition(p, true, true);
        Notify(&TimelineListener::OnUserPositionChange);
      }
    }
  } else {
    SetPointingHandCursor();
    startDrag();
  }
  LCocoaMouseCaptureImpl& capture = LCocoaMouseCaptureImpl::sharedMouseCapture();
  // OnHover drags only while this handler holds the capture, so without a view to capture for, the
  // press starts no movement.
  if (capture.getCapture() != &mouseHandler && mouseHandler.view())
    capture.setCapture(&mouseHandler, mouseHandler.view());
}

void VideoTimeline::OnLButtonUp(int32_t, int32_t) {
  if (Capturing())
    LCocoaMouseCaptureImpl::sharedMouseCapture().releaseCapture();
  // Both end notifications come before the reset, so the listener can still read draggingPosition
  // and draggedMarker.
  if (draggingPosition)
    Notify(&TimelineListener::OnPositionDragEnd);
  if (draggedMarker && listener)
    listener->OnMarkerDragEnd(draggedMarker);
  draggingPosition = false;
  draggedMarker = nullptr;
}

void VideoTimeline::OnRButtonUp(int32_t, int32_t) {
  if (!window || !(flags & kZoomMenu))
    return;
  LPopupMenu menu;
  menu.Create(window, "");
  menu.AddItem(kZoomIn, "Zoom In");
  menu.AddItem(kZoomOut, "Zoom Out");
  menu.AddItem(kZoomFull, "Zoom Full");
  // Zooming in stops at the minimum span; zooming out and full are pointless once the whole length
  // is visible.
  menu.EnableItem(kZoomIn, viewSpan > minimumSpan);
  menu.EnableItem(kZoomOut, viewSpan != length);
  menu.EnableItem(kZoomFull, viewSpan != length);
  PopupMenuAtMouse(&menu, false);
  menu.Release();
}

void VideoTimeline::OnVScroll(int32_t x, int32_t y, int32_t delta) {
  ZoomByWheel(delta, vertical ? y : x);
}

void VideoTimeline::OnHScroll(int32_t x, int32_t y, int32_t delta) {
  // Scrolling counts only with the pointer inside the control.
  if (x >= 0 && y >= 0 && x < width && y < height)
    ScrollBy(delta);
}

void VideoTimeline::OnPointerEvent(int32_t x, int32_t y) {
  if (listener)
    listener->OnForwardedEvent(x, y);
}

void VideoTimeline::OnSizeChanged() {
  // The last pixel is the far end of the scale: a width of 601 gives 600, so on a horizontal
  // timeline the view's end falls on pixel 600.
  pixels = (vertical ? height : width) - 1;
}

void VideoTimeline::OnScaleChanged(double) {
  labelWidth = labelHeight = 0;
}

void VideoTimeline::MarkerTipText(const TimelineMarker& marker, LShortString& text) const {
  LShortString time;
  GetTimeText(marker.position, time);
  text.Format("%s: %s", marker.name.text, time.text);
}

void VideoTimeline::OnHover(int32_t x, int32_t y) {
  // During a drag the pointer can be outside the control; clamping x keeps the tip at its edge,
  // and clamping p keeps the position within the length.
  x = std::clamp(x, 0, std::max(0, width - 1));
  const int32_t along = vertical ? y : x;
  const int32_t across = vertical ? x : y;
  const int64_t p = std::clamp<int64_t>(PixelToPosition(along), 0, std::max<int64_t>(length, 0));
  bool tipped = false;
  // Without the capture the pointer just hovers, which sets cursor and marker tip. With it the
  // position or the marker follows the pointer.
  if (!Capturing()) {
    if (showHandle) {
      const bool onHandle =
          x >= handleRect[0] && x < handleRect[2] && y >= handleRect[1] && y < handleRect[3];
      if (onHandle)
        SetPointingHandCursor();
      else
        SetArrowCursor();
    }
    if (std::abs(along - PositionToPixel(position)) > kPositionSlop) {
      TimelineMarker* marker = nullptr;
      if ((flags & kMarkersMovable) && across >= BandTop() && window)
        marker = FindMarkerNear(along);
      if (marker) {
        SetPointingHandCursor();
        LShortString text;
        MarkerTipText(*marker, text);
        ShowTip(x + MarkerTolerance(), text.text);
        tipped = true;
      }
    } else {
      SetPointingHandCursor();
    }
  } else if (draggingPosition && (flags & kClickSeeks)) {
    const int64_t old = position;
    SetPosition(p, true, true);
    Notify(&TimelineListener::OnUserPositionChange);
    if (position != old) {
      appkit::View* drawing = DrawingView();
      // Draws the moved position at once instead of waiting for the window's next display pass.
      if (appkit::Window* native = drawing ? drawing->GetWindow() : nullptr)
        native->DisplayIfNeeded();
    }
    LShortString text;
    GetTimeText(position, text);
    ShowTip(x + kHandleWidth * HandleScale(), text.text);
    tipped = true;
  } else if (draggedMarker) {
    const int64_t old = draggedMarker->position;
    SetMarkerPosition(draggedMarker, p);
    // Sent on each hover firing of the drag, even when the marker stayed put; the old position
    // lets the listener tell.
    if (listener)
      listener->OnMarkerMoved(draggedMarker, old);
    LShortString text;
    MarkerTipText(*draggedMarker, text);
    ShowTip(x + MarkerTolerance(), text.text);
    tipped = true;
  }
  if (tipped)
    return;
  if (persistentTip.text[0])
    ShowTip(x, persistentTip.text);
  else
    HideTip();
}

// --- Tips and the hover timer.

void VideoTimeline::ShowTip(int32_t x, const char* text) {
  appkit::View* drawing = DrawingView();
  if (!window || !drawing || !window->GetView())
    return;
  // An unchanged tip is left alone, so repeated hovers at one spot do not show it again.
  if (tipShown && tipX == x && std::strcmp(tipText.text, text) == 0)
    return;
  tipShown = true;
  tipX = x;
  tipText.Copy(text);
  // The tip points at (x, bottom edge) of the control.
  const gfx::Point at = LWindow::GetControlScreenRect(
      window, drawing, gfx::Point{static_cast<double>(x), static_cast<double>(height)});
  LWindow::ShowBubbleTip(window, &tip, text, static_cast<int>(std::lround(at.x)),
                         static_cast<int>(std::lround(at.y)));
}

void VideoTimeline::HideTip() {
  if (tipShown && window)
    LWindow::HideBubbleTip(window, &tip);
  // Cleared even without a window, so the next ShowTip is not mistaken for a repeat.
  tipShown = false;
}

void VideoTimeline::ArmHoverTimer() {
  std::lock_guard<std::recursive_mutex> lock(timerLock_);
  // Moves while a firing is pending do not postpone it, so a steady stream of moves still gets a
  // hover about every 30 ms.
  if (hoverPending)
    return;
  runloop::Loop& loop = runloop::Main();
  // The existing timer is reused; a new one is added only when there is none or it can no longer
  // be set.
  if (!hoverTimer_ || !loop.SetTimerNextFire(hoverTimer_, kHoverDelayMs))
    hoverTimer_ = loop.AddTimer(kHoverDelayMs, [this](runloop::TimerId) { HoverTimerFired(); });
  hoverPending = true;
}

void VideoTimeline::HoverTimerFired() {
  appkit::View* drawing = DrawingView();
  if (drawing) {
    int pointer[4] = {0, 0, 0, 0};
    LMouseHandler::GetMousePosition(pointer, drawing);
    OnHover(pointer[0], pointer[1]);
  }
  std::lock_guard<std::recursive_mutex> lock(timerLock_);
  // Cleared after OnHover, so moves that arrive while it runs do not arm the timer again. Members
  // are used after the listener calls made in OnHover, so the listener must not destroy the
  // timeline there.
  hoverPending = false;
}

void VideoTimeline::CancelHoverTimer() {
  std::lock_guard<std::recursive_mutex> lock(timerLock_);
  if (hoverTimer_)
    runloop::Main().RemoveTimer(hoverTimer_);
  // With the id back at 0, the next ArmHoverTimer adds a fresh timer instead of setting a removed
  // one.
  hoverTimer_ = 0;
  hoverPending = false;
}
