#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <utility>

#include "audio/playback/sound_player_llca.h"
#include "audio/playback/sound_player_template.h"
#include "audio/stream/sound_source.h"
#include "core/threads/lock_object.h"
#include "core/threads/signal_object.h"
#include "core/threads/thread.h"
#include "core/threads/thread_queued_notify.h"
#include "video/source/video_frame.h"
#include "video/source/video_source.h"

class TVVideoDisplayControl;

// What a video display player tells its owner, on the main thread. Every operation does nothing
// here; owners override what they need.
class LVideoNotify {
 public:
  virtual ~LVideoNotify() = default;
  // The play position changed; `reserved` is always 0.
  virtual void OnPositionChanged(int64_t positionMs, int reserved) {
    (void)positionMs;
    (void)reserved;
  }
  // The video has no more frames; `reserved` is always 0.
  virtual void OnPlaybackFinished(int reserved) { (void)reserved; }
};

// Plays one video: its thread pulls frames from the video source, keeps them in step with the
// sound (played by the player's own sound player, or by the owner's as its sound clock tells) or,
// without sound, with the clock from the first frame, and hands each frame at its time to the
// display control; the position and the end reach the owner's LVideoNotify on the main thread. Late
// frames are shown at once, never dropped; a frame due before the pane painted the one before it
// waits for that paint, unless it is late by a whole frame and the pane has left frames of the same
// play unpainted for that long; the picture the pane had when playing started is always painted
// first. A frame not yet due when playing pauses, moves or stops is not shown. The window flavour
// (preview and player windows) plays the sound itself; the embedded flavour (the main window's
// video pane) leaves the sound to the main window's own player.
//
// The thread is the video source's only reader: the main thread hands it the source, the position
// to show and whether to play, and returns without waiting for a decode; the thread runs while it
// has work (a still picture to show, or frames to play) and ends when it has none. Only Stop, and
// the window flavour's moves of its own sound, wait for the thread to leave. The clock is the main
// run loop's (virtual in tests).
class TVVideoDisplayPlayer : public LThread, public LThreadQueuedNotify, public LVideoNotify {
 public:
  enum class Flavour { kWindow, kEmbedded };

  // Waits: a frame early by less than kExactWaitMs is waited for exactly, a later one in steps of
  // kStepWaitMs with the position reported after each.
  static constexpr int64_t kExactWaitMs = 51;
  static constexpr int64_t kStepWaitMs = 45;
  static constexpr uint32_t kReadLimitMs = 30000;
  static constexpr uint32_t kStillReadLimitMs = 2000;
  static constexpr int32_t kDefaultRateHz = 44100;
  // The span of a first frame, which has no frame before it to tell it.
  static constexpr int64_t kDefaultSpanMs = 40;
  // The longest real time a frame waits for the pane to paint the one before it: a run loop clock
  // that stands (a test's) must not hold the picture for good while the main thread does not
  // paint.
  static constexpr int64_t kPaintWaitLimitMs = 1000;

  TVVideoDisplayPlayer(TVVideoDisplayControl* display, Flavour flavour);
  ~TVVideoDisplayPlayer() override;

  // Starts playing, the window flavour from `fromMs`; true when the thread runs (also when it
  // already ran). False when the video source is in error or the sound cannot be played.
  bool Start(int64_t fromMs = 0);
  // Ends playing and drops both sources.
  void Stop();
  // Ends playing, keeping sources, position and the paused sound output; a still picture asked for
  // before is still shown.
  void Pause();
  // Continues after Pause or Seek.
  void Resume();
  // Moves to `ms`: playing goes on from there, or, stopped, the thread shows the frame there.
  void Seek(int64_t ms);
  void SetVideoSource(const LVideoSource& source);
  void SetSoundSource(const LSoundSource& source);
  // Window flavour: both sources, then Start. Embedded: the video, the sound dropped, then Start.
  bool SetSources(const LVideoSource& video, const LSoundSource& sound);
  // Drops a valid sound source (stopping first).
  void ClearSoundSource();
  // The embedded flavour's sound, played by the owner: the time it is heard at now on the video's
  // time line, or false while it does not play. While it plays, the frames follow it; the run
  // loop's clock takes over from the next frame once it stops. Null for none; set while stopped,
  // handed over with the next Seek, Start or Resume.
  using SoundClock = std::function<bool(int64_t* ms)>;
  void SetSoundClock(SoundClock heard) { soundClock_ = std::move(heard); }
  // While stopped: the thread shows the frame at `ms` and reports the position.
  void ShowFrameAt(int64_t ms);
  // Whether frames play (from Start or Resume until Pause, Stop or the end).
  bool IsRunning() const { return playing_.load(); }
  // A wind's picture, whose sound runs too fast for every frame to be decoded: playing follows the
  // sound clock with the key frame of each group of pictures the sound enters (and the group's
  // later frames as far as decoding keeps up); a still shows the key frame at or before its
  // position. Handed over with the next Seek, Start or Resume.
  void SetKeyFramesOnly(bool keyFramesOnly) { keyFramesOnly_ = keyFramesOnly; }
  // Back to the default notify target, and stopped.
  void OnNotifyReset();
  // Null: the player's own target, which does nothing.
  void SetNotify(LVideoNotify* target) {
    notify_ = target ? target : this;
    positionHeard_ = notify_ != this;
  }

  int64_t GetPosition() const { return position_.load(); }
  const LVideoSource& GetVideoSource() const { return videoSource_; }
  const LSoundSource& GetSoundSource() const { return soundSource_; }
  LSoundPlayerTemplate<LSoundPlayerLLCA>& SoundPlayer() { return soundPlayer_; }
  // The run loop's time the thread last saw in a wait that went on (its frame not yet due), -1
  // before any: once it equals the clock's time, which only a test moves, the thread is waiting
  // at that time and shows nothing until the clock moves on.
  int64_t WaitingAtMsForTesting() const { return waitingAtMs_.load(); }
  // Whether the thread holds a due frame back until the pane has painted the one before it.
  bool WaitingForPaintForTesting() const { return waitingForPaint_.load(); }
  // Before Start: how long a frame waits for the paint of the one before it, in place of
  // kPaintWaitLimitMs (a test that paints only after it has looked may take longer on a loaded
  // machine).
  void SetPaintWaitLimitForTesting(int64_t ms) { paintWaitLimitMs_ = ms; }

  void Run() override;
  void OnNotify() override;
  // The thread's waits and reads end early when a stop was requested or new work was handed over.
  bool IsCancelled() override;

 private:
  // What the main thread hands the thread; guarded by jobLock_.
  struct Job {
    LVideoSource source;
    bool newSource = false;
    int64_t stillMs = -1;  // the position to move to, -1 for none
    SoundClock clock;
    bool keyFramesOnly = false;
  };
  // The main thread's source, and the thread's once it takes its next job.
  void HandSource(const LVideoSource& source);
  // After EndThread: a thread again for a still not yet shown or frames to play.
  void ResumeWork();
  // Hands the job over (under jobLock_) and makes sure a thread runs to take it.
  void Hand(const std::function<void(Job&)>& change);
  // Ends the thread and waits for it (a stop, or the window flavour's sound that the thread reads
  // is moved); work handed over and not taken stays for the next thread.
  void EndThread();
  // Takes the handed work; false when there is none and the thread ends (thread).
  bool TakeJob(int64_t* moveToMs, bool* play);
  // Shows the frame at `ms` (the key frame at or before it in key-frame mode) and reports `ms`
  // (thread).
  void ShowStill(int64_t ms);
  // Moves the thread's source to `ms`, or in key-frame mode to the key frame at or before it where
  // the source knows it; the time moved to, -1 when the move failed (thread).
  int64_t MoveTo(int64_t ms);
  // Plays frames from where the source stands (the pending frame first) until the end, a stop or
  // new work (thread).
  void PlayFrames();
  // A frame read but not shown when playing was cut short: kept for playing on from the same
  // place, dropped with any move of the source or a new source (thread).
  void KeepPending(VideoFrame& frame);
  void DropPending();
  // Follows the sound clock in key-frame mode: the key frame of each group of pictures the sound
  // enters, then the group's frames up to the sound's position as far as decoding keeps up
  // (thread).
  void FollowClockWithKeyFrames(int32_t rateHz);
  // The time of the key frame at or before `ms`, -1 when the source does not know it (thread).
  int64_t KeyFrameOf(int64_t ms);
  bool SoundValid() const { return soundSource_.GetStatus() == kSourceUsable; }
  // Stops the output unit, marks it paused, and tells the sound player's target.
  void PauseOutput();
  // The thread's start at the calling thread's priority.
  void StartThread();
  // Starts a paused sound output together with the picture (thread).
  void StartPausedSound();
  // The time the sound is heard at now on the video's time line, in milliseconds; false while no
  // sound plays (thread).
  bool SoundMs(int32_t rateHz, int64_t* ms);
  // The time the frames are shown against, in milliseconds: the sound's while it plays, else the
  // run loop's clock from the frame it took over at (thread).
  int64_t ClockMs(int32_t rateHz, bool* first, int64_t* offset, int64_t frameMs);
  // Waits up to `ms` on the run loop's clock, or until the sound reaches `dueMs`: the sound's clock
  // may move while the run loop's does not, and the other way round. True when a stop was
  // requested.
  bool WaitStop(int64_t ms, int32_t rateHz, int64_t dueMs);
  // Sleeps up to `ms`, woken early by a stop or by work handed over; true when either came
  // (thread).
  bool Doze(int64_t ms);
  // Tells the thread that work was handed over, and wakes it from a doze.
  void MarkNewWork();
  // Before the frame at `frameMs` is handed over: while the pane has not painted the frame before
  // it, waits until it has, or until the pane falls a whole frame behind: the frame is late by its
  // span and the pane has held unpainted frames for that span of the run loop's time since
  // `unpaintedSinceMs` (the machine does not keep up, and the unpainted frame is replaced); for at
  // most paintWaitLimitMs_, or a stop (thread). With `unpaintedSinceMs` -1 (the unpainted frame was
  // handed before playing started) the frame waits for the paint however late it is, within the
  // same limit.
  void WaitForPaint(int32_t rateHz,
                    bool* first,
                    int64_t* offset,
                    int64_t frameMs,
                    int64_t spanMs,
                    int64_t unpaintedSinceMs);
  void PostPosition(int64_t ms);

  TVVideoDisplayControl* display_;
  const Flavour flavour_;
  LSoundPlayerTemplate<LSoundPlayerLLCA> soundPlayer_;
  LVideoSource videoSource_;  // the main thread's view; the thread reads its own (threadVideo_)
  LSoundSource soundSource_;
  SoundClock soundClock_;
  bool keyFramesOnly_ = false;
  LLockObject jobLock_;
  Job job_;                  // guarded by jobLock_
  bool threadBusy_ = false;  // guarded by jobLock_: a thread runs and has not yet decided to end
  std::atomic<bool> newWork_{false};
  LSignalObject workSignal_;  // set with newWork_, reset by the thread as it takes the work
  std::atomic<bool> playing_{false};
  LVideoSource threadVideo_;  // the thread's
  SoundClock threadClock_;    // the thread's
  bool threadKeyFrames_ = false;
  VideoFrame pendingFrame_;    // the thread's, valid while framePending_
  bool framePending_ = false;  // the thread's
  int64_t handedMs_ = -1;  // the thread's: the time of its source's frame it handed the pane last
  std::atomic<int64_t> position_{0};
  LVideoNotify* notify_ = this;
  // Whether a target other than the player's own hears the position: the main window's pane has
  // none, and its thread does not wake the main thread for each position then.
  std::atomic<bool> positionHeard_{false};
  std::atomic<bool> ended_{false};
  std::atomic<int64_t> waitingAtMs_{-1};
  std::atomic<bool> waitingForPaint_{false};
  int64_t paintWaitLimitMs_ = kPaintWaitLimitMs;
  int64_t lastPosted_ = 0;
};
