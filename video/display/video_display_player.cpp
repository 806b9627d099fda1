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

// The shortest sleep of a wait for a frame's time, and the step at which a wait looks at a run
// loop clock that stood still through a sleep (a test's virtual clock, which only the test moves).
constexpr int64_t kClockPollMs = 2;
// How often a wind's picture looks where its sound is.
constexpr int kKeyFramePollMs = 10;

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
  Stop();
  DestroyNotify();
}

void TVVideoDisplayPlayer::StartThread() {
  LThread::Start(GetThreadPriority(pthread_self()));
}

void TVVideoDisplayPlayer::Hand(const std::function<void(Job&)>& change) {
  {
    LAutoLock hold(jobLock_);
    change(job_);
    job_.clock = soundClock_;
    job_.keyFramesOnly = keyFramesOnly_;
    MarkNewWork();
    if (threadBusy_)
      return;  // the running thread takes it
    threadBusy_ = true;
  }
  // A thread that has decided to end does nothing more: it is gone at once.
  if (IsStarted())
    StopAndWait();
  StartThread();
}

void TVVideoDisplayPlayer::EndThread() {
  StopAndWait();
  LAutoLock hold(jobLock_);
  threadBusy_ = false;
}

bool TVVideoDisplayPlayer::IsCancelled() {
  return newWork_.load() || LThread::IsCancelled();
}

void TVVideoDisplayPlayer::PauseOutput() {
  soundPlayer_.output.Pause();
  soundPlayer_.target->OnPaused(soundPlayer_.cookie);
}

bool TVVideoDisplayPlayer::Start(int64_t fromMs) {
  if (playing_)
    return true;
  if (videoSource_.HasError())
    return false;
  if (flavour_ == Flavour::kWindow) {
    // Played from `fromMs`, with the sound: the thread ends before the sound player it reads is
    // set up.
    EndThread();
    if (soundSource_.Get())
      soundSource_->Seek(MsToFrames(fromMs, soundSource_.GetRate()));
    position_ = fromMs;
  }
  if (SoundValid()) {
    if (!soundPlayer_.SetSource(soundSource_, 0))
      return false;
    // Paused: the thread starts it together with the first frame.
    PauseOutput();
  }
  playing_ = true;
  Hand([&](Job& job) {
    if (flavour_ == Flavour::kWindow)
      job.stillMs = fromMs;
  });
  return true;
}

void TVVideoDisplayPlayer::Stop() {
  // The thread reads the sound player's source and may start its paused output: it ends before
  // the sound player is stopped and lets go of the source. A paused player has no thread but its
  // sound player still fills from the source, so that is stopped too before anyone seeks it.
  playing_ = false;
  {
    LAutoLock hold(jobLock_);
    job_ = Job();
  }
  EndThread();
  if (flavour_ == Flavour::kWindow || SoundValid())
    soundPlayer_.Stop();
  videoSource_ = LVideoSource();
  DropPending();
  handedMs_ = -1;
  threadVideo_ = LVideoSource();
  threadClock_ = nullptr;
  soundSource_ = LSoundSource();
  soundClock_ = nullptr;
}

void TVVideoDisplayPlayer::Pause() {
  if (!playing_.exchange(false))
    return;
  MarkNewWork();  // the thread leaves its frames
  if (flavour_ == Flavour::kWindow || SoundValid()) {
    // The sound stops with the picture; a still asked for before the pause is still shown.
    RequestStop();
    // A wind's pause stands where its sound was heard: the position the thread last posted is as
    // old as the key frame it decoded since, seconds of a fast wind where one decodes slowly.
    const int32_t rate = keyFramesOnly_ && SoundValid() ? soundSource_.GetRate() : 0;
    const int64_t heardMs =
        rate > 0 && soundPlayer_.output.flags.load() == LSoundPlayerLLCA::kRunning
            ? FramesToMs(soundPlayer_.output.GetHeardPosition(), rate)
            : -1;
    PauseOutput();
    EndThread();
    if (heardMs >= 0)
      PostPosition(heardMs);
    ResumeWork();
  }
}

void TVVideoDisplayPlayer::Resume() {
  if (playing_.exchange(true))
    return;
  Hand([](Job&) {});
}

void TVVideoDisplayPlayer::Seek(int64_t ms) {
  position_ = ms;
  if (SoundValid()) {
    // The thread reads the sound player, which moves with the picture: it ends first.
    EndThread();
    const int64_t frames = MsToFrames(ms, soundSource_.GetRate());
    if (playing_ && soundPlayer_.playing &&
        soundPlayer_.output.flags.load() == LSoundPlayerLLCA::kRunning) {
      soundPlayer_.Seek(frames);
    } else {
      if (flavour_ == Flavour::kWindow && soundPlayer_.output.flags.load() != 0)
        PauseOutput();
      else
        soundPlayer_.Stop();
      // A paused output's fill thread still reads the source, under the sound player's lock.
      LAutoLock hold(soundPlayer_.mutex);
      soundSource_->Seek(frames);
      // The sound a paused output queued meanwhile goes: it plays from `ms` once resumed, and is
      // heard there, so that the picture goes on with it at once.
      if (soundPlayer_.output.flags.load() != LSoundPlayerLLCA::kStopped)
        soundPlayer_.output.RefillAfterSeek();
    }
  }
  Hand([this, ms](Job& job) {
    job.stillMs = ms;
    position_ = ms;  // again under the job's lock: a still the thread is showing yields to it
  });
}

void TVVideoDisplayPlayer::ShowFrameAt(int64_t ms) {
  if (playing_ || videoSource_.HasError())
    return;
  position_ = ms;
  Hand([this, ms](Job& job) {
    job.stillMs = ms;
    position_ = ms;  // again under the job's lock: a still the thread is showing yields to it
  });
}

bool TVVideoDisplayPlayer::TakeJob(int64_t* moveToMs, bool* play) {
  LAutoLock hold(jobLock_);
  newWork_ = false;
  workSignal_.Reset();
  if (job_.newSource) {
    DropPending();
    handedMs_ = -1;
    threadVideo_ = job_.source;
    job_.source = LVideoSource();
    job_.newSource = false;
  }
  threadClock_ = job_.clock;
  threadKeyFrames_ = job_.keyFramesOnly;
  *moveToMs = job_.stillMs;
  job_.stillMs = -1;
  *play = playing_.load();
  if (LThread::IsCancelled() || (*moveToMs < 0 && !*play) || threadVideo_.HasError()) {
    threadBusy_ = false;
    return false;
  }
  return true;
}

void TVVideoDisplayPlayer::Run() {
  int64_t moveToMs = -1;
  bool play = false;
  while (TakeJob(&moveToMs, &play)) {
    // Playing on in the pane starts from the position the picture stands at.
    if (moveToMs < 0 && flavour_ == Flavour::kEmbedded)
      moveToMs = position_.load();
    if (!play) {
      ShowStill(moveToMs);
      continue;
    }
    if (moveToMs >= 0) {
      // A wind's picture moves to the key frame of where its sound is heard once it plays.
      if (threadKeyFrames_)
        DropPending();
      else
        (void)MoveTo(moveToMs);
      position_ = moveToMs;
    }
    PlayFrames();
  }
  if (display_)
    TracePaints(*display_);
}

void TVVideoDisplayPlayer::KeepPending(VideoFrame& frame) {
  pendingFrame_.image.MoveOrConvertFrom(frame.image);
  pendingFrame_.time = frame.time;
  pendingFrame_.tag = frame.tag;
  framePending_ = true;
}

void TVVideoDisplayPlayer::DropPending() {
  pendingFrame_.image.ReleaseStore();
  framePending_ = false;
}

int64_t TVVideoDisplayPlayer::MoveTo(int64_t ms) {
  DropPending();
  if (threadKeyFrames_) {
    KeyFrameQuery query;
    query.ms = ms;
    query.move = true;
    if (threadVideo_.Get()->Query(kVideoQueryKeyFrame, &query))
      return query.keyMs;
  }
  return threadVideo_.Seek(ms) ? ms : -1;
}

void TVVideoDisplayPlayer::ShowStill(int64_t ms) {
  LDefaultWait never;
  VideoFrame frame;
  // A frame that cannot be read leaves the picture empty rather than another position's or
  // another video's.
  handedMs_ = -1;
  if (MoveTo(ms) < 0 || !threadVideo_.ReadFrame(&never, &frame, kStillReadLimitMs))
    frame.image.MakeEmpty();
  else if (display_)
    handedMs_ = frame.time;
  {
    // A newer move (Seek sets the position as it hands it over) is not overwritten by this one.
    LAutoLock hold(jobLock_);
    if (!newWork_.load())
      position_ = ms;
  }
  if (display_)
    (void)display_->PresentFrame(frame.image);
  frame.image.ReleaseStore();
  Post();
}

void TVVideoDisplayPlayer::HandSource(const LVideoSource& source) {
  videoSource_ = source;
  LAutoLock hold(jobLock_);
  job_.source = source;
  job_.newSource = true;
  job_.stillMs = -1;
  MarkNewWork();
}

void TVVideoDisplayPlayer::MarkNewWork() {
  newWork_ = true;
  workSignal_.Set();
}

void TVVideoDisplayPlayer::ResumeWork() {
  bool still = false;
  {
    LAutoLock hold(jobLock_);
    still = job_.stillMs >= 0;
  }
  if (playing_ || still)
    Hand([](Job&) {});
}

void TVVideoDisplayPlayer::SetVideoSource(const LVideoSource& source) {
  // The window flavour's sound goes with its picture; the pane's thread takes the new source
  // once it is done with the frame it reads.
  if (flavour_ == Flavour::kWindow || SoundValid()) {
    if (!videoSource_.HasError())
      Stop();
  } else {
    playing_ = false;
    soundClock_ = nullptr;
  }
  HandSource(source);
}

void TVVideoDisplayPlayer::SetSoundSource(const LSoundSource& source) {
  // The thread reads the sound source's state: it ends before that changes.
  if (SoundValid())
    Stop();
  else
    EndThread();
  if (source.GetStatus() == kSourceUsable)
    soundSource_ = source;
  ResumeWork();
}

bool TVVideoDisplayPlayer::SetSources(const LVideoSource& video, const LSoundSource& sound) {
  Stop();
  HandSource(video);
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
  SetNotify(nullptr);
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
  if (positionHeard_.load())
    Post();
}

bool TVVideoDisplayPlayer::WaitStop(int64_t ms, int32_t rateHz, int64_t dueMs) {
  runloop::Loop& loop = runloop::Main();
  const int64_t deadline = loop.NowMs() + ms;
  int64_t lookedAtMs = -1;  // the run loop's time at the last look, -1 before the first
  int64_t heardThenMs = 0;
  bool heardThen = false;
  for (;;) {
    if (IsCancelled())
      return true;
    const int64_t now = loop.NowMs();
    const int64_t left = deadline - now;
    if (left <= 0)
      return false;
    int64_t heardMs = 0;
    const bool heard = SoundMs(rateHz, &heardMs);
    if (heard && heardMs >= dueMs)
      return false;
    // Every wake-up costs the machine a switch of threads, so the wait sleeps as far towards the
    // frame's time as the clocks can be trusted: through the whole distance once both kept pace
    // with each other since the last look, else half of it, so that a sound clock that moves in
    // a device's steps is looked at again before its next step is slept through. A run loop clock
    // that stood still through a sleep is a test's and is looked at every kClockPollMs.
    const int64_t distance = heard ? std::min(left, dueMs - heardMs) : left;
    int64_t step = distance / 2;
    if (lookedAtMs >= 0 && now == lookedAtMs)
      step = kClockPollMs;
    else if (lookedAtMs >= 0 && heard == heardThen &&
             (!heard || std::abs((heardMs - heardThenMs) - (now - lookedAtMs)) <= kClockPollMs))
      step = distance;
    lookedAtMs = now;
    heardThenMs = heardMs;
    heardThen = heard;
    waitingAtMs_ = now;
    if (Doze(std::min(left, std::max(step, kClockPollMs))))
      return true;
  }
}

bool TVVideoDisplayPlayer::Doze(int64_t ms) {
  const int woken = WaitFd(workSignal_, static_cast<int>(ms));
  if (woken == kWaitCancelled)
    return true;
  if (woken != kWaitReady)
    return false;
  if (newWork_.load())
    return true;
  // Set for work the thread has taken since (the hand-over and TakeJob crossed): the next doze
  // would wake at once again.
  workSignal_.Reset();
  return false;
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
  return threadClock_ && threadClock_(ms);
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

void TVVideoDisplayPlayer::PlayFrames() {
  const bool paused =
      (soundPlayer_.output.flags.load() & LSoundPlayerLLCA::kPausedBit) != 0 && SoundValid();
  if (paused)
    StartPausedSound();
  int32_t rate = soundPlayer_.output.source.Get() ? soundPlayer_.output.source.GetRate() : 0;
  if (rate <= 0)
    rate = kDefaultRateHz;
  if (threadKeyFrames_) {
    FollowClockWithKeyFrames(rate);
    return;
  }

  VideoFrame frame;
  bool first = true;
  int64_t offset = 0;
  int64_t previousMs = -1;
  // The run loop's time at which the pane got the oldest frame it has not painted yet.
  int64_t unpaintedSinceMs = runloop::Main().NowMs();
  // Whether this run handed the pane a frame: the frame the pane had before (a still, the frame
  // playing stopped at) is never replaced.
  bool handed = false;
  while (!IsCancelled()) {
    if (framePending_) {
      frame.image.MoveOrConvertFrom(pendingFrame_.image);
      frame.time = pendingFrame_.time;
      frame.tag = pendingFrame_.tag;
      DropPending();
    } else if (!threadVideo_.ReadFrame(this, &frame, kReadLimitMs)) {
      if (!IsCancelled()) {
        playing_ = false;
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
    // A wait cut short by a pause, a move or a stop leaves its frame unshown: it is not yet due
    // (ahead of the sound), and after a move it is another position's frame, which the frame of
    // the new position would replace before the pane painted it. Playing on without a move shows
    // it first. A pane that has no picture of this video yet (a window opening) shows it all the
    // same: the nearest picture until the next one comes, rather than none.
    const bool paneEmpty = display_ && handedMs_ < 0;
    if (IsCancelled() && !paneEmpty) {
      KeepPending(frame);
      break;
    }
    // Playing from where the picture stands reads the frame the pane was handed last (the still
    // at the position, the frame a pause left) once more: the pane has it already.
    const bool onPane = previousMs < 0 && t == handedMs_;
    if (display_ && !onPane) {
      const int64_t span = previousMs >= 0 && t > previousMs ? t - previousMs : kDefaultSpanMs;
      WaitForPaint(rate, &first, &offset, t, span, handed ? unpaintedSinceMs : -1);
      if (IsCancelled() && !paneEmpty) {
        KeepPending(frame);
        break;
      }
      // Whether the hand-over replaced an unpainted frame is decided under the display's lock: the
      // pane may take the frame before this one after the wait looked.
      const int64_t replaced = display_->GetFrameCounts().replaced;
      (void)display_->PresentFrame(frame.image);
      if (display_->GetFrameCounts().replaced == replaced)
        unpaintedSinceMs = runloop::Main().NowMs();
      handed = true;
      handedMs_ = t;
    }
    if (IsCancelled())
      break;  // a frame that stood in for an empty pane: its time is not where playing went
    PostPosition(t);
    previousMs = t;
  }
  frame.image.ReleaseStore();
}

int64_t TVVideoDisplayPlayer::KeyFrameOf(int64_t ms) {
  KeyFrameQuery query;
  query.ms = ms;
  return threadVideo_.Get()->Query(kVideoQueryKeyFrame, &query) ? query.keyMs : -1;
}

void TVVideoDisplayPlayer::FollowClockWithKeyFrames(int32_t rateHz) {
  VideoFrame frame;
  int64_t groupMs = -1;  // the key frame of the group of pictures the sound was last heard in
  int64_t keyShownMs = -1;
  int64_t shownMs = -1;
  bool held = false;  // `frame`, read ahead of the sound, waits for it
  while (!IsCancelled()) {
    int64_t heardMs = 0;
    bool busy = false;
    if (SoundMs(rateHz, &heardMs)) {
      // A source that does not know its key frames moves to the sound's position each time.
      int64_t keyMs = KeyFrameOf(heardMs);
      const bool knowsKeys = keyMs >= 0;
      if (!knowsKeys)
        keyMs = heardMs;
      bool show = false;
      bool decoded = false;
      bool keyFrame = false;
      if (keyMs != groupMs || (heardMs < shownMs && shownMs > keyShownMs)) {
        // Another group, or a sound gone back before the picture (a rewind): the key frame at
        // once, whatever the frames before it would cost to decode.
        groupMs = keyMs;
        held = false;
        show = MoveTo(heardMs) >= 0 && threadVideo_.ReadFrame(this, &frame, kReadLimitMs);
        decoded = show;
        keyFrame = show;
        keyShownMs = show ? frame.time : -1;
      } else if (held) {
        show = frame.time <= heardMs;
      } else if (shownMs < heardMs) {
        // Within the group the frames after the key frame decode in order, as time allows.
        held = threadVideo_.ReadFrame(this, &frame, kReadLimitMs);
        show = held && frame.time <= heardMs;
        decoded = held;
        busy = held;
      }
      // The sound ran on while the frame decoded: a later frame of a group the sound has left is
      // dropped with the rest of its group (the next round shows the key frame of the sound's
      // group), and one the sound has gone back before waits. The key frame of the group the sound
      // was in when its decode began is shown all the same: it is the nearest picture there is,
      // late by one decode, and dropping it would leave the picture standing still whenever a
      // decode takes longer than the sound stays in a group.
      if (decoded && SoundMs(rateHz, &heardMs)) {
        if (knowsKeys && KeyFrameOf(heardMs) != groupMs) {
          if (!keyFrame) {
            show = false;
            held = false;
            busy = true;
          }
        } else if (frame.time > heardMs) {
          show = false;
          held = true;
        }
      }
      if (show) {
        held = false;
        shownMs = frame.time;
        if (display_) {
          (void)display_->PresentFrame(frame.image);
          handedMs_ = shownMs;
        }
      }
      PostPosition(heardMs);
    }
    if (!busy && Sleep(kKeyFramePollMs))
      break;
  }
  frame.image.ReleaseStore();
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
         (unpaintedSinceMs < 0 || loop.NowMs() - unpaintedSinceMs < spanMs ||
          ClockMs(rateHz, first, offset, frameMs) < frameMs + spanMs) &&
         std::chrono::steady_clock::now() < giveUp) {
    waitingForPaint_ = true;
    if (Sleep(1))
      break;
  }
  waitingForPaint_ = false;
}
