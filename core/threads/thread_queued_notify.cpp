#include "core/threads/thread_queued_notify.h"

#include "platform/check/check.h"
#include "platform/runloop/run_loop.h"

// The per-object link that queued deliveries hold on to: it outlives the notify object, and its
// back pointer is cleared on the main thread when the object's notify part is destroyed, so
// deliveries still queued then find nobody.
class LThreadQueuedNotifyImpl : public LRefCounted {
 public:
  explicit LThreadQueuedNotifyImpl(LThreadQueuedNotify* owner) : interface(owner) {}
  LThreadQueuedNotify* interface;  // main thread only
};

LThreadQueuedNotify::LThreadQueuedNotify() : impl(MakeCounted<LThreadQueuedNotifyImpl>(this)) {}

LThreadQueuedNotify::~LThreadQueuedNotify() {
  DestroyNotify();
}

void LThreadQueuedNotify::Post() {
  if (runloop::IsMainThread()) {
    bool alive;
    {
      std::lock_guard<std::mutex> hold(implMutex_);
      alive = static_cast<bool>(impl);
    }
    if (alive)
      OnNotify();
    return;
  }
  LCountedPtr<LThreadQueuedNotifyImpl> target;
  {
    std::lock_guard<std::mutex> hold(implMutex_);
    target = impl;
  }
  if (!target)
    return;
  runloop::Main().Post([target] {
    if (target->interface)
      target->interface->OnNotify();
  });
}

void LThreadQueuedNotify::DestroyNotify() {
  // Deliveries read the target on the main thread; only there can it be cleared without a race.
  TARVEL_CHECK(runloop::IsMainThread());
  LCountedPtr<LThreadQueuedNotifyImpl> old;
  {
    std::lock_guard<std::mutex> hold(implMutex_);
    old.Swap(impl);
  }
  if (old)
    old->interface = nullptr;
}
