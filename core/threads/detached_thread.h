#pragma once

#include "core/text/containers.h"
#include "core/threads/lock_object.h"
#include "core/threads/thread.h"

class LDetachedThread;

// The owner's list of its detached threads. The owner adds a new thread (Add) before starting it;
// a thread whose run ends leaves the list and deletes itself; SignalAll and StopAll reach those
// still listed. Destroying the registry stops them all first. The lock is never held while
// waiting for a thread to end.
struct LDetachedThreadRegistry {
  LList<LDetachedThread> threads;
  LLockObject lock;

  LDetachedThreadRegistry() = default;
  ~LDetachedThreadRegistry();
  LDetachedThreadRegistry(const LDetachedThreadRegistry&) = delete;
  LDetachedThreadRegistry& operator=(const LDetachedThreadRegistry&) = delete;

  // Puts a thread at the head of the list.
  void Add(LDetachedThread* thread);
  // Under `lock`: unlinks a thread; false when it is not listed.
  [[nodiscard]] bool Unlink(LDetachedThread* thread);
};

// A thread object that lives on the heap, is listed in its owner's registry and deletes itself
// when its run ends. Its owner never deletes it directly: StopAll (or destroying the registry)
// stops and deletes the threads still listed.
class LDetachedThread : public LThread {
 public:
  // Start results.
  static constexpr int kStartStopped = 0;  // stop was requested before the thread announced itself
  static constexpr int kStarted = 1;
  static constexpr int kStartFailed = 2;  // no thread could be created; the object is untouched

  LDetachedThread* next = nullptr;           // link in the owner's list
  LDetachedThreadRegistry* owner = nullptr;  // the registry that lists it

  // Starts the run; the thread must already be listed in `registry` (or registry is null, and the
  // thread then only deletes itself when its run ends).
  [[nodiscard]] int Start(LDetachedThreadRegistry* registry, int priority);
  void Start(int priority) = delete;

  // Requests stop of every listed thread.
  static void SignalAll(LDetachedThreadRegistry* registry);
  // Requests stop of every listed thread, then unlinks each, waits for its end and deletes it.
  static void StopAll(LDetachedThreadRegistry* registry);

 private:
  static void* DetachedEntry(void* self);
};
