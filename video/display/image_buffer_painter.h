#pragma once

#include <atomic>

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

  // Main thread, once per posted frame: repaints with the frame in `next`.
  virtual void OnFramePosted() = 0;
  void OnNotify() override { OnFramePosted(); }

 protected:
  // Main thread: moves the waiting frame into `shown` when there is one; true when it did.
  bool TakeNextFrame(LImageBuffer& shown) {
    LAutoLock hold(painterLock);
    if (!newFrame)
      return false;
    shown.MoveOrConvertFrom(next);
    next.MakeEmpty();
    newFrame = false;
    return true;
  }

  LLockObject painterLock;  // guards next and newFrame
  LImageBuffer next;
  bool newFrame = false;

 private:
  std::atomic<bool> accepting_{false};
};
