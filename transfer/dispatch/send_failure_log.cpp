/*
 * Listens in on a send's messages to write one log line if the send fails. The constructor takes
 * the dictation's name, ReportMessage keeps the first cause while passing every message on, and
 * Finish, called once the send is over, combines them with the destination. The object must
 * therefore stand between the send and its wait interface for the whole send.
 */
#include "transfer/dispatch/send_failure_log.h"

#include "core/files/path.h"
#include "core/log/log.h"
#include "dictation/record/dictation.h"
#include "platform/result/operation_result.h"

namespace {

// The text on one line: each run of line ends becomes one blank.
std::string OneLine(const std::string& text) {
  std::string line;
  for (char c : text) {
    const bool lineEnd = c == '\r' || c == '\n';
    // "a\r\n\r\nb" becomes "a b". Line ends at the start are dropped, and those after a blank add
    // no second one.
    if (!lineEnd)
      line += c;
    else if (!line.empty() && line.back() != ' ')
      line += ' ';
  }
  return line;
}

}  // namespace

// `sending` is kept as a pointer, not copied, so it must outlive this object; a string literal
// does.
SendFailureLog::SendFailureLog(LWaitInterface* wrapped,
                               const char* sending,
                               const Dictation& record)
    : LForwardingWait(wrapped), sending_(sending) {
  char name[kPathSize] = {};
  record.GetString(Dictation::kFileSection, "name", "", name);
  name_ = name;
}

void SendFailureLog::ReportMessage(const char* text) {
  // An empty text leaves the cause open for a later message; once it is set, further messages are
  // only passed on.
  if (cause_.empty() && text)
    cause_ = text;
  wrapped_->ReportMessage(text);
}

int SendFailureLog::Finish(int result,
                           const std::string& destination,
                           const std::string& detail,
                           const char* unreported) {
  // Success and cancellation pass through without a log line.
  if (result != kResultFailed)
    return result;
  const std::string cause = OneLine(cause_.empty() ? unreported : cause_);
  if (detail.empty())
    Log::Printf("%s the dictation \"%s\" to \"%s\" failed: %s", sending_, name_.c_str(),
                destination.c_str(), cause.c_str());
  else
    Log::Printf("%s the dictation \"%s\" to \"%s\" failed: %s (%s)", sending_, name_.c_str(),
                destination.c_str(), cause.c_str(), OneLine(detail).c_str());
  return result;
}
