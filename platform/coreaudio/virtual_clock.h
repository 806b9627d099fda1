#pragma once

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace coreaudio {

// The time base of the virtual output devices. Tests move it by hand; a machine without a sound
// card lets a pacing thread move it with the monotonic clock while a device runs (with nothing
// running the thread sleeps until a device starts, so an idle program never wakes for it, and
// the idle time does not count; while devices run it wakes when their next period falls due). Each
// move makes every running virtual output render the periods that fell due, on the thread that
// moved the clock (that thread is then the render thread), before the move returns. Any thread;
// owned by its VirtualHardware.
class VirtualClock {
 public:
  // A period of rendering that the clock drives.
  class Listener {
   public:
    // Renders whatever fell due by `nowUs`; answers the clock time at which its next period
    // falls due. Called with the clock's lock held.
    virtual int64_t RenderUntil(int64_t nowUs) = 0;

   protected:
    ~Listener() = default;
  };

  VirtualClock() = default;
  VirtualClock(const VirtualClock&) = delete;
  VirtualClock& operator=(const VirtualClock&) = delete;
  ~VirtualClock();

  int64_t NowUs() const;
  // Frames at `rateHz` in `us` microseconds, rounded down; seconds and the rest apart, so long
  // runs do not overflow.
  static int64_t FramesIn(int64_t us, int64_t rateHz);
  // The microseconds `frames` at `rateHz` last, rounded up: FramesIn of them is `frames` again.
  static int64_t UsFor(int64_t frames, int64_t rateHz);
  void AdvanceUs(int64_t us);
  void AdvanceMs(int64_t ms) { AdvanceUs(ms * 1000); }

  // Starts or ends the pacing thread, which advances the clock by the monotonic time that passed
  // while a listener is attached, whenever a listener's next period falls due.
  void StartRealTimePacing();
  void StopRealTimePacing();

  // Adds a running listener, storing the current time in `*nowUs` under the clock's lock; after
  // Detach returns no RenderUntil call of that listener runs.
  void Attach(Listener* listener, int64_t* nowUs);
  void Detach(Listener* listener);

 private:
  static void* PacingEntry(void* self);
  void Pace();
  // AdvanceUs with the lock held; the earliest time a listener's next period falls due.
  int64_t AdvanceHeld(int64_t us);

  mutable std::mutex mutex_;  // guards nowUs_ and listeners_; held while listeners render
  int64_t nowUs_ = 0;
  std::vector<Listener*> listeners_;
  std::condition_variable listenerOrStop_;  // wakes the pacing thread
  bool listenersChanged_ = false;           // a listener came or went since the pacer looked

  pthread_t pacer_{};
  bool pacing_ = false;
  std::atomic<bool> stopPacing_{false};
};

}  // namespace coreaudio
