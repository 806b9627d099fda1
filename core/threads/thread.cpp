#include "core/threads/thread.h"

#include <poll.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "core/threads/thread_tag_table.h"
#include "platform/crash/crash_signals.h"
#include "platform/system/real_time.h"
#include "platform/testing/scoped_restore.h"

namespace {

std::atomic<bool> g_failNextCreate{false};
std::atomic<void (*)()> g_beforeEndedSignal{nullptr};
// Runs launched whose thread has not yet finished with its object.
std::atomic<int> g_runsInProgress{0};

// Logical priorities of the threads that were given one, by thread. A thread leaves the table
// when its run ends; a full table leaves further threads at their default.
class LogicalPriorities {
 public:
  void Remember(pthread_t thread, int priority) {
    LAutoLock hold(lock_);
    Slot* free = nullptr;
    for (Slot& slot : slots_) {
      if (slot.used && pthread_equal(slot.thread, thread)) {
        slot.priority = priority;
        return;
      }
      if (!slot.used && !free)
        free = &slot;
    }
    if (free)
      *free = Slot{thread, priority, true};
  }

  void Forget(pthread_t thread) {
    LAutoLock hold(lock_);
    for (Slot& slot : slots_) {
      if (slot.used && pthread_equal(slot.thread, thread))
        slot.used = false;
    }
  }

  bool Find(pthread_t thread, int* priority) {
    LAutoLock hold(lock_);
    for (const Slot& slot : slots_) {
      if (slot.used && pthread_equal(slot.thread, thread)) {
        *priority = slot.priority;
        return true;
      }
    }
    return false;
  }

 private:
  struct Slot {
    pthread_t thread;
    int priority;
    bool used;
  };
  static constexpr int kSlots = 256;
  LLockObject lock_;
  Slot slots_[kSlots] = {};
};

LogicalPriorities& Priorities() {
  static LogicalPriorities* const table = new LogicalPriorities;
  return *table;
}

void ApplySchedule(pthread_t thread, int priority) {
  if (priority == LThread::kPriorityRealTime && sys::SetRealTimeSchedule(thread))
    return;
  sched_param ordinary = {};
  pthread_setschedparam(thread, SCHED_OTHER, &ordinary);
}

}  // namespace

LThread::LThread() = default;

LThread::~LThread() {
  stopSignal.Set();
  if (RunInProgress())
    endedSignal.Wait(-1);
}

bool LThread::Launch(void* (*entry)(void*)) {
  started = true;
  g_runsInProgress.fetch_add(1);
  if (g_failNextCreate.exchange(false) || pthread_create(&thread, nullptr, entry, this) != 0) {
    g_runsInProgress.fetch_sub(1);
    thread = 0;
    started = false;
    return false;
  }
  return true;
}

void LThread::Start(int newPriority) {
  lock.Lock();
  if (started) {  // the thread still runs
    lock.Unlock();
    return;
  }
  stopSignal.Reset();
  // The run before sets its ended signal after it let go of the lock: that set must land before
  // this reset, or a StopAndWait of the new run would find it and return while the run goes on.
  if (launched)
    (void)endedSignal.Wait(-1);
  endedSignal.Reset();
  runningSignal.Reset();
  priority = newPriority;
  if (!Launch(&LThread::Entry)) {
    // No run will set the ended signal reset above: the next Start must not wait for it.
    launched = false;
    lock.Unlock();
    return;
  }
  launched = true;
  // The new thread takes the lock only after Run, so waiting under it cannot deadlock.
  // The wait polls the pipe only; IsSet orders the new thread's start before what follows.
  if (WaitFd(static_cast<LPipePair>(runningSignal)) == kWaitReady)
    (void)runningSignal.IsSet();
  lock.Unlock();
  SetPriority(newPriority);
}

void* LThread::Entry(void* self) {
  LThread* thread = static_cast<LThread*>(self);
  thread->BeginRun();
  thread->Run();
  thread->EndRun();
  return nullptr;
}

void LThread::BeginRun() {
  machThread = gettid();
  // A crash on this thread, a stack overflow included, reaches the crash handler, and its report
  // and diagnostic records can name the thread.
  (void)crash::InstallAlternateStack();
  (void)ThreadTagTable::Register(nullptr);  // a full table only costs the name
  runningSignal.Set();
}

void LThread::EndRun() {
  ThreadTagTable::Unregister();
  crash::ReleaseAlternateStack();
  lock.Lock();
  pthread_detach(pthread_self());
  Priorities().Forget(pthread_self());
  started = false;
  thread = 0;
  machThread = -1;
  lock.Unlock();
  if (void (*hook)() = g_beforeEndedSignal.load())
    hook();
  endedSignal.Set();
  g_runsInProgress.fetch_sub(1);
}

int LThread::RunsInProgress() {
  return g_runsInProgress.load();
}

bool LThread::RunInProgress() {
  // A launched thread clears `thread` only after announcing itself, and sets the ended signal
  // after that; so either test finding a run means the ended signal will come.
  {
    LAutoLock hold(lock);
    if (thread != 0)
      return true;
  }
  return runningSignal.IsSet();
}

bool LThread::IsStarted() {
  LAutoLock hold(lock);
  return started;
}

void LThread::SetPriority(int newPriority) {
  LAutoLock hold(lock);
  if (thread == 0)
    return;
  Priorities().Remember(thread, newPriority);
  ApplySchedule(thread, newPriority);
}

int LThread::GetThreadPriority(pthread_t thread) {
  int logical;
  if (Priorities().Find(thread, &logical))
    return logical;
  int policy;
  sched_param param;
  if (pthread_getschedparam(thread, &policy, &param) != 0)
    return kPriorityNormal;
  return policy == SCHED_FIFO || policy == SCHED_RR ? kPriorityRealTime : kPriorityNormal;
}

void LThread::RequestStop() {
  stopSignal.Set();
}

void LThread::StopAndWait() {
  stopSignal.Set();
  if (RunInProgress())
    endedSignal.Wait(-1);
}

bool LThread::StopAndWaitFor(int ms) {
  stopSignal.Set();
  return !RunInProgress() || endedSignal.Wait(ms);
}

bool LThread::IsCancelled() {
  return stopSignal.IsSet();
}

bool LThread::Sleep(int ms) {
  // Polled even without a pipe, so that the time still passes.
  return PollFd(stopSignal.readFd, POLLIN, ms) && stopSignal.IsSet();
}

int LThread::WaitFd(LPipePair pair, int ms) {
  pollfd entries[2] = {{stopSignal.readFd, POLLIN, 0}, {pair.readFd, POLLIN, 0}};
  if (poll(entries, 2, ms) < 1)
    return kWaitTimedOut;
  if (entries[0].revents & POLLIN) {
    stopSignal.IsSet();  // takes in what the requester did before the stop (see LSignalObject)
    return kWaitCancelled;
  }
  return kWaitReady;
}

int LThread::WaitFds(LPollSet* set, int ms) {
  if (set->count < LPollSet::kCapacity)
    (void)set->Add(stopSignal.readFd);
  uint64_t count = set->count < LPollSet::kCapacity ? set->count : LPollSet::kCapacity;
  if (poll(set->entries, count, ms) < 1)
    return kWaitTimedOut;
  return (set->entries[count - 1].revents & POLLIN) ? kWaitCancelled : kWaitReady;
}

void LThread::SetCurrentThreadTag(const char* tag) {
  ThreadTagTable::SetCurrentThreadTag(tag);
}

ScopedRestore LThread::BeforeEndedSignalForTesting(void (*hook)()) {
  g_beforeEndedSignal = hook;
  return ScopedRestore([] { g_beforeEndedSignal = nullptr; });
}

ScopedRestore LThread::FailNextCreateForTesting() {
  g_failNextCreate = true;
  return ScopedRestore([] { g_failNextCreate = false; });
}
