#pragma once

#include <atomic>

#include "core/threads/thread.h"

// A job queue's worker thread whose progress reports (the message, status texts and progress a
// job gives its reporter) go on to a notify target, the main window's progress interface, which
// carries them to the main thread itself. Every message is also written to the program log. The
// target is set and cleared by the main window around the worker's run; a report while none is
// set is only logged.
class ReportingWorker : public LThread {
 public:
  void SetNotifyTarget(LWaitInterface* target) { target_.store(target); }

  void ReportMessage(const char* text) override;
  void SetStatusText(const char* text, int line) override;
  void SetProgress(double fraction) override;
  void BeginIndeterminate() override;
  void EndIndeterminate() override;

 protected:
  ReportingWorker() = default;

 private:
  std::atomic<LWaitInterface*> target_{nullptr};
};
