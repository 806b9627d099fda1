#pragma once

#include <string>

#include "core/threads/forwarding_wait.h"

class Dictation;

// The daily log's record of a send of one dictation (a forward, a dispatch) that failed. It wraps
// the send's wait interface (the progress window's) and passes everything on, keeping the first
// message the send reports: the cause the user is told. Finish writes one line for a failure,
// naming the dictation, where it was going, that cause and, where known, what the server answered
// or what happened instead. Lives on the sending thread's stack for one send.
class SendFailureLog final : public LForwardingWait {
 public:
  using LForwardingWait::Sleep;
  using LForwardingWait::WaitFd;
  using LForwardingWait::WaitFds;

  // `sending` begins the line: "Forwarding", "Dispatching".
  SendFailureLog(LWaitInterface* wrapped, const char* sending, const Dictation& record);

  bool Sleep(int ms) override { return wrapped_->Sleep(ms); }
  int WaitFd(LPipePair pair, int ms) override { return wrapped_->WaitFd(pair, ms); }
  int WaitFds(LPollSet* set, int ms) override { return wrapped_->WaitFds(set, ms); }
  void ReportMessage(const char* text) override;
  void SetStatusText(const char* text, int line) override { wrapped_->SetStatusText(text, line); }
  void SetProgress(double fraction) override { wrapped_->SetProgress(fraction); }
  void BeginIndeterminate() override { wrapped_->BeginIndeterminate(); }
  void EndIndeterminate() override { wrapped_->EndIndeterminate(); }

  // Whether the send reported a message.
  bool Reported() const { return !cause_.empty(); }

  // The send ended with `result`: a failure is logged as `<sending> the dictation "<name>" to
  // "<destination>" failed: <cause> (<detail>)`, the detail left out when empty; the cause is
  // `unreported` when the send reported none (its caller tells the user so). Returns `result`.
  int Finish(int result,
             const std::string& destination,
             const std::string& detail = "",
             const char* unreported = "no cause was reported");

 private:
  const char* sending_;
  std::string name_;
  std::string cause_;
};
