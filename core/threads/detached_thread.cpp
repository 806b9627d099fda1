#include "core/threads/detached_thread.h"

LDetachedThreadRegistry::~LDetachedThreadRegistry() {
  LDetachedThread::StopAll(this);
}

void LDetachedThreadRegistry::Add(LDetachedThread* thread) {
  LAutoLock hold(lock);
  threads.PushFront(thread);
}

bool LDetachedThreadRegistry::Unlink(LDetachedThread* thread) {
  for (LDetachedThread** link = &threads.head; *link; link = &(*link)->next) {
    if (*link == thread) {
      *link = thread->next;
      thread->next = nullptr;
      return true;
    }
  }
  return false;
}

int LDetachedThread::Start(LDetachedThreadRegistry* registry, int newPriority) {
  owner = registry;
  // Held to the end: a run that ends at once takes the lock before it may delete the object, so
  // the object outlives this call.
  LAutoLock hold(lock);
  stopSignal.Reset();
  endedSignal.Reset();
  runningSignal.Reset();
  priority = newPriority;
  if (!Launch(&LDetachedThread::DetachedEntry))
    return kStartFailed;
  if (WaitFd(static_cast<LPipePair>(runningSignal)) == kWaitCancelled)
    return kStartStopped;
  // The wait polls the pipe only; IsSet orders the new thread's start before what follows.
  (void)runningSignal.IsSet();
  SetPriority(newPriority);
  return kStarted;
}

void* LDetachedThread::DetachedEntry(void* self) {
  LDetachedThread* thread = static_cast<LDetachedThread*>(self);
  LDetachedThreadRegistry* registry = thread->owner;
  thread->BeginRun();
  thread->Run();
  // Leave the list before announcing the end: once the ended signal is set, StopAll may return
  // and the registry may be gone.
  bool ownsItself = true;
  if (registry) {
    LAutoLock hold(registry->lock);
    ownsItself = registry->Unlink(thread);
  }
  // EndRun takes the thread's lock, so it also waits until Start is done with the object. When
  // StopAll holds the thread, the ended signal that EndRun sets is the last access to it.
  thread->EndRun();
  if (ownsItself)
    delete thread;
  return nullptr;
}

void LDetachedThread::SignalAll(LDetachedThreadRegistry* registry) {
  LAutoLock hold(registry->lock);
  for (LDetachedThread* thread = registry->threads.head; thread; thread = thread->next)
    thread->RequestStop();
}

void LDetachedThread::StopAll(LDetachedThreadRegistry* registry) {
  SignalAll(registry);
  registry->lock.Lock();
  while (LDetachedThread* thread = registry->threads.head) {
    registry->threads.head = thread->next;
    thread->next = nullptr;
    registry->lock.Unlock();
    thread->StopAndWait();
    delete thread;
    registry->lock.Lock();
  }
  registry->lock.Unlock();
}
