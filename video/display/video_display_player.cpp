#include "video/display/video_display_player.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "audio/stream/sound_time.h"
#include "core/threads/default_wait.h"
#include "core/threads/lock_object.h"
#include "platform/runloop/run_loop.h"
#include "video/display/video_display_control.h"
#include "video/source/video_frame.h"

namespace {

// The longest real sleep of one wait step: on the virtual clock time passes only when a test
// moves it, so the wait looks at the clock this often.
constexpr int64_t kClockPollMs = 2;

// With TARVEL_TRACE_VIDEO_PAINTS set, each run of the thread ends with a line on stderr that
// counts the display's frames so far: a developer's check that the pane paints every frame.
void TracePaints(TVVideoDisplayControl& display) {
  static const bool tracing = std::getenv("TARVEL_TRACE_VIDEO_PAINTS") != nullptr;
  if (!tracing)
    return;
  const LImageBufferPainter::FrameCounts counts = display.GetFrameCounts();
  std::string holds;
  for (const int64_t count : counts.holds)
    holds += " " + std::to_string(count);
  std::fprintf(stderr,
               "video display: %lld frames handed over, %lld painted, %lld replaced; held (steps "
               "of %lld ms):%s\n",
               static_cast<long long>(counts.handed), static_cast<long long>(counts.painted),
               static_cast<long long>(counts.replaced),
               static_cast<long long>(LImageBufferPainter::kHoldStepMs), holds.c_str());
}

}  // namespace

TVVideoDisplayPlayer::TVVideoDisplayPlayer(TVVideoDisplayControl* display, Flavour flavour)
    : display_(display), flavour_(flavour) {}

TVVideoDisplayPlayer::~TVVideoDisplayPlayer() {
  if (IsStarted())
    Stop();
  StopAndWait();
  DestroyNotify();
}

void TVVideoDisplayPlayer::StartThread() {
  LThread::Start(GetThreadPriority(pthread_self()));
}

void TVVideoDisplayPlayer::PauseOutput() {
  soundPlayer_.output.Pause();
  soundPlayer_.target->OnPaused(soundPlayer_.cookie);
}

bool TVVideoDisplayPlayer::Start(int64_t fromMs) {
  if (IsStarted())
    return true;
  if (videoSource_.HasError())
    return false;
  if (flavour_ == Flavour::kWindow) {
    startTogether_ = videoSource_.Seek(fromMs);
    if (soundSource_.Get())
      soundSource_->Seek(MsToFrames(fromMs, soundSource_.GetRate()));
    position_ = fromMs;
  }
  if (SoundValid()) {
    if (!soundPlayer_.SetSource(soundSource_, 0))
      return false;
    if (flavour_ == Flavour::kEmbedded || startTogether_)
      PauseOutput();
  }
  StartThread();
  return true;
}

void TVVideoDisplayPlayer::Stop() {
  // The thread reads the sound player's source and may start its paused output: it ends before
  // the sound player is stopped and lets go of the source. A paused player has no thread but its
  // sound player still fills from the source, so that is stopped too before anyone seeks it.
  if (IsStarted())
    StopAndWait();
  if (flavour_ == Flavour::kWindow || SoundValid())
    soundPlayer_.Stop();
  videoSource_ = LVideoSource();
  soundSource_ = LSoundSource();
  soundClock_ = nullptr;
}

void TVVideoDisplayPlayer::Pause() {
  if (!IsStarted())
    return;
  RequestStop();
  if (flavour_ == Flavour::kWindow || SoundValid())
    PauseOutput();
  StopAndWait();
}

void TVVideoDisplayPlayer::Resume() {
  if (!IsStarted())
    StartThread();
}

void TVVideoDisplayPlayer::Seek(int64_t ms) {
  const bool wasRunning = IsStarted();
  if (wasRunning)
    StopAndWait();
  (void)videoSource_.Seek(ms);
  const int32_t rate = soundSource_.Get() ? soundSource_.GetRate() : kDefaultRateHz;
  const int64_t frames = MsToFrames(ms, rate);
  if (wasRunning && soundPlayer_.playing &&
      soundPlayer_.output.flags.load() == LSoundPlayerLLCA::kRunning) {
    soundPlayer_.Seek(frames);
    StartThread();
    return;
  }
  if (SoundValid()) {
    if (flavour_ == Flavour::kWindow && startTogether_ && soundPlayer_.output.flags.load() != 0) {
      PauseOutput();
    } else {
      soundPlayer_.Stop();
    }
    // A paused output's fill thread still reads the source, under the sound player's lock.
    LAutoLock hold(soundPlayer_.mutex);
    soundSource_->Seek(frames);
    // The sound a paused output queued meanwhile goes: it plays from `ms` once resumed, and is
    // heard there, so that the picture goes on with it at once.
    if (soundPlayer_.output.flags.load() != LSoundPlayerLLCA::kStopped)
      soundPlayer_.output.RefillAfterSeek();
  }
  if (!wasRunning)
    ShowFrameAt(ms);
  else
    StartThread();
}

void TVVideoDisplayPlayer::ShowFrameAt(int64_t ms) {
  if (IsStarted() || videoSource_.HasError())
    return;
  LDefaultWait never;
  VideoFrame frame;
  // A frame that cannot be read leaves the picture empty rather than another position's or
  // another video's.
  if (!videoSource_.ReadFrame(&never, &frame, kStillReadLimitMs))
    frame.image.MakeEmpty();
  position_ = ms;
  if (display_)
    (void)display_->PresentFrame(frame.image);
  Post();
}

void TVVideoDisplayPlayer::SetVideoSource(const LVideoSource& source) {
  if (!videoSource_.HasError())
    Stop();
  videoSource_ = source;
}

void TVVideoDisplayPlayer::SetSoundSource(const LSoundSource& source) {
  if (SoundValid())
    Stop();
  if (source.GetStatus() == kSourceUsable)
    soundSource_ = source;
}

bool TVVideoDisplayPlayer::SetSources(const LVideoSource& video, const LSoundSource& sound) {
  if (IsStarted())
    Stop();
  videoSource_ = video;
  soundSource_ = flavour_ == Flavour::kWindow ? sound : LSoundSource();
  return Start();
}

void TVVideoDisplayPlayer::ClearSoundSource() {
  if (!SoundValid())
    return;
  Stop();
  soundSource_ = LSoundSource();
}

void TVVideoDisplayPlayer::OnNotifyReset() {
  notify_ = this;
  if (IsStarted())
    Stop();
}

void TVVideoDisplayPlayer::OnNotify() {
  if (!notify_)
    return;
  const int64_t position = position_.load();
  if (position != lastPosted_) {
    lastPosted_ = position;
    notify_->OnPositionChanged(position, 0);
  }
  if (ended_.exchange(false)) {
    soundPlayer_.Stop();
    notify_->OnPlaybackFinished(0);
  }
}

void TVVideoDisplayPlayer::PostPosition(int64_t ms) {
  position_ = ms;
  Post();
}

bool TVVideoDisplayPlayer::WaitStop(int64_t ms, int32_t rateHz, int64_t dueMs) {
  runloop::Loop& loop = runloop::Main();
  const int64_t deadline = loop.NowMs() + ms;
  for (;;) {
    if (IsCancelled())
      return true;
    const int64_t now = loop.NowMs();
    const int64_t left = deadline - now;
    if (left <= 0)
      return false;
    int64_t heardMs = 0;
    if (SoundMs(rateHz, &heardMs) && heardMs >= dueMs)
      return false;
    waitingAtMs_ = now;
    if (Sleep(static_cast<int>(std::min(left, kClockPollMs))))
      return true;
  }
}

void TVVideoDisplayPlayer::StartPausedSound() {
  LSoundPlayerLLCA& output = soundPlayer_.output;
  output.flags = output.flags & uint16_t(~4u);
  soundPlayer_.LThread::Start(kPriorityNormal);
  (void)output.Start();
}

bool TVVideoDisplayPlayer::SoundMs(int32_t rateHz, int64_t* ms) {
  if (SoundValid() && soundPlayer_.output.flags.load() == LSoundPlayerLLCA::kRunning) {
    *ms = FramesToMs(soundPlayer_.output.GetHeardPosition(), rateHz);
    return true;
  }
  // The owner's sound, from its device's start: a device that starts late or plays behind the
  // request holds the picture with it rather than letting the run loop's clock run ahead.
  return soundClock_ && soundClock_(ms);
}

int64_t TVVideoDisplayPlayer::ClockMs(int32_t rateHz,
                                      bool* first,
                                      int64_t* offset,
                                      int64_t frameMs) {
  int64_t heardMs = 0;
  if (SoundMs(rateHz, &heardMs)) {
    *first = true;
    return heardMs;
  }
  const int64_t now = runloop::Main().NowMs();
  if (*first) {
    *offset = now - frameMs;
    *first = false;
  }
  return now - *offset;
}

void TVVideoDisplayPlayer::Run() {
  const bool paused =
      (soundPlayer_.output.flags.load() & LSoundPlayerLLCA::kPausedBit) != 0 && SoundValid();
  if (paused && (flavour_ == Flavour::kEmbedded || startTogether_))
    StartPausedSound();
  if (flavour_ == Flavour::kEmbedded)
    (void)videoSource_.Seek(position_.load());
  int32_t rate = soundPlayer_.output.source.Get() ? soundPlayer_.output.source.GetRate() : 0;
  if (rate <= 0)
    rate = kDefaultRateHz;

  VideoFrame frame;
  bool first = true;
  int64_t offset = 0;
  int64_t previousMs = -1;
  // The run loop's time at which the pane got the oldest frame it has not painted yet.
  int64_t unpaintedSinceMs = runloop::Main().NowMs();
  while (!IsCancelled()) {
    if (!videoSource_.ReadFrame(this, &frame, kReadLimitMs)) {
      if (!IsCancelled()) {
        ended_ = true;
        Post();
      }
      break;
    }
    const int64_t t = frame.time;
    for (;;) {
      const int64_t clock = ClockMs(rate, &first, &offset, t);
      if (t <= clock)
        break;
      const int64_t early = t - clock;
      const bool exact = early < kExactWaitMs;
      if (WaitStop(exact ? early : kStepWaitMs, rate, t) || exact)
        break;
      PostPosition(std::min(clock + kStepWaitMs, t));
    }
    if (display_) {
      const int64_t span = previousMs >= 0 && t > previousMs ? t - previousMs : kDefaultSpanMs;
      WaitForPaint(rate, &first, &offset, t, span, unpaintedSinceMs);
      // Whether the hand-over replaced an unpainted frame is decided under the display's lock: the
      // pane may take the frame before this one after the wait looked.
      const int64_t replaced = display_->GetFrameCounts().replaced;
      (void)display_->PresentFrame(frame.image);
      if (display_->GetFrameCounts().replaced == replaced)
        unpaintedSinceMs = runloop::Main().NowMs();
    }
    PostPosition(t);
    previousMs = t;
  }
  frame.image.ReleaseStore();
  if (display_)
    TracePaints(*display_);
}

void TVVideoDisplayPlayer::WaitForPaint(int32_t rateHz,
                                        bool* first,
                                        int64_t* offset,
                                        int64_t frameMs,
                                        int64_t spanMs,
                                        int64_t unpaintedSinceMs) {
  runloop::Loop& loop = runloop::Main();
  const auto giveUp =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(paintWaitLimitMs_);
  // The sound's clock moves in steps and a slow read makes several frames due at once, so a frame
  // late by its span does not by itself tell that the pane falls behind: the pane has had a whole
  // span of the run loop's time for the frames it has not painted.
  while (!IsCancelled() && display_->FrameWaitsForPaint() &&
         (loop.NowMs() - unpaintedSinceMs < spanMs ||
          ClockMs(rateHz, first, offset, frameMs) < frameMs + spanMs) &&
         std::chrono::steady_clock::now() < giveUp) {
    waitingForPaint_ = true;
    if (Sleep(1))
      break;
  }
  waitingForPaint_ = false;
}
