/*
 * Runs small bodies on a worker thread and checks what its progress calls leave in the log of a
 * recording display. StopAndWait only ends the thread: its reports stay queued until the test runs
 * the main loop, so the log is compared after RunUntilIdle.
 */
#include "core/threads/progress_thread.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/runloop/run_loop.h"
#include "tests/support/recording_wait_for_testing.h"

namespace {

class ProgressWorker : public LProgressThread {
 public:
  explicit ProgressWorker(std::function<void(ProgressWorker*)> body) : body_(std::move(body)) {}
  // Waits here because `body_` is destroyed before the base destructor makes its own StopAndWait,
  // and Run may still be using it.
  ~ProgressWorker() override { StopAndWait(); }
  void Run() override { body_(this); }
  using LProgressThread::handlerSlot;

 private:
  std::function<void(ProgressWorker*)> body_;
};

class ProgressThreadTest : public ::testing::Test {
 protected:
  void TearDown() override { runloop::Main().ResetForTesting(); }
  runloop::Loop& loop = runloop::Main();
  RecordingWaitForTesting display;
};

TEST_F(ProgressThreadTest, ReportsReachTheTargetOnTheMainThread) {
  ProgressWorker worker([](ProgressWorker* self) {
    self->SetProgress(0.999);
    self->SetProgress(1.0);
    self->SetProgress(0.29);
    self->SetProgress(-0.5);
    self->SetStatusText("first", 0);
    self->SetStatusText("second", 0);  // the first delivery already shows this text
    self->SetStatusText("other", 1);
    self->SetStatusText("ignored", 2);
    self->ReportMessage("Continue?");
    self->BeginIndeterminate();
    self->EndIndeterminate();
  });
  worker.target = &display;
  worker.Start();
  worker.StopAndWait();  // Run never looks at stop: this waits for the end
  EXPECT_EQ("", display.log);
  loop.RunUntilIdle();
  EXPECT_EQ(
      "progress:0.99;progress:1;progress:0.29;progress:0;status0:second;status0:second;"
      "status1:other;message:Continue?;begin;end;",
      display.log);
}

TEST_F(ProgressThreadTest, UnknownCodesAndDestroyedHandlersAreIgnored) {
  ProgressWorker worker([](ProgressWorker* self) {
    // The known codes end at 5, so this one falls to the default case and logs nothing.
    LQueuedNotifyDataHandler::PostCode(&self->handlerSlot, 6);
    self->SetProgress(0.5);
  });
  worker.target = &display;
  worker.Start();
  worker.StopAndWait();
  loop.RunUntilIdle();
  EXPECT_EQ("progress:0.5;", display.log);

  worker.Start();
  worker.StopAndWait();
  // The second run's posts are queued by now; clearing the receiver makes their delivery do
  // nothing.
  worker.DestroyNotify();
  loop.RunUntilIdle();
  EXPECT_EQ("progress:0.5;", display.log);
}

TEST_F(ProgressThreadTest, WithoutATargetReportsGoNowhere) {
  ProgressWorker worker([](ProgressWorker* self) {
    self->SetStatusText("x", 0);
    self->ReportMessage("y");
  });
  worker.Start();
  worker.StopAndWait();
  EXPECT_EQ(2, loop.RunUntilIdle());
}

}  // namespace
