#pragma once

#include <cstdint>

#include "core/text/short_string.h"
#include "core/threads/default_wait.h"
#include "core/threads/lock_object.h"
#include "core/threads/queued_notify_data_handler.h"
#include "core/threads/thread.h"

// A worker thread whose progress reports (the LWaitInterface progress slots, called by Run on the
// worker) are carried to the main thread and handed to `target` there, typically a progress
// display. The owner points `target` at the display before Start; otherwise the reports reach a
// default wait that ignores them. Status texts travel through two shared buffers, so when a line
// changes twice before the main thread gets to it, both deliveries show the latest text.
class LProgressThread : public LThread, public LQueuedNotifyDataHandler {
 public:
  // Message codes between the worker and the main thread.
  static constexpr int kCodeReportMessage = 0;  // bytes: the text and its NUL
  static constexpr int kCodeStatusLine0 = 1;
  static constexpr int kCodeStatusLine1 = 2;
  static constexpr int kCodeProgress = 3;  // integer: whole percent
  static constexpr int kCodeBeginIndeterminate = 4;
  static constexpr int kCodeEndIndeterminate = 5;

  LProgressThread();
  // Stops the run first, so that no report touches the texts while they go.
  ~LProgressThread() override;

  // Worker side.
  void ReportMessage(const char* text) override;
  // Lines other than 0 and 1 are ignored.
  void SetStatusText(const char* text, int line) override;
  // Travels as whole percent, truncated: 0.999 arrives as 0.99.
  void SetProgress(double fraction) override;
  void BeginIndeterminate() override;
  void EndIndeterminate() override;

  // Main thread: carries a report out on `target`.
  void OnNotifyData(int code, const void* bytes, uint64_t length) override;

  LWaitInterface* target;  // main thread side; initially &defaultWait

 protected:
  LDefaultWait defaultWait;
  LQueuedNotifyDataHandler* handlerSlot;  // this object's handler part, what posts go through
  LLockObject textLock;                   // guards the two texts
  LShortString statusText0;
  LShortString statusText1;
};
