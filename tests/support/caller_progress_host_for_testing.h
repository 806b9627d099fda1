#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/threads/progress_task.h"
#include "tests/support/recording_wait_for_testing.h"

namespace tarvel::test {

// A progress host for tests: runs each task on the caller, with a recording session whose sleeps
// first run `onSleep` (to move what the task waits for, as a worker's messages would), and keeps
// the titles of the tasks it ran. Installed by Install (after the window's set-up, whose own
// tasks run without a host), until it goes.
class CallerProgressHost : public LProgressTaskHost {
 public:
  class Session : public RecordingWaitForTesting {
   public:
    bool Sleep(int ms) override {
      if (onSleep)
        onSleep();
      return RecordingWaitForTesting::Sleep(ms);
    }
    std::function<void()> onSleep;
  };

  CallerProgressHost() = default;
  ~CallerProgressHost() { LProgressTask::SetHost(nullptr); }
  CallerProgressHost(const CallerProgressHost&) = delete;
  CallerProgressHost& operator=(const CallerProgressHost&) = delete;
  void Install() { LProgressTask::SetHost(this); }

  int RunModal(LProgressTask* task, LWindow*) override {
    titles.push_back(task->Title());
    task->AttachSession(&session);
    const int result = task->Operation();
    task->AttachSession(nullptr);
    return result;
  }
  bool ShowWindow(LProgressTask*, LWindow*) override { return false; }
  void DetachWindow(LProgressTask*) override {}
  void Cancel(LProgressTask*) override {}

  std::vector<std::string> titles;
  Session session;
};

}  // namespace tarvel::test
