/*
 * Tests RunJobThread from start to result, and OnNotifyData on its own. The display stands in for
 * a progress window: its wait runs the main loop, so posted reports land in its log, and the tests
 * compare that log with the exact text and order expected. Other cases cover a cancelled wait and
 * a thread that can't be made.
 */
#include "core/threads/job_thread.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <string>

#include "core/threads/wait_notify_forwarder.h"
#include "platform/runloop/run_loop.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/recording_wait_for_testing.h"

namespace {

// The caller's progress display: its wait for the done signal runs the main loop, as a modal
// progress window does, so the job's reports arrive while it waits. With `cancelled` set the wait
// answers "cancelled" at once.
class DisplayWait : public RecordingWaitForTesting {
 public:
  using RecordingWaitForTesting::WaitFd;
  // The time-out is ignored: unless cancelled, this returns only when the descriptor becomes
  // readable, so a job that never finishes would hang the test.
  int WaitFd(LPipePair pair, int) override {
    if (cancelled)
      return kWaitCancelled;
    for (;;) {
      runloop::Main().RunUntilIdle();
      if (PollFd(pair.readFd, POLLIN, 0)) {
        // The job may post its last reports and set the signal after the loop above went idle.
        // Running the loop again delivers them before the caller stops waiting.
        runloop::Main().RunUntilIdle();
        return kWaitReady;
      }
      (void)PollFd(pair.readFd, POLLIN, 5);
    }
  }
  bool IsCancelled() override { return cancelled; }
};

struct Job {
  std::string seen;
  int result = 0;
};

int ReportingJob(LWaitInterface* wait, void* argument) {
  Job* job = static_cast<Job*>(argument);
  job->seen = "ran";
  wait->SetStatusText("Converting video file...", 0);
  wait->BeginIndeterminate();
  wait->SetProgress(0.25);
  wait->ReportMessage("half way");
  wait->EndIndeterminate();
  return job->result;
}

int JobThatWaitsForStop(LWaitInterface* wait, void*) {
  wait->SetStatusText("working", 1);
  // Sleep answers true once the stop has been requested; until then each round waits up to 50 ms.
  while (!wait->Sleep(50)) {
  }
  return 2;  // the runner answers 1 for a cancelled wait, whatever the job says
}

class JobThreadTest : public ::testing::Test {
 protected:
  // The main loop is shared by all tests in the process, so it is reset after each one.
  void TearDown() override { runloop::Main().ResetForTesting(); }
  DisplayWait display;
};

TEST_F(JobThreadTest, ReportsReachTheTargetAndTheResultComesBack) {
  // Tries a done and a failed job: the reports must be the same, and only the returned value
  // differs.
  for (int expected : {0, 2}) {
    display.log.clear();
    Job job;
    job.result = expected;
    EXPECT_EQ(expected, RunJobThread(&display, &job, ReportingJob));
    EXPECT_EQ("ran", job.seen);
    EXPECT_EQ("status0:Converting video file...;begin;progress:0.25;message:half way;end;",
              display.log);
  }
}

TEST_F(JobThreadTest, CancelledWaitStopsTheJobAndShowsWhy) {
  display.cancelled = true;
  EXPECT_EQ(1, RunJobThread(&display, nullptr, JobThatWaitsForStop));
  // Runs whatever is still queued, so a late "working" report that got past the stop would show up
  // in the log.
  runloop::Main().RunUntilIdle();
  EXPECT_EQ("status0:Waiting for the process to stop;", display.log);
}

TEST_F(JobThreadTest, NothingIsForwardedAfterStopOrForUnknownCodes) {
  JobThread thread(&display, nullptr, ReportingJob);
  // The fields are the text and then the line, hence "status1:shown;" in the log.
  WaitNotifyForwarder::StatusText block = {"shown", 1};
  thread.OnNotifyData(WaitNotifyForwarder::kCodeStatusText, &block, sizeof block);
  thread.OnNotifyData(5, nullptr, 0);
  EXPECT_EQ("status1:shown;", display.log);
  // The thread was never started; the stop request alone must make OnNotifyData drop codes it
  // delivered before.
  thread.RequestStop();
  thread.OnNotifyData(WaitNotifyForwarder::kCodeStatusText, &block, sizeof block);
  thread.OnNotifyData(WaitNotifyForwarder::kCodeBeginIndeterminate, nullptr, 0);
  EXPECT_EQ("status1:shown;", display.log);
}

TEST_F(JobThreadTest, NoThreadMeansFailure) {
  const ScopedRestore noThread = LThread::FailNextCreateForTesting();
  Job job;
  EXPECT_EQ(2, RunJobThread(&display, &job, ReportingJob));
  // An empty string shows that the job was never called, not even on the caller's thread.
  EXPECT_EQ("", job.seen);
}

}  // namespace
