#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/text/short_string.h"
#include "core/threads/wait_interface.h"

class NetSocket;

// The FTP client's steps below its operations: sending command lines, reading control and data
// lines, data-channel protection and passive data connections. Results 0, 1, 2 as the client's.
// One thread at a time per connection.

// A line of peer text may run at most this long before the connection counts as broken.
inline constexpr size_t kFtpMaxLineBytes = 1 << 20;

// Sends one command line, which must end in CR LF and hold no other CR or LF (else 2, nothing
// sent). Replies still owed for commands whose wait was cancelled (NetSocket::ftpRepliesOwed) are
// read first, with the same wait, so that the command gets its own reply.
[[nodiscard]] int FtpSendLine(LWaitInterface* wait,
                              NetSocket* socket,
                              const char* command,
                              uint32_t timeoutMs);
// Reads the bytes up to the next CR or LF (`delimiters`) into `out` (cut at `size` - 1; the rest
// of the line is read and dropped), without the delimiter.
[[nodiscard]] int FtpReadLine(LWaitInterface* wait,
                              NetSocket* socket,
                              const char* delimiters,
                              char* out,
                              size_t size,
                              size_t* length,
                              uint32_t timeoutMs);
// Where a log-on ended and what the server said there, so that a report can name the real cause
// (a silent server, a refused TLS, a refused user) rather than one text for every failure.
struct FtpLogOnTrace {
  enum Step : uint8_t {
    kResolve,       // the host name
    kConnect,       // the TCP connection
    kTlsHandshake,  // implicit TLS, or TLS after "AUTH TLS" was accepted
    kGreeting,      // the server's first reply
    kAuthTls,       // the reply to "AUTH TLS"
    kUser,          // the reply to "USER"
    kPassword,      // the reply to "PASS"
    kLoggedOn,
  };
  Step step = kResolve;    // the step under way when the log-on ended
  bool timedOut = false;   // that step's wait ran its whole time limit without an answer
  uint32_t limitMs = 0;    // that step's time limit
  uint16_t replyCode = 0;  // the server's reply at that step; 0 when none came
  LShortString replyText;
};

// The first half of log-on: clears the feature flags, resolves and connects to "host[:port]"
// (port 21, or 990 for implicit TLS), and starts implicit TLS. `trace` (may be null) tells where it
// ended.
[[nodiscard]] int FtpConnectControl(LWaitInterface* wait,
                                    NetSocket* socket,
                                    const char* server,
                                    bool secure,
                                    bool implicitTls,
                                    FtpLogOnTrace* trace = nullptr);
// The second half: the greeting, AUTH TLS for explicit TLS, USER and PASS. A cancel leaves the
// connection out of step (no reply is read after it): the caller closes it.
[[nodiscard]] int FtpLogOnConnected(LWaitInterface* wait,
                                    NetSocket* socket,
                                    const char* user,
                                    const char* password,
                                    bool secure,
                                    bool implicitTls,
                                    FtpLogOnTrace* trace = nullptr);
// What went wrong on a connection, kept on it (NetSocket::ftpFailure) for the caller's report:
// each names the last command sent ("LIST", "RETR memo.wav"; "the greeting" before any), then
// the server's whole reply line or what happened instead. A later failure replaces an earlier one.
// The server answered the last command with the reply line "`code` `text`", a refusal.
void FtpNoteRefusal(NetSocket* socket, uint16_t code, const char* text);
// The last command got no reply: the connection was closed, or (`timedOut`) the server stayed
// silent for `limitMs`. `when` tells the step against the command: "after" (its reply never came),
// "before" (it could not be sent).
void FtpNoteNoReply(NetSocket* socket, bool timedOut, uint32_t limitMs, const char* when = "after");
// Something else went wrong with the last command: `what` says what.
void FtpNoteFailure(NetSocket* socket, const std::string& what);
// The last failure noted since FtpForgetFailure; empty when none.
const std::string& FtpLastFailure(const NetSocket& socket);
// Whether that failure left the connection without a reply, so that no later command can be
// told its own.
bool FtpLastFailureUnanswered(const NetSocket& socket);
// The cause of the last failure as the user is told it, to follow a sentence of the caller's that
// says what failed: " The server said: 550 ..." for a refusal, " Server "`server`" closed the
// connection after STOR." (or did not answer within its time) for a command left unanswered, in
// the words of every transfer failure; empty for any other failure.
std::string FtpFailureCauseText(const NetSocket& socket, const char* server);
// That sentence alone, for a command left unanswered (FtpLastFailureUnanswered).
std::string FtpUnansweredText(const NetSocket& socket, const char* server);
// The errno of the local file's write that failed the last download (ENOSPC: the disk is full);
// 0 when the failure was not the local file's.
int FtpLocalWriteError(const NetSocket& socket);
void FtpForgetFailure(NetSocket* socket);
// Sends the error text through the reporter.
void FtpReportError(LWaitInterface* wait, const char* text);
// "PBSZ 0" and "PROT P" on a connection with TLS (nothing on a plain one); 2 when the server
// refuses protected data connections.
[[nodiscard]] int FtpProtectData(LWaitInterface* wait, NetSocket* control);
// PASV and the data connection to the control connection's peer.
[[nodiscard]] int FtpOpenData(LWaitInterface* wait, NetSocket* control, NetSocket* data);
// The data connection's TLS handshake on a secure control connection, resuming its session and
// checking the control connection's host name: 0 done (at once on a plain one), 1 cancelled, 2
// failed.
[[nodiscard]] int FtpStartDataTls(LWaitInterface* wait, NetSocket* control, NetSocket* data);
// The reply that asks for an account (ACCT) to complete a log-on.
inline constexpr uint16_t kFtpReplyAccountWanted = 332;
// Whether a reply code is a preliminary (1xx) or a positive (200-399) one.
inline bool FtpIsPreliminary(uint16_t code) {
  return code >= 100 && code <= 199;
}
inline bool FtpIsPositive(uint16_t code) {
  return code >= 200 && code <= 399;
}
// Whether a reply refuses its command, for now (4xx) or for good (5xx).
inline bool FtpIsRefusal(uint16_t code) {
  return code >= 400;
}
