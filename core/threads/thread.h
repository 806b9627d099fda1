#pragma once

#include <pthread.h>
#include <sys/types.h>

#include "core/threads/lock_object.h"
#include "core/threads/signal_object.h"
#include "core/threads/wait_interface.h"

class ScopedRestore;

// A worker thread that is stopped cooperatively. The owner calls Start; the thread runs Run; the
// owner asks it to stop with RequestStop, or StopAndWait, or by destroying the object. Stop is only
// a request: Run must look at IsCancelled or wait through the LWaitInterface slots, which report
// cancellation (1, or true) once stop is requested, even when the descriptor is ready as well.
//
// Ownership: the owner keeps the object alive until the run has ended; the destructor waits for
// that. A derived class stops its own work (StopAndWait) in its destructor before its members go.
// Start, SetPriority, RequestStop and StopAndWait may be called from any thread but the run's own;
// the waits are for Run's thread.
//
// Priorities are logical: 4 low, 20 normal, 40 high, 91 real time. The system's ordinary policy
// has no priority levels, so a thread keeps its logical value (GetThreadPriority reports it) and
// only 91 changes the scheduling: to SCHED_FIFO at the highest priority that RLIMIT_RTPRIO allows,
// when it allows one.
class LThread : public LWaitInterface {
 public:
  using LWaitInterface::Sleep;
  using LWaitInterface::WaitFd;
  using LWaitInterface::WaitFds;

  static constexpr int kPriorityLow = 4;
  static constexpr int kPriorityNormal = 20;
  static constexpr int kPriorityHigh = 40;
  static constexpr int kPriorityRealTime = 91;

  LThread();
  virtual ~LThread();
  LThread(const LThread&) = delete;
  LThread& operator=(const LThread&) = delete;

  // Starts a run when none is in progress and returns once the new thread has announced itself
  // (or a stop was requested meanwhile). When the thread cannot be created nothing runs and
  // IsStarted stays false.
  void Start(int priority = kPriorityNormal);
  // Applies a logical priority to the running thread; nothing when no thread runs.
  void SetPriority(int priority);
  void RequestStop();
  // Requests stop and waits until a run in progress has ended; at once when there is none.
  void StopAndWait();
  // Requests stop and waits up to `ms` for a run in progress to end (a quit that must not hang on
  // a run that ignores the stop); true when no run is in progress any more.
  [[nodiscard]] bool StopAndWaitFor(int ms);
  // True from Start until Run has returned.
  bool IsStarted();

  // Slots 0-3: stop-aware waits for Run's own use.
  bool IsCancelled() override;
  bool Sleep(int ms) override;
  [[nodiscard]] int WaitFd(LPipePair pair, int ms) override;
  // Appends the stop descriptor to the set as its last entry (it stays there) unless the set is
  // full, in which case its last entry is taken as the stop entry.
  [[nodiscard]] int WaitFds(LPollSet* set, int ms) override;

  // The thread's body.
  virtual void Run() = 0;

  // The logical priority of a thread: the one last applied to it, else 91 for a real-time
  // scheduled thread and 20 otherwise.
  static int GetThreadPriority(pthread_t thread);
  // Renames the current thread's record in the crash handler's thread tag table (at most four
  // characters); nothing when it has none.
  static void SetCurrentThreadTag(const char* tag);
  // How many runs, of every LThread of the process, have not ended. A run that a bounded stop
  // gave up on counts until its thread is done with its object, so that the process's end can
  // tell whether a thread may still use what exit would destroy.
  static int RunsInProgress();
  // Makes the next thread creation fail, as when the system has no threads left; the returned
  // restorer withdraws the failure when no creation has taken it.
  static ScopedRestore FailNextCreateForTesting();
  // Runs `hook` on every ending run's thread after it cleared the run's state and before it sets
  // the ended signal (the moment a Start of the next run may come); the restorer removes it.
  static ScopedRestore BeforeEndedSignalForTesting(void (*hook)());

 protected:
  // Under `lock`: the run's thread is launched on `entry`; on failure `started` is cleared.
  [[nodiscard]] bool Launch(void* (*entry)(void*));
  // On the new thread, before Run: records the thread id and announces the run.
  void BeginRun();
  // On the new thread, after Run: clears the run's state, then sets the ended signal as its very
  // last access to the object.
  void EndRun();
  // True when a run was launched whose end the ended signal will report.
  [[nodiscard]] bool RunInProgress();

  pthread_t thread = 0;            // the running thread, 0 when none
  pid_t machThread = -1;           // kernel thread id of the running thread, -1 when none
  int priority = kPriorityNormal;  // given to the last Start
  bool started = false;            // from Start until Run has returned
  bool launched = false;           // a run was launched: its end sets (or has set) endedSignal
  LSignalObject stopSignal;
  LSignalObject endedSignal;
  LSignalObject runningSignal;  // stays set after Run returns, until the next Start
  LLockObject lock;             // guards thread, started, machThread

 private:
  static void* Entry(void* self);
};
