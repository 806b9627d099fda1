#pragma once

#include <cstdint>

#include "core/threads/lock_object.h"
#include "platform/runloop/run_loop.h"

// The timer part of windows and other objects that need timed work: one-shot timers named by a
// non-negative id of the owner's choosing, each firing once on the main loop after a delay and
// then calling the owner's OnTimer(id). A periodic timer is one that OnTimer arms again. Arming an
// armed id moves its fire time. A fired timer stays installed (idle) until it is re-armed, killed
// or the map goes. SetTimer, KillTimer and KillAll may be called from any thread; OnTimer runs on
// the main thread without the map's lock held, so it may arm or kill its own id.
class LTimerMap {
 public:
  LTimerMap();
  virtual ~LTimerMap();
  LTimerMap(const LTimerMap&) = delete;
  LTimerMap& operator=(const LTimerMap&) = delete;

  // Arms timer `id` to fire after ms milliseconds; negative ids are ignored.
  void SetTimer(int32_t id, uint32_t ms);
  // Removes timer `id`; unknown and negative ids are ignored.
  void KillTimer(int32_t id);
  // Removes every timer.
  void KillAll();

  virtual void OnTimer(int32_t id) = 0;

 private:
  struct Node {
    Node* next;
    int32_t id;
    runloop::TimerId timer;
  };

  void Fire(runloop::TimerId timer);

  LLockObject lock_;
  Node* head_ = nullptr;
};
