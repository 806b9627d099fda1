#pragma once

#include <memory>

#include "core/threads/signal_object.h"
#include "core/threads/thread.h"
#include "platform/result/operation_result.h"

class LProgressSession;
class LProgressTask;

// The thread that runs a progress task's operation while the main thread keeps the task's
// window drawn and takes its Cancel. The operation waits through the thread's own stop-aware
// waits; its reports travel to the main thread and reach the session while the window is shown
// (a message box holds the operation until the user answered it). Made, run and destroyed by the
// task host on the main thread; the operation's slots are this object's while it runs.
class LProgressTaskWorker : public LThread {
 public:
  using LThread::Sleep;
  using LThread::WaitFd;
  using LThread::WaitFds;

  LProgressTaskWorker(LProgressTask* task, LProgressSession* session);
  ~LProgressTaskWorker() override;

  // Main thread: starts the operation and runs the main loop until it has ended; a cancelled
  // session (Cancel, Escape, closing the window, a quit) asks the operation to stop. Returns the
  // operation's result, kResultFailed when no thread could be made.
  [[nodiscard]] int RunWhileShown();

  void Run() override;
  void ReportMessage(const char* text) override;
  void SetStatusText(const char* text, int line) override;
  void SetProgress(double fraction) override;
  void BeginIndeterminate() override;
  void EndIndeterminate() override;

 private:
  // The session as the main thread sees it: cleared when the run is over, so that reports still
  // queued find no window. Read and written on the main thread only.
  struct SessionLink {
    LProgressSession* session;
  };
  template <typename Report>
  void PostReport(Report report);

  LProgressTask* task_;
  std::shared_ptr<SessionLink> link_;
  int result_ = kResultFailed;
  LSignalObject finished_;  // set by the worker after the operation returned
};
