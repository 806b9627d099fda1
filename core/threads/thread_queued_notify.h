#pragma once

#include <mutex>

#include "core/text/pointers.h"

class LThreadQueuedNotifyImpl;

// A bare "something changed" wake-up from any thread to the main thread, embedded as a base in
// objects that own workers. Each Post yields one OnNotify call on the main thread, in posting
// order; a Post made on the main thread calls OnNotify before it returns. The owner (on the main
// thread) calls DestroyNotify, or lets this destructor do it, before the members that OnNotify
// uses are gone; from then on queued and later posts reach nothing.
class LThreadQueuedNotify {
 public:
  LThreadQueuedNotify();
  virtual ~LThreadQueuedNotify();
  LThreadQueuedNotify(const LThreadQueuedNotify&) = delete;
  LThreadQueuedNotify& operator=(const LThreadQueuedNotify&) = delete;

  // Any thread.
  void Post();
  // Main thread.
  void DestroyNotify();
  virtual void OnNotify() = 0;

 private:
  LCountedPtr<LThreadQueuedNotifyImpl> impl;  // null after DestroyNotify
  std::mutex implMutex_;                      // lets a worker's Post race safely with DestroyNotify
};
