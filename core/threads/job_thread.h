#pragma once

#include <cstdint>

#include "core/threads/queued_notify_data_handler.h"
#include "core/threads/signal_object.h"
#include "core/threads/thread.h"
#include "core/threads/wait_interface.h"
#include "platform/result/operation_result.h"

// The job function a job thread runs: (the job's wait interface, the job argument) -> 0 done,
// 1 cancelled, 2 failed. The video subsystem's conversion for playback is one.
using JobFunction = int (*)(LWaitInterface* wait, void* argument);

// Runs one job on a worker thread for a caller on the main thread whose wait interface (`target`,
// typically a progress window) shows the job's messages and progress and can stop it. The job's
// reports are posted to the main thread and carried out on `target` there; once a stop has been
// asked for they are dropped. Built on the caller's stack by RunJobThread, which owns it.
class JobThread : public LThread, public LQueuedNotifyDataHandler {
 public:
  JobThread(LWaitInterface* jobTarget, void* jobArgument, JobFunction jobFunction);
  // Stops and waits for a run still in progress, then ends the notifications.
  ~JobThread() override;

  // Worker: runs the job through a forwarder to `target`, keeps its result, sets `doneSignal`.
  void Run() override;
  // Main thread: carries one posted report out on `target`, unless a stop was asked for or the
  // code is unknown.
  void OnNotifyData(int code, const void* bytes, uint64_t length) override;

  LWaitInterface* target;  // borrowed; touched only on the main thread
  void* argument;          // borrowed; handed to the job
  LSignalObject doneSignal;
  int result = kResultFailed;  // the job's result once doneSignal is set

 private:
  JobFunction job_;
};

// Runs `job` with `argument` on a JobThread at the caller's priority and waits for it through
// `target` (main thread). When that wait is cancelled, the job is asked to stop, "Waiting for the
// process to stop" is shown on line 0 of `target`, and the call returns 1 once the thread has
// ended; otherwise it returns the job's result (2 also when no thread could be started).
[[nodiscard]] int RunJobThread(LWaitInterface* target, void* argument, JobFunction job);
