#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "audio/stream/sound_source.h"
#include "core/threads/queued_notify_data_handler.h"
#include "core/threads/signal_object.h"
#include "core/threads/thread.h"
#include "gui/paint/paint_context.h"
#include "gui/paint/paint_control.h"

// The peak bytes (peak x 255, truncated; 255 at most) of `columns` pixel columns of
// `framesPerColumn` frames each, the first column starting at frame `start`: column c ends at
// ceil((c + 1) x framesPerColumn) + start and takes the frames from the sound's read position up
// to there (none before frame 0 or past the end: those columns are 0). Reads `sound` from
// max(start, 0) in pieces of at most kReadFrames into `readBuffer` (kReadFrames x channels
// floats). `cancelled` is asked after each column; false when it ended the computation.
bool ComputeWaveformPeaks(LSoundSourceBase& sound,
                          int64_t start,
                          double framesPerColumn,
                          int columns,
                          std::vector<float>& readBuffer,
                          uint8_t* peaks,
                          const std::function<bool()>& cancelled);

// The player window's scrolling waveform: for every pixel column the peak of the frames the
// column covers, drawn as a bar about the middle line, and the play position as a red line. A
// worker thread of the control reads its own copy of the sound and computes the columns; the main
// thread hands it ranges (SetRange, SetPosition), paints the finished columns and turns a click
// into event 1 with the clicked frame for the window's handlers.
//
// Threads: everything but Run is main-thread only. Requested values are guarded by the request
// lock, committed values and the peak bytes by the paint lock, which paint holds while it draws.
// The thread never touches the view; it reports through the queued notify.
class ThreadedScrollDisplay : public LPaintControl,
                              public LThread,
                              public LQueuedNotifyDataHandler {
 public:
  static constexpr uint64_t kPeakBufferSize = 2048;
  static constexpr int64_t kReadFrames = 8192;
  // Requests arriving this long after a wake are taken in the same pass.
  static constexpr int kCoalesceMs = 70;
  static constexpr int kWakeWaitMs = 1000;
  static constexpr int kNoViewSleepMs = 10;
  // The thread's notification after a pass, and the event a click sends.
  static constexpr int kPassDoneCode = 1;
  static constexpr uint32_t kClickEvent = 1;

  // How a line is stroked; colours keep the 8-bit value in the high byte.
  struct Pen {
    uint8_t dashed = 0;
    uint16_t red = 0;
    uint16_t green = 0;
    uint16_t blue = 0;
    int32_t lineWidth = 1;
  };
  static constexpr Pen MakePen(uint8_t r, uint8_t g, uint8_t b) {
    return Pen{0, static_cast<uint16_t>(r << 8 | r), static_cast<uint16_t>(g << 8 | g),
               static_cast<uint16_t>(b << 8 | b), 1};
  }

  ThreadedScrollDisplay();
  ~ThreadedScrollDisplay() override;

  // Stops the thread, clears what was shown and takes the pixel size from the view. A usable
  // sound is kept (its read position becomes the requested position) and the thread starts at
  // priority 4; an unusable one is kept too but leaves the display empty and the thread stopped.
  void SetSource(const LSoundSource& newSource);
  // Sets the stop event; when the thread runs, waits (without limit) until it has ended. The
  // display then holds the shared silence.
  void StopThread();
  // The stretch to show: the cursor frame, the first column's frame and the frames across the
  // whole width.
  void SetRange(int64_t position, int64_t start, int64_t span);
  using LPaintControl::SetPosition;
  void SetPosition(int64_t position);
  const LSoundSource& Source() const { return sound_; }

  // LPaintControl.
  void OnSizeChanged() override;
  void OnLButtonDown(int32_t x, int32_t y) override;
  void Paint(LPaintContext& context) override;
  // A pass finished (code 1): the view is drawn again.
  void OnNotifyData(int code, const void* bytes, uint64_t length) override;

  // Committed state, under the paint lock (for the window and tests).
  int64_t CommittedStart();
  int64_t CommittedSpan();
  int64_t CommittedPosition();
  double FramesPerPixel();
  uint8_t Peak(int column);
  int ColumnCount() const { return columnCount_.load(); }

  // The bar segments of columns from..to-1 for a control `h` pixels high: two points per column
  // for the waveform, four for the background above and below it.
  void BuildSegments(int from, int to, int h);
  const std::vector<LPoint>& WaveSegments() const { return waveSegments_; }
  const std::vector<LPoint>& BackgroundSegments() const { return backgroundSegments_; }

  Pen axisPen = MakePen(0, 0, 0);
  Pen columnBackgroundPen = MakePen(224, 224, 224);
  Pen wavePen = MakePen(58, 81, 88);
  Pen cursorPen = MakePen(255, 0, 0);
  LGuiColorAlpha background = LGuiColorAlpha::FromBytes(232, 232, 232);

 protected:
  // The update thread.
  void Run() override;

 private:
  // One pass of the update thread over the requested range; false when a stop ended it.
  bool ComputePass(std::vector<float>& readBuffer, uint8_t* peaks);
  void StrokeSegments(LPaintContext& context, const std::vector<LPoint>& points, const Pen& pen);
  void StrokeLine(LPaintContext& context, int x0, int y0, int x1, int y1, const Pen& pen);

  double framesPerPixel_ = 0;
  int64_t committedStart_ = 0;
  int64_t requestedStart_ = 0;
  int64_t committedSpan_ = 0;
  int64_t requestedSpan_ = 0;
  int64_t committedPosition_ = 0;
  int64_t requestedPosition_ = 0;
  std::recursive_mutex paintLock_;
  std::recursive_mutex requestLock_;
  LSignalObject wake_;
  LSignalObject refresh_;
  std::atomic<int32_t> columnCount_{0};
  std::atomic<bool> hasView_{false};
  LSoundSource sound_;
  uint8_t peaks_[kPeakBufferSize] = {};
  std::vector<LPoint> waveSegments_;
  std::vector<LPoint> backgroundSegments_;
  // The notify slot the thread posts through.
  LQueuedNotifyDataHandler* notifySlot_ = this;
};
