/*
 * Runs a job on a worker thread while the main thread waits for its done signal through the
 * target. The job's reports pass through a WaitNotifyForwarder to OnNotifyData on the main thread,
 * which delivers them to the target. The JobThread lives on RunJobThread's stack, so that function
 * returns only once the thread has ended.
 */
#include "core/threads/job_thread.h"

#include <pthread.h>
#include <time.h>

#include <cerrno>

#include "core/threads/wait_notify_forwarder.h"
#include "platform/check/check.h"
#include "platform/runloop/run_loop.h"

namespace {

constexpr char kWaitingForStop[] = "Waiting for the process to stop";
constexpr long kStopPollNs = 10 * 1000 * 1000;

// Sleeps 10 ms, going on after signals.
void SleepStopPoll() {
  timespec left = {0, kStopPollNs};
  // nanosleep writes the unslept time back into left, so a signal after 4 ms leaves 6 ms for the
  // next round.
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

}  // namespace

JobThread::JobThread(LWaitInterface* jobTarget, void* jobArgument, JobFunction jobFunction)
    : target(jobTarget), argument(jobArgument), job_(jobFunction) {}

JobThread::~JobThread() {
  StopAndWait();
  DestroyNotify();
}

void JobThread::Run() {
  WaitNotifyForwarder forwarder(this, this);
  // The result is stored before the done signal is set, because the caller reads it once that
  // signal has ended its wait.
  result = job_(&forwarder, argument);
  forwarder.Detach();
  doneSignal.Set();
}

void JobThread::OnNotifyData(int code, const void* bytes, uint64_t length) {
  TARVEL_CHECK(runloop::IsMainThread());
  if (stopSignal.IsSet())
    return;
  if (code > WaitNotifyForwarder::kCodeEndIndeterminate)
    return;
  WaitNotifyForwarder::Deliver(target, code, bytes, length);
}

int RunJobThread(LWaitInterface* target, void* argument, JobFunction job) {
  TARVEL_CHECK(runloop::IsMainThread());  // the job's reports are delivered there
  JobThread thread(target, argument, job);
  thread.Start(LThread::GetThreadPriority(pthread_self()));
  // A short job may already have finished here, so a thread that isn't running counts as failed
  // only when the done signal is unset too.
  if (!thread.IsStarted() && !thread.doneSignal.IsSet())
    return kResultFailed;  // no thread could be made
  int result;
  if (target->WaitFd(thread.doneSignal) == kWaitCancelled) {
    thread.RequestStop();
    target->SetStatusText(kWaitingForStop, 0);
    // Only the thread's end leaves this loop, so a job that is slow to notice the stop holds the
    // caller here.
    while (thread.IsStarted()) {
      (void)target->IsCancelled();
      SleepStopPoll();
    }
    result = kResultCancelled;
  } else {
    thread.StopAndWait();  // at once after the job, which ends with the done signal
    result = thread.doneSignal.IsSet() ? thread.result : kResultFailed;
  }
  thread.DestroyNotify();
  return result;
}
