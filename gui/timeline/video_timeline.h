#pragma once

#include <cstdint>
#include <forward_list>
#include <mutex>

#include "core/text/short_string.h"
#include "gui/paint/gui_color.h"
#include "gui/paint/paint_control.h"
#include "gui/window/mac_window.h"
#include "platform/runloop/timer_queue.h"

class LWindow;
struct TimelineMarker;

// What a timeline tells its owner; `id` is the timeline's listenerId. The operations do nothing
// unless overridden.
class TimelineListener {
 public:
  virtual void OnViewRangeChanged(int /*id*/) {}
  // SetPosition moved the visible range to show the position.
  virtual void OnPositionSet(int /*id*/) {}
  // A click or a drag moved the position.
  virtual void OnUserPositionChange(int /*id*/) {}
  virtual void OnPositionDragStart(int /*id*/) {}
  virtual void OnPositionDragEnd(int /*id*/) {}
  // The pointer operation the timeline does not take itself, passed through.
  virtual void OnForwardedEvent(int32_t /*x*/, int32_t /*y*/) {}
  virtual void OnMarkerMoved(TimelineMarker* /*marker*/, int64_t /*oldPosition*/) {}
  virtual void OnMarkerDragStart(TimelineMarker* /*marker*/) {}
  virtual void OnMarkerDragEnd(TimelineMarker* /*marker*/) {}

 protected:
  ~TimelineListener() = default;
};

// A named position on the timeline, drawn as a dashed line with a flag in its colour (the high
// byte of each channel counts).
struct TimelineMarker {
  LShortString name;
  int64_t position = 0;
  LRGBColor colour;
};

// A horizontal time line (or a vertical one) showing a visible range [viewStart, viewEnd] of a
// longer length: ticks and time labels, a band, named markers, the position as a line with a drag
// handle, hover tips, wheel zoom and scroll, and a context menu whose "Zoom In" (20), "Zoom Out"
// (30) and "Zoom Full" (40) go to the owner window. Positions are in the owner's time unit
// (milliseconds, or video frames). The owner attaches it to a paint-control view, sets length,
// listener and range. Main thread only; the hover timer fires on the main run loop.
class VideoTimeline : public LPaintControl {
 public:
  // `hideHandle` leaves the position handle out and halves the ticks.
  explicit VideoTimeline(bool hideHandle = false);
  ~VideoTimeline() override;

  // Binds to the paint-control view with the id in the window; the window gets the context
  // menu's commands and shows the tips.
  void Attach(LWindow* window, int id);

  // The position, clamped to 0..length; with `scroll` the visible range moves to show it (see
  // the implementation), and then, with `notify`, OnPositionSet.
  void SetPosition(int64_t position, bool scroll, bool notify);
  // The visible range becomes the ordered pair, kept inside 0..length and at least minimumSpan
  // long; redrawn when it changed. True when it changed.
  bool SetSelection(int64_t a, int64_t b);
  // Moves the visible range by delta x viewSpan / 120, pinned to either end of the length.
  void ScrollBy(int32_t delta);
  // Divides the visible range's distances from the position under `pixel` by the factor
  // (above 1 zooms in), never below minimumSpan.
  void ZoomBy(double factor, int32_t pixel);
  // A wheel's zoom: each line (8 units of delta) is 150 pixels' worth of the drawing extent.
  void ZoomByWheel(int32_t delta, int32_t pixel);
  // A new marker (the newest comes first in `markers`); the timeline owns it.
  TimelineMarker* AddMarker(const char* name, int64_t position, LRGBColor colour);

  // --- The paint control's events.
  void OnMouseEnter() override;
  void OnMouseLeave() override;
  void OnMouseMove(int32_t x, int32_t y) override;
  void OnLButtonDown(int32_t x, int32_t y) override;
  void OnLButtonUp(int32_t x, int32_t y) override;
  // The context menu.
  void OnRButtonUp(int32_t x, int32_t y) override;
  // The vertical wheel zooms, the horizontal one scrolls.
  void OnVScroll(int32_t x, int32_t y, int32_t delta) override;
  void OnHScroll(int32_t x, int32_t y, int32_t delta) override;
  void OnPointerEvent(int32_t x, int32_t y) override;
  void OnSizeChanged() override;
  void OnScaleChanged(double scale) override;
  void Paint(LPaintContext& context) override;

  // --- The timeline's own operations.
  virtual void SetMarkerPosition(TimelineMarker* marker, int64_t position);
  // The marker closest in time among those within round(1.375 character widths) of the pixel:
  // the earlier of two left of their midpoint, the later right of it; null when none.
  virtual TimelineMarker* FindMarkerNear(int32_t pixel);
  virtual void GetViewRange(int64_t* start, int64_t* end) const;
  virtual void GetTimeText(int64_t position, LShortString& text) const;
  // Along the axis: 0..pixels across the visible range, rounded to the nearest pixel.
  virtual int32_t PositionToPixel(int64_t position) const;
  // Where a tick of the position is drawn, 0..width across the visible range.
  virtual int32_t GetPixelOffset(int64_t position) const;
  virtual int64_t PixelToPosition(int32_t pixel) const;
  // Cursor, tip and dragging for the pointer at the point (pixels of the control).
  virtual void OnHover(int32_t x, int32_t y);
  // The tick intervals for the visible span in the time unit; both 0 for an unknown unit.
  virtual void GetTickIntervals(int64_t* major, int64_t* minor) const;

  // --- Fields.
  static constexpr uint32_t kClickSeeks = 1u << 0;
  static constexpr uint32_t kZoomMenu = 1u << 1;
  static constexpr uint32_t kMarkersMovable = 1u << 3;
  static constexpr int kTimeUnitMs = 0;
  static constexpr int kTimeUnitFrames = 2;

  TimelineListener* listener = nullptr;
  int listenerId = 0;
  uint32_t flags = 31;
  int64_t length = 0;
  int64_t viewStart = 0;
  int64_t viewEnd = 0;
  int64_t viewSpan = 0;
  int64_t position = 0;
  bool minimumScroll = true;
  int32_t pixels = 0;  // the drawing extent along the axis: width - 1 (height - 1 when vertical)
  bool vertical = false;
  int32_t handleRect[4] = {0, 0, 0, 0};  // left, top, right, bottom
  int timeUnit = kTimeUnitMs;
  int frameRateNum = 30;
  int frameRateDen = 1;
  int64_t minimumSpan = 9;
  bool draggingPosition = false;
  bool showHandle = true;
  LWindow* window = nullptr;
  std::forward_list<TimelineMarker> markers;  // newest first
  TimelineMarker* draggedMarker = nullptr;
  bool tipShown = false;
  int32_t tipX = 0;
  LShortString tipText;
  LShortString persistentTip;  // shown when nothing else is hovered; empty: none
  LGuiColorAlpha positionColour = LGuiColorAlpha::FromBytes(237, 59, 31);
  LGuiColorAlpha bandTopColour = LGuiColorAlpha::FromBytes(187, 201, 225);
  LGuiColorAlpha bandBottomColour = LGuiColorAlpha::FromBytes(167, 186, 217);
  LGuiColorAlpha backgroundColour = LGuiColorAlpha::FromBytes(255, 255, 255);
  LGuiColorAlpha frameColour = LGuiColorAlpha::FromBytes(173, 173, 173);
  LGuiColorAlpha tickColour = LGuiColorAlpha::FromBytes(0, 0, 0);
  BubbleTip tip;
  int majorTickLength = 6;
  int minorTickLength = 3;
  int labelWidth = 0;  // measured from the label font; 0: measure again
  int labelHeight = 0;
  bool millisecondLabels = false;
  bool hoverPending = false;

 private:
  // Below this a ratio counts as 0 and a zoom factor as 1.
  static constexpr double kEpsilon = 2.22e-16;
  // The band starts at this share of the height; markers are taken in the band.
  static constexpr int kBandTopPercent = 65;
  static constexpr int kHandleWidth = 11;
  static constexpr int kHandleHeight = 10;

  bool Capturing() const;
  int32_t BandTop() const;
  int32_t MarkerTolerance() const;
  // The handle's size grows with the whole backing scale.
  int HandleScale() const;
  void Notify(void (TimelineListener::*operation)(int));
  void ShowTip(int32_t x, const char* text);
  void HideTip();
  void MarkerTipText(const TimelineMarker& marker, LShortString& text) const;
  void ArmHoverTimer();
  void HoverTimerFired();
  void CancelHoverTimer();
  void TakeFocus();
  void PaintTicks(LPaintContext& context, int64_t major, int64_t minor);
  void PaintMarkersAndPosition(LPaintContext& context);

  std::recursive_mutex timerLock_;  // guards hoverTimer_
  runloop::TimerId hoverTimer_ = 0;
};
