#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>

#include "core/threads/lock_object.h"
#include "core/threads/thread_queued_notify.h"
#include "image/buffer/image_buffer.h"

// The part of a picture control that receives frames from any thread and has them painted on the
// main thread: a frame waits in `next` (newFrame set) under the painter's lock until the main
// thread takes it, and the queued notify asks the main thread to repaint. Frames are taken only
// between Enable and Shutdown.
class LImageBufferPainter : public LThreadQueuedNotify {
 public:
  LImageBufferPainter() = default;
  ~LImageBufferPainter() override = default;

  // Main thread: frames are taken from now on.
  void Enable() { accepting_ = true; }
  // Main thread: later frames are ignored and the pending repaint requests reach nothing.
  void Shutdown() {
    accepting_ = false;
    DestroyNotify();
  }
  bool IsAccepting() const { return accepting_; }

  // Any thread: whether a frame waits that the main thread has not taken yet while the main
  // thread takes frames as they come (it took one since it last said it stopped painting).
  bool FrameWaitsForPaint() {
    LAutoLock hold(painterLock);
    return newFrame && painting_;
  }
  // Main thread: frames are not painted until the next one is taken (the picture was hidden).
  void StopPainting() {
    LAutoLock hold(painterLock);
    painting_ = false;
  }

  // Frames handed over, frames the main thread took to paint, and frames replaced by the next one
  // before it took them (never painted), since the painter was made; and how long each frame taken
  // stood until the next was taken (real time), counted in steps of kHoldStepMs, the last step for
  // every longer hold (a pause, a seek, a stall).
  static constexpr int64_t kHoldStepMs = 10;
  static constexpr int kHoldSteps = 21;
  struct FrameCounts {
    int64_t handed = 0;
    int64_t painted = 0;
    int64_t replaced = 0;
    std::array<int64_t, kHoldSteps> holds{};
  };
  FrameCounts GetFrameCounts() {
    LAutoLock hold(painterLock);
    return counts_;
  }

  // Main thread, once per posted frame: repaints with the frame in `next`.
  virtual void OnFramePosted() = 0;
  void OnNotify() override { OnFramePosted(); }

 protected:
  // Main thread: moves the waiting frame into `shown` when there is one, and the picture it was
  // made from (`nextSource`, empty when the frame is the picture itself) into `source` when given;
  // true when it did.
  bool TakeNextFrame(LImageBuffer& shown, LImageBuffer* source = nullptr) {
    LAutoLock hold(painterLock);
    if (!newFrame)
      return false;
    // The pictures `shown` and `source` held become the spares.
    shown.MoveOrConvertFrom(next);
    spare.MoveOrConvertFrom(next);
    next.MakeEmpty();
    if (source) {
      source->MoveOrConvertFrom(nextSource);
      spareSource.MoveOrConvertFrom(nextSource);
    }
    nextSource.MakeEmpty();
    newFrame = false;
    painting_ = true;
    ++counts_.painted;
    const auto now = std::chrono::steady_clock::now();
    if (counts_.painted > 1) {
      const int64_t heldMs =
          std::chrono::duration_cast<std::chrono::milliseconds>(now - lastTaken_).count();
      ++counts_.holds[static_cast<size_t>(std::min<int64_t>(heldMs / kHoldStepMs, kHoldSteps - 1))];
    }
    lastTaken_ = now;
    return true;
  }
  // With painterLock held, after a frame was put into `next`: it waits for the main thread.
  void MarkNewFrame() {
    ++counts_.handed;
    if (newFrame)
      ++counts_.replaced;
    newFrame = true;
  }

  LLockObject painterLock;  // guards next, nextSource, the spares and newFrame
  LImageBuffer next;
  // The decoded picture that `next` was scaled from for the size the control had, kept so that a
  // control of another size can be fitted from it again; empty when `next` is that picture.
  LImageBuffer nextSource;
  // The pictures the main thread last stopped showing (a frame and the decoded picture it was
  // scaled from), handed back for the next frames to be made in: their memory is made once, not
  // for every frame. Empty until a frame replaces another.
  LImageBuffer spare;
  LImageBuffer spareSource;
  bool newFrame = false;

 private:
  bool painting_ = false;                            // guarded by painterLock
  FrameCounts counts_;                               // guarded by painterLock
  std::chrono::steady_clock::time_point lastTaken_;  // guarded by painterLock
  std::atomic<bool> accepting_{false};
};
