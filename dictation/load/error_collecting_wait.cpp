/*
 * Stands in for another wait: sleeps, status and progress are forwarded, while the first message
 * reported is kept for a later summary. With nothing wrapped, the waiting calls use a default wait
 * of the current thread and the display calls do nothing.
 */
#include "dictation/load/error_collecting_wait.h"

#include <cstring>

#include "core/threads/default_wait.h"

namespace {

// For waits without a reporter: never cancelled.
LWaitInterface& Fallback() {
  thread_local LDefaultWait wait;
  return wait;
}

}  // namespace

bool ErrorCollectingWait::Sleep(int ms) {
  return (wrapped_ ? *wrapped_ : Fallback()).Sleep(ms);
}

int ErrorCollectingWait::WaitFd(LPipePair pair, int ms) {
  return (wrapped_ ? *wrapped_ : Fallback()).WaitFd(pair, ms);
}

int ErrorCollectingWait::WaitFds(LPollSet* set, int ms) {
  return (wrapped_ ? *wrapped_ : Fallback()).WaitFds(set, ms);
}

void ErrorCollectingWait::ReportMessage(const char* text) {
  // Kept before the test for passing on, so the error is collected even when nothing is shown.
  if (error.IsEmpty() && text)
    error.AssignCString(text);
  if (messages_ != Messages::kPassOn || !wrapped_)
    return;
  // A null text goes on unchanged, since NameFile searches it.
  if (!text || fileName_.IsEmpty()) {
    wrapped_->ReportMessage(text);
    return;
  }
  LLongString named;
  NameFile(text, fileName_.c_str(), named);
  wrapped_->ReportMessage(named.c_str());
}

void ErrorCollectingWait::NameFile(const char* text, const char* name, LLongString& out) {
  out.AssignCString(text);
  // With the name "a.dss", "Cannot open a.dss" stays as it is, while "Disk full" gets a blank line
  // and the name.
  if (!strstr(text, name)) {
    out.Append("\n\n");
    out.Append(name);
  }
}

void ErrorCollectingWait::SetStatusText(const char* text, int line) {
  if (wrapped_)
    wrapped_->SetStatusText(text, line);
}

void ErrorCollectingWait::SetProgress(double fraction) {
  if (wrapped_)
    wrapped_->SetProgress(fraction);
}

void ErrorCollectingWait::BeginIndeterminate() {
  if (wrapped_)
    wrapped_->BeginIndeterminate();
}

void ErrorCollectingWait::EndIndeterminate() {
  if (wrapped_)
    wrapped_->EndIndeterminate();
}

// Without a collected error the message stands alone.
void ErrorCollectingWait::Compose(const char* message, LLongString& out) const {
  out.AssignCString(message);
  if (!error.IsEmpty()) {
    out.Append("\n");
    out.AppendString(error);
  }
}
