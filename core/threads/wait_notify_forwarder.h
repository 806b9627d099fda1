#pragma once

#include <cstdint>

#include "core/threads/forwarding_wait.h"
#include "core/threads/queued_notify_data_handler.h"

// A wait interface that a worker builds on its stack around the operation it runs for a caller on
// the main thread. Waiting and cancellation go to the worker's own wait interface (`inner`); each
// progress report reaches `inner` too and is then posted through the worker's handler, whose
// OnNotifyData hands it to Deliver on the main thread. After Detach nothing more is posted.
class WaitNotifyForwarder : public LForwardingWait {
 public:
  using LForwardingWait::Sleep;
  using LForwardingWait::WaitFd;
  using LForwardingWait::WaitFds;

  // Codes of the posted reports.
  static constexpr int kCodeReportMessage = 0;  // the text and its NUL
  static constexpr int kCodeStatusText = 1;     // a StatusText block
  static constexpr int kCodeProgress = 2;       // the fraction as a double
  static constexpr int kCodeBeginIndeterminate = 3;
  static constexpr int kCodeEndIndeterminate = 4;

  // The block of kCodeStatusText: the text cut to 259 characters, then the line.
  struct StatusText {
    char text[260];
    uint32_t line;
  };
  static_assert(sizeof(StatusText) == 264);

  WaitNotifyForwarder(LWaitInterface* inner, LQueuedNotifyDataHandler* handler)
      : LForwardingWait(inner), handler_(handler) {}

  // Stops posting (the worker calls it when the operation is over).
  void Detach() { handler_ = nullptr; }

  bool Sleep(int ms) override;
  [[nodiscard]] int WaitFd(LPipePair pair, int ms) override;
  int WaitFds(LPollSet* set, int ms) override;
  void ReportMessage(const char* text) override;
  void SetStatusText(const char* text, int line) override;
  void SetProgress(double fraction) override;
  void BeginIndeterminate() override;
  void EndIndeterminate() override;

  // Main thread: carries one posted report out on `target`. Codes above 4 and blocks of the
  // wrong size are ignored.
  static void Deliver(LWaitInterface* target, int code, const void* bytes, uint64_t length);

 private:
  LQueuedNotifyDataHandler* handler_;
};
