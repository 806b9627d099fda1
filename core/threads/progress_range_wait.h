#pragma once

#include "core/threads/forwarding_wait.h"

// Hands an operation's waits, cancellation and reports to another wait interface, its progress
// mapped into one part of the whole: a fraction f arrives as start + f * width. Used when one job
// runs several steps under one progress bar. On the operation's thread, like the wrapped one.
class ProgressRangeWait : public LForwardingWait {
 public:
  using LForwardingWait::Sleep;
  using LForwardingWait::WaitFd;
  using LForwardingWait::WaitFds;

  ProgressRangeWait(LWaitInterface* wrapped, double start, double width)
      : LForwardingWait(wrapped), start_(start), width_(width) {}

  bool Sleep(int ms) override { return wrapped_->Sleep(ms); }
  int WaitFd(LPipePair pair, int ms) override { return wrapped_->WaitFd(pair, ms); }
  int WaitFds(LPollSet* set, int ms) override { return wrapped_->WaitFds(set, ms); }
  void ReportMessage(const char* text) override { wrapped_->ReportMessage(text); }
  void SetStatusText(const char* text, int line) override { wrapped_->SetStatusText(text, line); }
  void SetProgress(double fraction) override { wrapped_->SetProgress(start_ + fraction * width_); }
  void BeginIndeterminate() override { wrapped_->BeginIndeterminate(); }
  void EndIndeterminate() override { wrapped_->EndIndeterminate(); }

 private:
  double start_;
  double width_;
};
