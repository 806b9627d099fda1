#pragma once

#include <atomic>
#include <cstdint>

#include "audio/playback/sound_devices.h"
#include "audio/playback/sound_player_notify.h"
#include "audio/stream/cross_fade_source.h"
#include "audio/stream/sound_source.h"
#include "core/threads/lock_object.h"
#include "core/threads/signal_object.h"
#include "core/threads/thread.h"
#include "core/threads/thread_queued_notify.h"

template <typename T>
class LSoundPlayerDoneHandlerThread;

// Plays one source on an output T (LSoundPlayerLLCA). The player is itself the buffer-fill
// thread, which pulls frames from the source into the output's ring; a done-handler thread waits
// for the output's reports and wakes the fill thread and the owner's thread. The two trade the
// real-time priority: the done handler holds it while the ring is full, the fill thread takes it
// once more than half of the ring drained without a refill. The owner gets started, stopped,
// position and level notifications on the main thread through its LSoundPlayerNotify target.
//
// Owned by one owner, which calls every operation on the main thread (checked). The recursive mutex
// guards the source chain and the ring writes: the fill thread holds it for one fill pass at a time
// and never while it waits for the device or for a growing source, so an owner that changes the
// chain while playing (a ChainEdit) waits for at most one pass.
template <typename T>
class LSoundPlayerTemplate : public LThread, public LThreadQueuedNotify, public LSoundPlayerNotify {
 public:
  // Frames pulled from the source per pass at most.
  static constexpr int64_t kBlockFrames = 8192;
  // A source that can go beyond this plays through the limiter.
  static constexpr float kLimitAmplitude = kMaxAmplitude16Bit;
  static constexpr uint32_t kGrowingWaitMs = 150;
  static constexpr int kPassPauseMs = 5;
  static constexpr int kConsumedWaitMs = 1000;
  static constexpr uint16_t kModePrepare = 1;

  // The owner's hold on the source chain while it changes the chain during playing (a speed
  // change, a scrub): takes the player's lock, marks it held and records the source's position in
  // lockedPosition. The owner then changes the chain and calls DiscardBuffered. Destruction clears
  // the mark and releases the lock, unless Stop, SetSource or SetDevice already did (they release
  // a held lock before they wait for the fill thread). Main thread; one at a time.
  class ChainEdit {
   public:
    explicit ChainEdit(LSoundPlayerTemplate& player);
    ~ChainEdit();
    ChainEdit(const ChainEdit&) = delete;
    ChainEdit& operator=(const ChainEdit&) = delete;

    // False once a stop released the lock.
    bool IsHeld() const { return player_.chainEdit_ == this; }

   private:
    LSoundPlayerTemplate& player_;
  };

  LSoundPlayerTemplate();
  ~LSoundPlayerTemplate() override;

  // Stops, then plays `newSource` (mode kModePrepare: prepared, the device not started). False for
  // a source or chain that cannot play, when the output cannot open, or when the device refuses to
  // start; the player is then idle and the owner was not told it started.
  [[nodiscard]] bool SetSource(LSoundSource& newSource, uint16_t mode);
  // Moves playing (or a paused output) to `frame`; nothing while idle or during a ChainEdit.
  void Seek(int64_t frame);
  void Stop();
  // Stops, then moves the output to `device`. False when the new device cannot be opened.
  [[nodiscard]] bool SetDevice(LSoundPlayDevice device);
  // During a ChainEdit while playing: gives back what is queued beyond what the output keeps,
  // seeking the source back by as much, and crossfades into the new rendering. Returns the frames
  // given back (0 outside an edit or while not playing).
  int64_t DiscardBuffered(bool refill);
  // True during a ChainEdit.
  bool IsChainLocked() const { return chainEdit_ != nullptr; }

  // The fill thread.
  void Run() override;
  // Main thread: delivers what the worker threads reported.
  void OnQueuedNotify();
  void OnNotify() override { OnQueuedNotify(); }

  T output;
  LSoundPlayerNotify* target;
  int64_t cookie = 0;
  LSoundSource source;
  std::atomic<bool> fillBoosted{false};
  std::atomic<bool> doneBoosted{false};
  std::atomic<int32_t> reportCount{0};
  LSignalObject consumed;       // set by the done handler after every report
  LSignalObject dataAvailable;  // set by the fill thread after every write
  LSignalObject fillEnded;      // set when the fill thread leaves its loop
  std::atomic<bool> finished{false};
  std::atomic<bool> stateChanged{false};
  LLockObject mutex;
  LCrossFadeSource crossfade;
  int64_t lockedPosition = 0;  // the source's position when the current ChainEdit began
  bool playing = false;        // main thread: between the started and the stopped notification

 protected:
  // The pause between two fill passes; a stop ends it early. Tests watch it.
  virtual void PauseBetweenPasses(int ms);
  // Fill thread, without the lock: waits up to `ms` for the device to consume (the consumed
  // signal, which it then clears) or for a stop. Tests watch it.
  virtual void WaitForDevice(int ms);

 private:
  friend class LSoundPlayerDoneHandlerThread<T>;

  // Every operation of the owner runs on the main thread.
  static void CheckOwnerThread();

  // What Stop, SetSource and SetDevice do first.
  void StopPlayback();
  // The fill loop; the done-handler thread runs meanwhile. True when it left as finished.
  [[nodiscard]] bool FillLoop(LSoundPlayerDoneHandlerThread<T>& doneHandler);
  // Fill thread: raises one thread to the real-time priority and lowers the other.
  void BoostFill(LSoundPlayerDoneHandlerThread<T>& doneHandler);
  void BoostDoneHandler(LSoundPlayerDoneHandlerThread<T>& doneHandler);

  ChainEdit* chainEdit_ = nullptr;  // main thread: the edit that holds the lock
};
