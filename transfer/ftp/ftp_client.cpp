/*
 * Drives an FTP control connection: opens it, logs on, sends command lines and turns the server's
 * replies into done, cancelled or failed. A log-on resolves and connects, reads the greeting,
 * starts TLS where asked, then sends USER and, if the server wants it, PASS, while an optional
 * trace records the step reached. Later commands format a line, send it, then read up to the
 * reply's final line. Nothing is kept here between calls: the feature flags and the count of owed
 * replies live in the NetSocket. FtpConnectControl resets both, so it must run before
 * FtpLogOnConnected on a new connection.
 */
#include "transfer/ftp/ftp_client.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/result/operation_result.h"
#include "transfer/ftp/ftp_control.h"
#include "transfer/ftp/ftp_logon_failure.h"
#include "transfer/ftp/ftp_replies.h"
#include "transfer/ftp/ftp_settings.h"
#include "transfer/ftp/ftp_timeouts.h"
#include "transfer/net/net_address.h"
#include "transfer/net/net_socket.h"
#include "transfer/net/transfer_failure.h"

namespace {

constexpr uint16_t kFtpPort = 21;
constexpr uint16_t kFtpImplicitTlsPort = 990;
constexpr uint16_t kReplyTlsAccepted = 234;
constexpr uint16_t kReplyLoggedOn = 230;
constexpr uint16_t kReplyUnknownCommand = 500;
constexpr uint16_t kReplyPassive = 227;
constexpr uint16_t kReplyFileAction125 = 125;
constexpr uint16_t kReplyFileStatus150 = 150;

constexpr char kConnecting[] = "Connecting...";
constexpr char kLoggingOn[] = "Logon...";
// The server, the user: told only where the server refused them; every other log-on failure is
// told by its cause (FtpLogOnFailureText).
constexpr char kUnableToLogOn[] =
    "Unable to log onto server \"%s\" with user name \"%s\" and the entered password.";

void Status(LWaitInterface* wait, const char* text, double fraction) {
  // Callers may pass no wait interface; progress is then simply not shown.
  if (!wait)
    return;
  wait->SetStatusText(text, 0);
  wait->SetProgress(fraction);
}

// One reply line per call, cut at 259 characters.
int ReadControlLine(LWaitInterface* wait,
                    NetSocket* socket,
                    LShortString* line,
                    uint32_t timeoutMs) {
  size_t length = 0;
  return FtpReadLine(wait, socket, "\r\n", line->text, LShortString::kSize, &length, timeoutMs);
}

// Fills a log-on trace step by step; does nothing without one.
class LogOnSteps {
 public:
  explicit LogOnSteps(FtpLogOnTrace* trace) : trace_(trace) {}

  // `step` begins; its wait has `limitMs`.
  void Begin(FtpLogOnTrace::Step step, uint32_t limitMs) {
    // The clock restarts with every Begin, so End measures only the latest wait. That is why a
    // step that sends and then reads calls Begin twice, once for each limit.
    startMs_ = NetNowMs();
    if (!trace_)
      return;
    trace_->step = step;
    trace_->limitMs = limitMs;
    trace_->timedOut = false;
    // The previous step's reply is wiped, so a failure in this step is not told with an older
    // answer: a TLS handshake that fails after a 234 leaves code 0.
    trace_->replyCode = 0;
    trace_->replyText.Clear();
  }
  // The step's result. A failure that came only when (nearly) the whole limit had gone by is the
  // time-out; a refused or closed connection fails at once.
  int End(int result) {
    // Only a failure can count as a time-out; a cancelled wait passes through unmarked, however
    // long it lasted.
    if (trace_ && result == kResultFailed && TransferTimedOut(startMs_, trace_->limitMs))
      trace_->timedOut = true;
    return result;
  }
  void Reply(uint16_t code, const LShortString& text) {
    if (!trace_)
      return;
    trace_->replyCode = code;
    trace_->replyText = text;
  }
  // Gives kResultDone so that the log-on can return it directly, with the trace set to its end
  // state in the same step.
  int LoggedOn() {
    if (trace_)
      trace_->step = FtpLogOnTrace::kLoggedOn;
    return kResultDone;
  }

 private:
  // Not owned, and null when the caller wants no trace; it must outlive this object.
  FtpLogOnTrace* trace_;
  int64_t startMs_ = 0;
};

// FEAT words, each with its flag.
struct FeatureWord {
  const char* word;
  uint32_t flag;
};
// Matched by ReadFeatures as case-sensitive substrings of a FEAT line. MLST is not in the table
// because its facts are looked at one by one there.
constexpr FeatureWord kFeatureWords[] = {
    {"SIZE", kFtpSize}, {"MDTM", kFtpMdtm}, {"MLSD", kFtpMlsd},
    {"MFMT", kFtpMfmt}, {"UTF8", kFtpUtf8},
};

}  // namespace

bool FtpReplyLines::Add(const char* line, size_t length) {
  // The 10000th line is still taken and the 10001st is refused. A line that is too long is cut
  // rather than refused: of 5000 characters the first 4095 are kept.
  if (lines.size() >= kMaxLines)
    return false;
  lines.emplace_back(line, length < kMaxLineChars ? length : kMaxLineChars);
  return true;
}

// Builds one command line; `format` must hold exactly one %s and `out` at least one byte. On
// failure `out` is an empty string, so half a command can never be sent.
bool FtpClient::FormatCommand(char* out, size_t size, const char* format, const char* argument) {
  out[0] = 0;
  // A CR or LF inside the argument would end the command early and make the server read the rest
  // as a second command.
  if (!argument || strpbrk(argument, "\r\n"))
    return false;
  const int written = snprintf(out, size, format, argument);
  // snprintf returns the length the whole text needs, without the final NUL, so a value equal to
  // `size` is already cut. With 512 bytes and "USER %s\r\n", a name of 504 characters fits and one
  // of 505 fails.
  if (written < 0 || size_t(written) >= size) {
    out[0] = 0;
    return false;
  }
  return true;
}

// Done means that a whole reply arrived, not that the server agreed: a 550 also gives kResultDone,
// after being noted on the socket. Callers must judge `code` themselves.
int FtpClient::ReadReply(LWaitInterface* wait,
                         NetSocket* socket,
                         uint32_t timeoutMs,
                         uint16_t* code,
                         LShortString* text) {
  *code = 0;
  text->Clear();
  LShortString line;
  // The time limit holds for each line, not for the reply, so a server that keeps sending
  // continuation lines is stopped by this count instead.
  for (uint64_t lines = 0; lines < FtpReplyLines::kMaxLines; ++lines) {
    const int64_t startMs = NetNowMs();
    const int result = ReadControlLine(wait, socket, &line, timeoutMs);
    if (result == kResultFailed)
      FtpNoteNoReply(socket, TransferTimedOut(startMs, timeoutMs), timeoutMs);
    if (result != kResultDone)
      return result;
    if (FtpParseReplyLine(line, code, text) == FtpReplyLineKind::kFinal) {
      if (FtpIsRefusal(*code))
        FtpNoteRefusal(socket, *code, text->c_str());
      return kResultDone;
    }
  }
  FtpNoteFailure(socket, "its reply did not end");
  return kResultFailed;
}

// Sends one command and judges its reply. 125 and 150 count as success because transfer and
// listing commands answer with them before the data flows; SendCommandExpectOk treats those two as
// failures.
int FtpClient::SendCommand(LWaitInterface* wait,
                           NetSocket* socket,
                           const char* command,
                           LShortString* replyText,
                           uint16_t* replyCode) {
  const FtpTimeouts timeouts = GetFtpTimeouts();
  LShortString text;
  uint16_t code = 0;
  if (replyCode)
    *replyCode = 0;
  int result = FtpSendLine(wait, socket, command, timeouts.sendCommandMs);
  if (result != kResultDone)
    return result;
  result = ReadReply(wait, socket, timeouts.replyLineMs, &code, &text);
  // On a cancel the caller's `replyText` is left untouched and `replyCode` stays at the 0 set
  // above.
  if (result == kResultCancelled) {
    ++socket->ftpRepliesOwed;  // the reply still comes: the next command reads it first
    return kResultCancelled;
  }
  if (replyText)
    *replyText = text;
  if (replyCode)
    *replyCode = code;
  if (result != kResultDone)
    return result;
  if (FtpIsPositive(code) || code == kReplyFileAction125 || code == kReplyFileStatus150)
    return kResultDone;
  // Done only while FEAT has not been answered on this connection. The result of the extra read is
  // dropped: when no second line comes, the command still fails as it would have, only after
  // waiting for it.
  if (code == kReplyUnknownCommand && !(socket->ftpFeatures & kFtpFeaturesAnswered)) {
    // Some servers answer an unknown command twice.
    LShortString more;
    (void)ReadControlLine(wait, socket, &more, timeouts.replyLineMs);
  }
  return kResultFailed;
}

int FtpClient::SendNamedCommand(LWaitInterface* wait,
                                NetSocket* socket,
                                const char* format,
                                const char* argument,
                                uint16_t* replyCode,
                                LShortString* replyText) {
  if (replyCode)
    *replyCode = 0;
  char command[1024];
  if (!FormatCommand(command, sizeof command, format, argument))
    return kResultFailed;
  return SendCommandExpectOk(wait, socket, command, replyCode, replyText);
}

int FtpClient::Rename(LWaitInterface* wait, NetSocket* socket, const char* from, const char* to) {
  // RNFR is answered with 350, which lies within 200-399 and so counts as done. RNTO is sent only
  // after that, since it acts on the name RNFR gave.
  int result = SendNamedCommand(wait, socket, "RNFR %s\r\n", from);
  if (result == kResultDone)
    result = SendNamedCommand(wait, socket, "RNTO %s\r\n", to);
  return result;
}

int FtpClient::SendCommandExpectOk(LWaitInterface* wait,
                                   NetSocket* socket,
                                   const char* command,
                                   uint16_t* replyCode,
                                   LShortString* replyText) {
  const FtpTimeouts timeouts = GetFtpTimeouts();
  if (replyCode)
    *replyCode = 0;
  // The limit grows by one millisecond for each character of the command: "RNFR a.txt\r\n" has 12,
  // so it gets 12 ms on top of the base.
  int result =
      FtpSendLine(wait, socket, command, timeouts.expectOkBaseMs + uint32_t(strlen(command)));
  if (result != kResultDone)
    return result;
  uint16_t code = 0;
  LShortString text;
  result = ReadReply(wait, socket, timeouts.replyLineMs, &code, &text);
  if (result == kResultCancelled)
    ++socket->ftpRepliesOwed;
  if (result != kResultDone)
    return result;
  if (replyCode)
    *replyCode = code;
  if (replyText)
    *replyText = text;
  return FtpIsPositive(code) ? kResultDone : kResultFailed;
}

// Keeps the reply's lines, where ReadReply gives just a code and a text. The first non-empty line
// decides how the reply ends, and the final line is stored in `lines` too.
int FtpClient::ReadMultiLineReply(LWaitInterface* wait,
                                  NetSocket* socket,
                                  const char* command,
                                  FtpReplyLines* lines) {
  const FtpTimeouts timeouts = GetFtpTimeouts();
  lines->lines.clear();
  int result = FtpSendLine(wait, socket, command, timeouts.commandSendMs);
  if (result != kResultDone)
    return result;
  char marker[5] = {};
  std::string line(FtpReplyLines::kMaxLineChars + 1, '\0');
  for (;;) {
    size_t length = 0;
    const int64_t startMs = NetNowMs();
    result =
        FtpReadLine(wait, socket, "\r\n", line.data(), line.size(), &length, timeouts.replyLineMs);
    if (result == kResultCancelled) {
      ++socket->ftpRepliesOwed;  // the rest of the reply: the next command reads it first
      return result;
    }
    if (result == kResultFailed)
      FtpNoteNoReply(socket, TransferTimedOut(startMs, timeouts.replyLineMs), timeouts.replyLineMs);
    if (result != kResultDone)
      return result;
    // Cuts spaces and control bytes, which all sort below '!'. The cast matters: with a signed
    // char, bytes from 0x80 up, as in UTF-8 names, would be negative and cut as well.
    while (length > 0 && static_cast<unsigned char>(line[length - 1]) < '!')
      --length;
    if (length == 0)
      continue;
    if (!lines->Add(line.data(), length)) {
      FtpNoteFailure(socket,
                     "its reply ran past " + std::to_string(FtpReplyLines::kMaxLines) + " lines");
      return kResultFailed;
    }
    // The end mark is the first line's code followed by a space. "211-Features" gives "211 ", so
    // "211-" and indented lines are passed over until "211 End" matches; a reply whose first line
    // is "211 End" stops at once.
    if (!marker[0]) {
      memcpy(marker, line.data(), length < 3 ? length : 3);
      marker[3] = ' ';
    }
    if (length >= 4 && memcmp(line.data(), marker, 4) == 0)
      break;
  }
  // atoi stops at the space, so "211 " gives 211. A first line that does not begin with a number
  // gives 0, which fails the range test below.
  const int64_t code = atoi(marker);
  if (FtpIsRefusal(code))
    FtpNoteFailure(socket, "the server answered \"" + lines->lines.back() + "\"");
  return code >= 200 && code <= 399 ? kResultDone : kResultFailed;
}

int FtpClient::ReadFeatures(LWaitInterface* wait, NetSocket* socket) {
  if (socket->ftpFeatures & kFtpFeaturesAnswered)
    return kResultDone;
  FtpReplyLines lines;
  if (ReadMultiLineReply(wait, socket, "FEAT\r\n", &lines) != kResultDone) {
    // Without a usable FEAT reply, SIZE is assumed to work and nothing else is. A cancelled or
    // failed read ends here as done too, so callers must look at the flags, not the result.
    socket->ftpFeatures |= kFtpSize;
    return kResultDone;
  }
  uint32_t flags = kFtpFeaturesAnswered;
  for (const std::string& line : lines.lines) {
    for (const FeatureWord& feature : kFeatureWords) {
      if (line.find(feature.word) != std::string::npos)
        flags |= feature.flag;
    }
    // Only facts marked with an asterisk count: "MLST type*;size*;modify;" sets the type and size
    // flags but not the modify flag.
    if (line.find("MLST") != std::string::npos) {
      if (line.find("modify*") != std::string::npos)
        flags |= kFtpMlstModify;
      if (line.find("size*") != std::string::npos)
        flags |= kFtpMlstSize;
      if (line.find("type*") != std::string::npos)
        flags |= kFtpMlstType;
    }
  }
  // Merged rather than assigned, so flags already set on this connection survive.
  socket->ftpFeatures |= flags;
  return kResultDone;
}

bool FtpClient::ChangeDirectory(LWaitInterface* wait, NetSocket* socket, const char* folder) {
  char command[512];
  // The command is sent only if it could be formatted, so a refused folder name, a cancel and a
  // server refusal all come back as the same false.
  return FormatCommand(command, sizeof command, "CWD %s\r\n", folder) &&
         SendCommand(wait, socket, command) == kResultDone;
}

int FtpClient::GetCurrentDirectory(LWaitInterface* wait, NetSocket* socket, LShortString* folder) {
  const FtpTimeouts timeouts = GetFtpTimeouts();
  folder->Clear();
  int result = FtpSendLine(wait, socket, "PWD\r\n", timeouts.commandSendMs);
  if (result != kResultDone)
    return result;
  uint16_t code = 0;
  LShortString text;
  result = ReadReply(wait, socket, timeouts.replyLineMs, &code, &text);
  if (result != kResultDone)
    return result;
  // Stricter than the other commands: a 3xx reply fails, and so does a 2xx whose text yields no
  // folder. `folder` was cleared at the start.
  if (code < 200 || code > 299 || !FtpParseQuotedFolder(text, folder))
    return kResultFailed;
  return kResultDone;
}

int FtpClient::EnterPassive(LWaitInterface* wait,
                            NetSocket* socket,
                            LShortString* addressText,
                            uint16_t* port) {
  const FtpTimeouts timeouts = GetFtpTimeouts();
  addressText->Clear();
  int result = FtpSendLine(wait, socket, "PASV\r\n", timeouts.commandSendMs);
  if (result != kResultDone)
    return result;
  uint16_t code = 0;
  LShortString text;
  result = ReadReply(wait, socket, timeouts.replyLineMs, &code, &text);
  if (result == kResultCancelled)
    ++socket->ftpRepliesOwed;
  if (result != kResultDone)
    return result;
  uint8_t address[4];
  uint16_t dataPort = 0;
  if (code != kReplyPassive || !FtpParsePassiveReply(text, address, &dataPort)) {
    // ReadReply has already noted a refusal with its text; this note covers the replies that are
    // no refusal but give no usable address.
    if (!FtpIsRefusal(code))
      FtpNoteFailure(socket, "the server answered \"" + std::to_string(code) + " " + text.c_str() +
                                 "\", which names no data connection");
    return kResultFailed;
  }
  addressText->Format("%u.%u.%u.%u:%d", address[0], address[1], address[2], address[3],
                      int(dataPort));
  if (port)
    *port = dataPort;
  return kResultDone;
}

int FtpConnectControl(LWaitInterface* wait,
                      NetSocket* socket,
                      const char* server,
                      bool secure,
                      bool implicitTls,
                      FtpLogOnTrace* trace) {
  const FtpTimeouts timeouts = GetFtpTimeouts();
  LogOnSteps steps(trace);
  // What was learnt about an earlier server, and replies it still owed, must not carry over to the
  // new connection.
  socket->ftpFeatures = 0;
  socket->ftpRepliesOwed = 0;
  char host[kNetHostNameSize];
  NetAddressList addresses;
  // The default port is 990 only when both `secure` and `implicitTls` are set; TLS started by AUTH
  // begins on the plain port 21.
  addresses.port =
      ParseHostPort(server, host, secure && implicitTls ? kFtpImplicitTlsPort : kFtpPort);
  steps.Begin(FtpLogOnTrace::kResolve, 0);
  ResolveHost(host, &addresses);
  if (addresses.count == 0)
    return kResultFailed;
  steps.Begin(FtpLogOnTrace::kConnect, timeouts.connectMs);
  const int result = steps.End(socket->Connect(wait, server, addresses, timeouts.connectMs));
  // With implicit TLS the handshake comes before the greeting; in every other case the connection
  // is handed back in plain text.
  if (result != kResultDone || !(secure && implicitTls))
    return result;
  steps.Begin(FtpLogOnTrace::kTlsHandshake, timeouts.handshakeMs);
  return steps.End(socket->StartTls(wait, timeouts.handshakeMs));
}

int FtpLogOnConnected(LWaitInterface* wait,
                      NetSocket* socket,
                      const char* user,
                      const char* password,
                      bool secure,
                      bool implicitTls,
                      FtpLogOnTrace* trace) {
  const FtpTimeouts timeouts = GetFtpTimeouts();
  LogOnSteps steps(trace);
  uint16_t code = 0;
  LShortString text;
  // The server speaks first, so the greeting is read before anything is sent. Were it left unread,
  // it would be taken for the reply to the first command.
  steps.Begin(FtpLogOnTrace::kGreeting, timeouts.replyLineMs);
  int result = steps.End(FtpClient::ReadReply(wait, socket, timeouts.replyLineMs, &code, &text));
  if (result != kResultDone)
    return result;
  steps.Reply(code, text);
  if (!FtpIsPositive(code))
    return kResultFailed;
  if (secure && !implicitTls) {
    steps.Begin(FtpLogOnTrace::kAuthTls, timeouts.commandSendMs);
    result = steps.End(FtpSendLine(wait, socket, "AUTH TLS\r\n", timeouts.commandSendMs));
    if (result == kResultDone) {
      steps.Begin(FtpLogOnTrace::kAuthTls, timeouts.replyLineMs);
      result = steps.End(FtpClient::ReadReply(wait, socket, timeouts.replyLineMs, &code, &text));
    }
    if (result != kResultDone)
      return result;
    steps.Reply(code, text);
    // TLS was asked for: a server that refuses it never sees the user name or the password.
    if (code != kReplyTlsAccepted)
      return kResultFailed;
    steps.Begin(FtpLogOnTrace::kTlsHandshake, timeouts.handshakeMs);
    result = steps.End(socket->StartTls(wait, timeouts.handshakeMs));
    if (result != kResultDone)
      return result;
  }
  char command[512];
  // Begin comes before the formatting, so a user name that cannot be sent is still traced to this
  // step.
  steps.Begin(FtpLogOnTrace::kUser, timeouts.commandSendMs);
  if (!FtpClient::FormatCommand(command, sizeof command, "USER %s\r\n", user))
    return kResultFailed;
  result = steps.End(FtpSendLine(wait, socket, command, timeouts.commandSendMs));
  if (result == kResultDone) {
    steps.Begin(FtpLogOnTrace::kUser, timeouts.replyLineMs);
    result = steps.End(FtpClient::ReadReply(wait, socket, timeouts.replyLineMs, &code, &text));
  }
  if (result != kResultDone)
    return result;
  steps.Reply(code, text);
  // A 230 here means that the server wants no password, so PASS is never sent.
  if (code == kReplyLoggedOn)
    return steps.LoggedOn();
  // A refusal, or an account asked for before the password, ends the log-on here: the password
  // goes only where the server asked for it.
  if (FtpIsRefusal(code) || code == kFtpReplyAccountWanted)
    return kResultFailed;
  const uint32_t passSendMs = timeouts.expectOkBaseMs + uint32_t(strlen(command));
  steps.Begin(FtpLogOnTrace::kPassword, passSendMs);
  if (!FtpClient::FormatCommand(command, sizeof command, "PASS %s\r\n", password))
    return kResultFailed;
  result = steps.End(FtpSendLine(wait, socket, command, passSendMs));
  memset(command, 0, sizeof command);  // the password does not linger on the stack
  if (result == kResultDone) {
    steps.Begin(FtpLogOnTrace::kPassword, timeouts.replyLineMs);
    result = steps.End(FtpClient::ReadReply(wait, socket, timeouts.replyLineMs, &code, &text));
  }
  if (result != kResultDone)
    return result;
  steps.Reply(code, text);
  // 332 asks for an account still: the log-on is not complete.
  return FtpIsPositive(code) && code != kFtpReplyAccountWanted ? steps.LoggedOn() : kResultFailed;
}

int FtpClient::Logon(LWaitInterface* wait,
                     NetSocket* socket,
                     const char* server,
                     const char* user,
                     const char* password,
                     bool secure,
                     bool implicitTls,
                     FtpLogOnTrace* trace) {
  // The log-on talks only over a connection that was fully set up; both halves fill the same
  // trace, so it shows the last step reached in either.
  const int result = FtpConnectControl(wait, socket, server, secure, implicitTls, trace);
  if (result != kResultDone)
    return result;
  return FtpLogOnConnected(wait, socket, user, password, secure, implicitTls, trace);
}

int FtpClient::ConnectAndLogon(LWaitInterface* wait,
                               NetSocket* socket,
                               const FtpSettings& settings) {
  Status(wait, kConnecting, 0.1);
  char host[kNetHostNameSize];
  NetAddressList addresses;
  (void)ParseHostPort(settings.server, host, kFtpPort);
  ResolveHost(host, &addresses);
  FtpLogOnTrace trace;
  if (addresses.count == 0) {
    FtpReportError(wait, FtpLogOnFailureText(settings.server, *socket, trace, "").c_str());
    return kResultFailed;
  }
  Status(wait, kConnecting, 0.33);
  Status(wait, kLoggingOn, 0.66);
  const int result = Logon(wait, socket, settings.server, settings.user, settings.password,
                           settings.secure, settings.implicitTls, &trace);
  // A cancel is returned without a message; only real failures are reported.
  if (result == kResultFailed) {
    // Room for two strings of LShortString size plus the fixed wording, which takes 72 characters;
    // snprintf cuts whatever would go past the end.
    char refused[2 * LShortString::kSize + 96];
    snprintf(refused, sizeof refused, kUnableToLogOn, settings.server.c_str(),
             settings.user.c_str());
    FtpReportError(wait, FtpLogOnFailureText(settings.server, *socket, trace, refused).c_str());
  }
  return result;
}

// Changes `text` in place without altering its length: "FTP Site 1" becomes "ftp_site_1". `text`
// must not be null, and an empty string stays empty.
void MakeSafeHostTag(char* text) {
  for (; *text; ++text) {
    *text = char(tolower(static_cast<unsigned char>(*text)));
    // Only the space character is replaced; tabs and punctuation stay as they are.
    if (*text == ' ')
      *text = '_';
  }
}
