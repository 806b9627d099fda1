/*
 * Turns requested ranges of a sound into one peak byte per pixel column on a worker thread, and
 * draws them on the main thread. A request stores its values and sets the wake signal. Run gathers
 * requests for a moment, then ComputePass copies them, computes into a private buffer, publishes
 * the result under the paint lock and posts a notification, whose arrival invalidates the view so
 * that Paint draws the published values. The first pass has to wait for OnSizeChanged to set the
 * refresh signal. SetSource ends the old thread before it replaces the sound, and starts the new
 * one last.
 */
#include "app/playerwindow/threaded_scroll_display.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/stream/sample_functions.h"
#include "core/threads/poll_set.h"
#include "gui/commands/message_handlers.h"
#include "gui/window/mac_window.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/view.h"

namespace {

// The pass-done notification's data: where the scroll starts and how many columns it moved.
struct PassDone {
  int64_t offset;
  int32_t columns;
};

// A dashed pen's pattern, in pixels: on, off.
constexpr double kDashOn = 3;
// Solid pens pass this too, but with an on length of 0 in place of kDashOn.
constexpr double kDashOff = 2;

// Rounding up gives neighbouring columns a common edge: 100 frames over 3 columns end at 34, 67
// and 100.
int64_t CeilFrames(double value) {
  return static_cast<int64_t>(std::ceil(value));
}

// MakePen repeats a byte in both halves of the 16-bit value, so the shift gives it back: 58 is
// stored as 0x3A3A and returns as 58.
LGuiColorAlpha PenColour(const ThreadedScrollDisplay::Pen& pen) {
  return LGuiColorAlpha::FromBytes(static_cast<uint8_t>(pen.red >> 8),
                                   static_cast<uint8_t>(pen.green >> 8),
                                   static_cast<uint8_t>(pen.blue >> 8));
}

// The peak of the frames from the sound's read position up to `endFrame`.
float ReadPeak(LSoundSourceBase& sound, std::vector<float>& readBuffer, int64_t endFrame) {
  const int64_t at = sound.GetPosition();
  int64_t n = endFrame - at;
  // The column ends at or before the read position, as with a span of 0 or a column before frame
  // 0. The position stays where it is for the next column.
  if (n < 1)
    return 0;
  // Nothing is read past the end; the next column starts from the same place.
  n = std::min(n, std::max<int64_t>(sound.GetLength() - at, 0));
  const uint32_t channels = sound.GetChannels();
  float peak = 0;
  while (n > 0) {
    // A column can be longer than the buffer, so it is read in pieces: 20000 frames take reads of
    // 8192, 8192 and 3616. Each Read has to move the sound's position on, since the next column
    // begins at GetPosition.
    const int64_t piece = std::min(n, ThreadedScrollDisplay::kReadFrames);
    sound.Read(readBuffer.data(), piece);
    peak = std::max(peak, SamplePeak(readBuffer.data(), static_cast<uint64_t>(piece), channels));
    n -= piece;
  }
  return peak;
}

}  // namespace

bool ComputeWaveformPeaks(LSoundSourceBase& sound,
                          int64_t start,
                          double framesPerColumn,
                          int columns,
                          std::vector<float>& readBuffer,
                          uint8_t* peaks,
                          const std::function<bool()>& cancelled) {
  // A start before the sound's first frame reads from frame 0: those columns come out empty.
  sound.Seek(std::max<int64_t>(start, 0));
  for (int c = 0; c < columns; ++c) {
    // The end is worked out from the column number instead of being added up, so rounding does not
    // build up across the width. With start -48000 and 1000 frames per column, column 47 ends at
    // frame 0 and is empty, and column 48 takes frames 0 to 999.
    const float peak = ReadPeak(sound, readBuffer, CeilFrames((c + 1) * framesPerColumn) + start);
    // The limit of 1.0 keeps samples above full scale from overflowing the byte. A peak of 0.5
    // gives 127.5, stored as 127.
    peaks[c] = static_cast<uint8_t>(std::min(peak, 1.0f) * 255);
    // Asked after the column is stored, so a stop waits for at most one column. A false result
    // means that the rest of `peaks` still holds older values.
    if (cancelled())
      return false;
  }
  return true;
}

ThreadedScrollDisplay::ThreadedScrollDisplay() = default;

// The thread has to end first, because Run uses this object's sound, signals and locks, and a pass
// still under way would post through the notify.
ThreadedScrollDisplay::~ThreadedScrollDisplay() {
  StopThread();
  DestroyNotify();
  Detach();
}

void ThreadedScrollDisplay::SetSource(const LSoundSource& newSource) {
  APPKIT_CHECK_MAIN_THREAD();
  // Run reads through sound_, so the old thread must be gone before the sound, the sizes and the
  // committed values are replaced.
  StopThread();
  appkit::View* view = DrawingView();
  hasView_.store(view != nullptr);
  if (view) {
    const gfx::Rect bounds = view->Bounds();
    // The view's bounds are scaled to pixels: 100 wide at a backing scale of 2 makes 200 columns.
    width = static_cast<int32_t>(bounds.Width() * backingScale);
    height = static_cast<int32_t>(bounds.Height() * backingScale);
  } else {
    width = 0;
    height = 0;
  }
  {
    std::lock_guard<std::recursive_mutex> hold(paintLock_);
    committedStart_ = 0;
    committedSpan_ = 0;
    committedPosition_ = 0;
    std::memset(peaks_, 0, sizeof peaks_);
  }
  // An unusable sound is kept only so that paint tells it apart: it shows the background.
  sound_ = newSource;
  if (!sound_.Get() || sound_.GetStatus() != kSourceUsable)
    return;
  {
    // The cursor starts at the sound's own read position. It is taken before the thread starts,
    // since computing the columns moves that position.
    std::lock_guard<std::recursive_mutex> hold(requestLock_);
    requestedPosition_ = sound_->GetPosition();
  }
  if (view) {
    view->SetEnabled(true);
    view->SetNeedsDisplay(true);
  }
  // Started last, so the thread finds the new sound and the cleared state.
  Start(kPriorityLow);
}

// The caller must hold neither lock: a stopped thread takes both on its way out, and this wait has
// no time limit. The sound is let go after the wait because the thread may be reading it until
// then.
void ThreadedScrollDisplay::StopThread() {
  stopSignal.Set();
  // The ended event is only looked at, not consumed: a second stop finds it still set.
  if (runningSignal.IsSet())
    (void)endedSignal.Wait(-1);
  sound_.Reset();
}

// The three values change under one lock, so a pass cannot combine the start of one request with
// the span of another. Without a running thread they are just stored.
void ThreadedScrollDisplay::SetRange(int64_t position, int64_t start, int64_t span) {
  {
    std::lock_guard<std::recursive_mutex> hold(requestLock_);
    requestedPosition_ = position;
    requestedStart_ = start;
    requestedSpan_ = span;
  }
  wake_.Set();
}

// Start and span stay as requested, so this moves the cursor within the same stretch.
void ThreadedScrollDisplay::SetPosition(int64_t position) {
  {
    std::lock_guard<std::recursive_mutex> hold(requestLock_);
    requestedPosition_ = position;
  }
  wake_.Set();
}

void ThreadedScrollDisplay::OnSizeChanged() {
  // The upper limit is the size of the peak buffer: a width of 0 becomes 1 and 3000 becomes 2048.
  width = std::clamp<int32_t>(width, 1, static_cast<int32_t>(kPeakBufferSize));
  // The locks are never held together, so neither thread can wait for the other's.
  const int64_t start = CommittedStart();
  {
    std::lock_guard<std::recursive_mutex> hold(requestLock_);
    requestedStart_ = start;
  }
  wake_.Set();
  hasView_.store(GetBoundView() != nullptr);
  // The thread reads this atomic copy, as `width` belongs to the main thread. It is stored before
  // the refresh signal is set, so a thread released by that signal finds a count of at least 1.
  columnCount_.store(width);
  refresh_.Set();
  // Set a second time because the thread may already have reset the first wake and read the old
  // column count.
  wake_.Set();
}

void ThreadedScrollDisplay::OnLButtonDown(int32_t x, int32_t /*y*/) {
  int64_t frame;
  {
    std::lock_guard<std::recursive_mutex> hold(paintLock_);
    // With 100 frames per pixel and a start of 2000, a click at x = 7 gives frame 2700. Scale and
    // start are read under one lock, so both come from the same pass.
    frame = CeilFrames(x * framesPerPixel_) + committedStart_;
  }
  // The paint lock is released by now, so a handler may stop the thread without blocking it. A
  // frame before 0 travels as its unsigned bit pattern, and the receiver casts it back to a signed
  // value.
  if (LMacWindow* window = GetWindow())
    (void)RouteCommandToView(window->GetView(), kClickEvent, 0, static_cast<uint64_t>(frame));
}

void ThreadedScrollDisplay::OnNotifyData(int code, const void* bytes, uint64_t length) {
  if (code != kPassDoneCode || !bytes || length < sizeof(PassDone))
    return;
  // The columns were all computed again: the whole view is drawn, whether the reported count
  // would have scrolled the old picture or exceeded it.
  Invalidate();
}

int64_t ThreadedScrollDisplay::CommittedStart() {
  std::lock_guard<std::recursive_mutex> hold(paintLock_);
  return committedStart_;
}

int64_t ThreadedScrollDisplay::CommittedSpan() {
  std::lock_guard<std::recursive_mutex> hold(paintLock_);
  return committedSpan_;
}

int64_t ThreadedScrollDisplay::CommittedPosition() {
  std::lock_guard<std::recursive_mutex> hold(paintLock_);
  return committedPosition_;
}

double ThreadedScrollDisplay::FramesPerPixel() {
  std::lock_guard<std::recursive_mutex> hold(paintLock_);
  return framesPerPixel_;
}

// Columns outside the buffer read as silence.
uint8_t ThreadedScrollDisplay::Peak(int column) {
  std::lock_guard<std::recursive_mutex> hold(paintLock_);
  if (column < 0 || column >= static_cast<int>(kPeakBufferSize))
    return 0;
  return peaks_[column];
}

// --- The update thread.

void ThreadedScrollDisplay::Run() {
  const uint8_t channels = sound_.Get() ? sound_.GetChannels() : 1;
  // A read delivers interleaved channels, so the buffer needs kReadFrames floats for each of them.
  // Both buffers live as long as the thread and are reused by its passes.
  std::vector<float> readBuffer(static_cast<size_t>(kReadFrames) * channels, 0.0f);
  std::vector<uint8_t> peaks(kPeakBufferSize, 0);

  // Nothing is computed before the first resize has set the refresh signal.
  LPollSet first;
  (void)first.Add(refresh_.readFd);
  bool stopped = WaitFds(&first) == 1;
  while (!stopped) {
    // Without a view the wake signal is left alone, so a request made meanwhile is still pending
    // when a view appears.
    if (!hasView_.load()) {
      stopped = Sleep(kNoViewSleepMs);
      continue;
    }
    if (columnCount_.load() < 1)
      break;
    const int woken = WaitFd(wake_, kWakeWaitMs);
    // No pass is due here: going round again rereads the view flag and the column count.
    if (woken == 2)
      continue;
    if (woken == 1) {
      stopped = true;
      break;
    }
    // Reset before the request is read. A request that arrives after this sets the signal again
    // and gets another pass, so it cannot be lost.
    wake_.Reset();
    // Requests that arrive meanwhile are taken together.
    stopped = Sleep(kCoalesceMs) || !ComputePass(readBuffer, peaks.data());
  }
  if (!stopped)
    return;
  {
    std::lock_guard<std::recursive_mutex> hold(paintLock_);
    std::memset(peaks_, 0, sizeof peaks_);
    committedPosition_ = 0;
  }
  // The paint lock was released with the block above, so the two locks are not nested here either.
  std::lock_guard<std::recursive_mutex> hold(requestLock_);
  requestedStart_ = 0;
}

// Works in three steps: copy the request under the request lock, compute with no lock held,
// publish under the paint lock. The main thread can therefore paint and make requests while the
// sound is being read.
bool ThreadedScrollDisplay::ComputePass(std::vector<float>& readBuffer, uint8_t* peaks) {
  int64_t position, start, span;
  bool refresh;
  {
    std::lock_guard<std::recursive_mutex> hold(requestLock_);
    position = requestedPosition_;
    start = requestedStart_;
    span = requestedSpan_;
    // Not consumed: once the first resize set it, every pass computes every column.
    refresh = refresh_.IsSet();
  }
  // Only this thread writes the committed values: reading them here needs no lock.
  if (!refresh && position == committedPosition_ && start == committedStart_ &&
      span == committedSpan_)
    return true;
  const int columns = std::min<int>(columnCount_.load(), static_cast<int>(kPeakBufferSize));
  // A span of 5000 over 50 columns gives 100 frames per column. A span of 0 gives 0, which leaves
  // every column empty.
  const double f = columns > 0 ? static_cast<double>(span) / columns : 0.0;
  // The columns go into the thread's own buffer, so a cancelled pass leaves the published ones
  // untouched.
  if (!ComputeWaveformPeaks(*sound_, start, f, columns, readBuffer, peaks,
                            [this] { return IsCancelled(); }))
    return false;
  std::lock_guard<std::recursive_mutex> hold(paintLock_);
  committedStart_ = start;
  committedSpan_ = span;
  committedPosition_ = position;
  framesPerPixel_ = f;
  const PassDone done{0, columns};
  // Posted before the bytes are copied, but with the paint lock held: a paint that follows from it
  // waits until the copy is done.
  LQueuedNotifyDataHandler::PostData(&notifySlot_, kPassDoneCode, &done, sizeof done);
  // The whole buffer is copied, so bytes past the current column count can come from an earlier,
  // wider pass.
  std::memcpy(peaks_, peaks, kPeakBufferSize);
  return true;
}

// --- Paint.

void ThreadedScrollDisplay::BuildSegments(int from, int to, int h) {
  const size_t columns = static_cast<size_t>(std::max(to - from, 0));
  // The arrays only grow.
  if (waveSegments_.capacity() < columns * 2)
    waveSegments_.reserve(columns * 2);
  if (backgroundSegments_.capacity() < columns * 4)
    backgroundSegments_.reserve(columns * 4);
  waveSegments_.clear();
  backgroundSegments_.clear();
  const int mid = h >> 1;
  for (int c = from; c < to; ++c) {
    const int peak = c < static_cast<int>(kPeakBufferSize) ? peaks_[c] : 0;
    // Full scale reaches almost half the height: 255 x 40 >> 9 is 19. The lower end has 1 added,
    // so silence still gives a bar one pixel long.
    const int v = (peak * h) >> 9;
    waveSegments_.push_back({c, mid - v});
    waveSegments_.push_back({c, mid + v + 1});
    backgroundSegments_.push_back({c, 0});
    backgroundSegments_.push_back({c, mid - v});
    backgroundSegments_.push_back({c, mid + v + 1});
    backgroundSegments_.push_back({c, h});
  }
}

void ThreadedScrollDisplay::Paint(LPaintContext& context) {
  // Held for the whole paint, so that bars, scale and cursor come from one pass.
  std::lock_guard<std::recursive_mutex> hold(paintLock_);
  const gfx::Rect& dirty = context.rect;
  const int x = static_cast<int>(dirty.X()), y = static_cast<int>(dirty.Y());
  const int w = static_cast<int>(dirty.Width()), h = static_cast<int>(dirty.Height());
  if (!sound_.Get() || sound_.GetStatus() != kSourceUsable) {
    context.FillRect(x, y, w, h, background);
    return;
  }
  // A position of 4000 with start 2000 and 100 frames per pixel puts the cursor in column 20. The
  // scale is 0 before the first pass and for an empty span, and must not be divided by.
  const int cursor =
      framesPerPixel_ == 0
          ? 0
          : static_cast<int>((committedPosition_ - committedStart_) / framesPerPixel_);
  // The dirty rectangle may reach beyond the control, so the columns are cut to 0..width.
  const int from = std::max(x, 0);
  const int to = std::min(width, x + w);
  context.FillRect(x, y, w, h, background);
  BuildSegments(from, to, height);
  StrokeSegments(context, backgroundSegments_, columnBackgroundPen);
  StrokeSegments(context, waveSegments_, wavePen);
  const int mid = height >> 1;
  StrokeLine(context, cursor, 0, cursor, height, cursorPen);
  StrokeLine(context, x, mid, to, mid, axisPen);
  // Stroked again because the axis line has just been drawn across the cursor.
  if (x <= cursor && cursor <= to)
    StrokeLine(context, cursor, 0, cursor, height, cursorPen);
}

// The points are taken in pairs, one line per pair, so a single call draws all the bars of one
// colour.
void ThreadedScrollDisplay::StrokeSegments(LPaintContext& context,
                                           const std::vector<LPoint>& points,
                                           const Pen& pen) {
  context.SetStrokeColour(PenColour(pen));
  context.SetLineWidth(static_cast<float>(pen.lineWidth));
  context.StrokeLineSegments(points.data(), static_cast<int>(points.size()),
                             pen.dashed ? kDashOn : 0, kDashOff);
}

void ThreadedScrollDisplay::StrokeLine(LPaintContext& context,
                                       int x0,
                                       int y0,
                                       int x1,
                                       int y1,
                                       const Pen& pen) {
  const LPoint line[2] = {{x0, y0}, {x1, y1}};
  context.SetStrokeColour(PenColour(pen));
  context.SetLineWidth(static_cast<float>(pen.lineWidth));
  context.StrokeLineSegments(line, 2, pen.dashed ? kDashOn : 0, kDashOff);
}
