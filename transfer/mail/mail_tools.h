#pragma once

#include <cstdint>

class ScopedRestore;
struct EmailMessage;
class LWaitInterface;

// The two senders that hand a message to another program. Both start it from an argument vector,
// never through a shell. Results: 0 done, 1 cancelled, 2 failed (reported through `wait` in the
// program's words). Run on the sending thread.

// Pipes the message to the "sendmail" tool (found on PATH, else /usr/sbin/sendmail) as
// "sendmail [-f FROM] -oi -t"; -f only with a From that is a valid address. The From, To and
// Subject lose CR and LF. What the tool then does is not observed: 0 once it was written.
[[nodiscard]] int SendMailTool(LWaitInterface* wait, const EmailMessage& message);

// Hands the message to the desktop's mail program through xdg-email, which can only compose it:
// it goes only when the user sends it there. Some mail programs hold xdg-email until their
// compose window closes, so the send waits for it (cancellably) only for the hand-over time:
// 0 when xdg-email exited 0 within it or still runs after it, 2 (reported) when it failed within
// it, 1 cancelled. An xdg-email still running is left to a background thread, which collects
// its exit status and tells a failure through the mail program failure sink; neither the send
// nor the program's quit waits for it. `send` is kept for callers that only want the message
// created; both compose.
[[nodiscard]] int MailAppSend(LWaitInterface* wait,
                              const char* to,
                              const char* subject,
                              const char* body,
                              const char* const* attachments,
                              int count,
                              bool send);

// How long MailAppSend waits for xdg-email before the message counts as handed over: long enough
// for xdg-email to fail when no mail program is set up, short enough not to hold the send.
struct MailProgramTimes {
  uint32_t handOverMs = 3000;
};
MailProgramTimes GetMailProgramTimes();
ScopedRestore SetMailProgramTimesForTesting(const MailProgramTimes& times);

// Where a failure of xdg-email that comes after the hand-over is told, in the program's words
// (called on the background thread that saw it; null: the log only). Set once by the program.
using MailProgramFailureSink = void (*)(const char* text);
void SetMailProgramFailureSink(MailProgramFailureSink sink);
