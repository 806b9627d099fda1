/*
 * Tests a task with no host, and with a fake one that runs the operation on the calling thread and
 * lends it a recording session. That session's log shows which slots the operation used and in
 * what order. The host pointer is static and outlives each test, so a test that installs a local
 * host clears the pointer before that host goes out of scope.
 */
#include "core/threads/progress_task.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/result/operation_result.h"
#include "tests/support/recording_wait_for_testing.h"

namespace {

// Polls for cancellation before anything else, so one class gives both outcomes: cancelled with no
// reports, or failed after a status line and a message.
class Task : public LProgressTask {
 public:
  Task() : LProgressTask("Install-on-Demand") {}
  int Operation() override {
    ++operations;
    if (IsCancelled())
      return kResultCancelled;
    SetStatusText("Downloading", 0);
    ErrorPrintf("Error downloading component %s", "codec");
    return kResultFailed;
  }
  int operations = 0;
};

// Stands in for the window toolkit: records what it was asked and lends its session.
class FakeHost : public LProgressTaskHost {
 public:
  int RunModal(LProgressTask* task, LWindow* parentWindow) override {
    title = task->Title();
    parent = parentWindow;
    // Attached just for the length of Operation; calls made on the task after that go to its
    // default wait.
    task->AttachSession(&session);
    int result = task->Operation();
    task->AttachSession(nullptr);
    return result;
  }
  bool ShowWindow(LProgressTask*, LWindow*) override { return true; }
  void DetachWindow(LProgressTask*) override {}
  void Cancel(LProgressTask*) override {}
  RecordingWaitForTesting session;
  std::string title;
  LWindow* parent = nullptr;
};

TEST(ProgressTask, WithoutAHostTheOperationRunsOnTheCaller) {
  LProgressTask::SetHost(nullptr);
  Task task;
  EXPECT_EQ(kResultFailed, task.RunModal(nullptr));
  EXPECT_EQ(1, task.operations);
  // No session is attached, so this reaches the default wait, where false means the sleep wasn't
  // cancelled.
  EXPECT_FALSE(task.Sleep(0));
}

TEST(ProgressTask, TheHostsSessionReceivesEverySlotWhileItRuns) {
  FakeHost host;
  LProgressTask::SetHost(&host);
  Task task;
  // A made-up address that is only passed along and compared, never dereferenced.
  auto* parent = reinterpret_cast<LWindow*>(0x1000);
  EXPECT_EQ(kResultFailed, task.RunModal(parent));
  EXPECT_EQ("Install-on-Demand", host.title);
  EXPECT_EQ(parent, host.parent);
  EXPECT_EQ("cancelled?;status0:Downloading;message:Error downloading component codec;",
            host.session.log);

  host.session.log.clear();
  // The poll is now answered with true, so the operation returns at once and "cancelled?;" is the
  // whole log.
  host.session.cancelled = true;
  EXPECT_EQ(kResultCancelled, task.RunModal(nullptr));
  task.SetProgress(0.5);  // after the run: the session is detached
  EXPECT_EQ("cancelled?;", host.session.log);
  LProgressTask::SetHost(nullptr);
}

TEST(ProgressTask, ErrorTextIsCutAtTheBufferSize) {
  FakeHost host;
  LProgressTask::SetHost(&host);
  struct LongError : LProgressTask {
    LongError() : LProgressTask("t") {}
    int Operation() override {
      // Longer than the 8192-byte buffer, so the cut has to happen.
      std::string text(10000, 'e');
      ErrorPrintf("%s", text.c_str());
      return kResultDone;
    }
  } task;
  (void)task.RunModal(nullptr);
  // 8191 letters remain, because the last byte of the buffer holds the terminating null.
  EXPECT_EQ("message:" + std::string(LProgressTask::kErrorTextSize - 1, 'e') + ";",
            host.session.log);
  LProgressTask::SetHost(nullptr);
}

}  // namespace
