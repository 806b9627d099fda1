#pragma once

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
// it goes only when the user sends it there. 0 when xdg-email ran and exited 0. `send` is kept
// for callers that only want the message created; both compose.
[[nodiscard]] int MailAppSend(LWaitInterface* wait,
                              const char* to,
                              const char* subject,
                              const char* body,
                              const char* const* attachments,
                              int count,
                              bool send);
