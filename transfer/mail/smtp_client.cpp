/*
 * Sends a mail by SMTP, through the relay host the request names or straight to the mail exchanger
 * of a recipient's domain. SmtpSendMail makes the connection and hands it to an SmtpDialogue,
 * whose Run goes through greeting, TLS, sign-in, sender, recipients and message text in that
 * order. The steps share one reply record, so a reply must be judged before the next command
 * replaces it. Failures take two ways: most refusals are reported to the user at once, while a
 * silent or lost server is noted in the dialogue and put into words for the caller's `cause` after
 * Run returns.
 */
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/crypto/base64.h"
#include "core/text/long_string.h"
#include "core/threads/wait_interface.h"
#include "platform/result/operation_result.h"
#include "platform/tls/tls_session.h"
#include "transfer/mail/email_address.h"
#include "transfer/mail/mail_exchanger.h"
#include "transfer/mail/mime_message.h"
#include "transfer/mail/smtp_reply.h"
#include "transfer/mail/smtp_request.h"
#include "transfer/mail/smtp_timeouts.h"
#include "transfer/net/host_queries.h"
#include "transfer/net/net_address.h"
#include "transfer/net/net_socket.h"
#include "transfer/net/transfer_failure.h"
#include "transfer/oauth/gmail_send.h"
#include "transfer/oauth/oauth_tokens.h"

namespace {

constexpr int kRetryPauseMs = 5000;
constexpr uint16_t kSubmissionPort = 587;
constexpr uint16_t kSmtpPort = 25;
constexpr uint16_t kImplicitTlsPort = 465;

constexpr char kMailServer[] = "mail server";

constexpr char kEncryptionRequired[] =
    "Encryption required for requested Email server. Please check your Email Settings.";

void Report(LWaitInterface* wait, const char* format, ...) {
  // Longer texts are cut to fit, with the closing zero kept.
  char text[8192];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  wait->ReportMessage(text);
}

// The name this machine greets with: the reverse name of its private IPv4 address, else the
// canonical name of its host name, else "127.0.0.1".
void LocalHostName(char* out, size_t size) {
  uint32_t address = 0;
  if (GetLocalIPv4Address(&address)) {
    sockaddr_in socketAddress{};
    socketAddress.sin_family = AF_INET;
    socketAddress.sin_addr.s_addr = address;
    // NI_NAMEREQD makes the lookup fail when the address has no name, instead of giving back its
    // digits, so that the host name below gets its turn.
    if (getnameinfo(reinterpret_cast<sockaddr*>(&socketAddress), sizeof socketAddress, out,
                    socklen_t(size), nullptr, 0, NI_NAMEREQD) == 0)
      return;
  }
  char name[256] = {};
  // The zeroed buffer and the size less one keep the name terminated even when it is cut.
  if (gethostname(name, sizeof name - 1) == 0) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_flags = AI_CANONNAME;
    addrinfo* found = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &found) == 0) {
      // The canonical name belongs to the list, so it is copied before the list is freed, and only
      // the flag is used afterwards.
      const bool named = found && found->ai_canonname && found->ai_canonname[0];
      if (named)
        snprintf(out, size, "%s", found->ai_canonname);
      freeaddrinfo(found);
      if (named)
        return;
    }
  }
  snprintf(out, size, "127.0.0.1");
}

// Whether the peer has ended or reset the connection, or sent something unasked; false while it
// is there and silent.
bool PeerGone(const NetSocket& socket) {
  char byte = 0;
  // Peeking leaves the byte in place and the call does not wait. A result of 0 means the peer
  // closed, 1 that it sent something, and an error other than "would block" that the connection
  // broke.
  const ssize_t got = recv(socket.descriptor, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  return !(got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
}

// Why a connection to a mail server did not come: no address, refused, or not answered within
// `limitMs` (judged by when the attempt that began at `startMs` gave up).
TransferFailure ConnectFailure(bool anyAddress, int64_t startMs, uint32_t limitMs) {
  TransferFailure failure;
  failure.kind = anyAddress ? TransferFailure::kConnect : TransferFailure::kNoAddress;
  failure.limitMs = limitMs;
  // Without an address no attempt was made, so there is nothing that could have timed out.
  failure.timedOut = anyAddress && TransferTimedOut(startMs, limitMs);
  return failure;
}

// One SMTP conversation on a connected socket with the mail server `server` ("host[:port]" as
// the texts name it).
class SmtpDialogue {
 public:
  // The request is kept by reference and the wait object and socket by pointer, so all three must
  // outlive the dialogue. The server name is copied.
  SmtpDialogue(LWaitInterface* wait,
               const SmtpRequest& request,
               NetSocket* socket,
               const char* server)
      : wait_(wait), request_(request), socket_(socket), reader_(socket), server_(server) {}

  // `relayHost` (without port) for a relay connection, else empty; `domain` the recipient domain
  // of direct delivery.
  int Run(bool implicitTls, const char* relayHost, const char* domain);
  // After a failed Run that reported nothing (the server went silent, closed the connection or
  // failed the TLS handshake): what happened into `*cause` (when given), as SmtpSendMail tells it.
  void TellCause(std::string* cause) const {
    // A refusal that was already reported leaves failed_ false, so `*cause` stays as it was and
    // the user is not told twice.
    if (cause && failed_)
      *cause = DescribeTransferFailure({kMailServer, server_.c_str()}, failure_, refusedWords_);
  }

 private:
  // Sends `text`, the command `name` as the user is told it ("EHLO", "the password"), and reads
  // its reply.
  int Command(const char* text, const char* name) { return Command(text, name, timeouts_.replyMs); }
  // kResultDone means only that a reply was read, even one that refuses the command. The caller
  // must still look at reply_.code.
  int Command(const char* text, const char* name, uint32_t replyMs) {
    // A command that gets no reply leaves none behind from the command before.
    reply_ = SmtpReply{};
    const std::string step = std::string("after ") + name;
    int64_t startMs = NetNowMs();
    const int sent = socket_->SendAll(wait_, text, strlen(text), timeouts_.commandSendMs);
    if (sent != kResultDone)
      return NoReply(sent, step, startMs, timeouts_.commandSendMs);
    // The clock starts again, so the wait for the reply is measured against its own limit without
    // the time spent sending.
    startMs = NetNowMs();
    const int read = reader_.Read(wait_, replyMs, &reply_);
    if (read == kResultDone)
      return read;
    (void)NoReply(read, step, startMs, replyMs);
    // NoReply has just noted a missing reply; one that went on too long is told apart from silence
    // here.
    if (read == kResultFailed && reader_.TooLong())
      failure_.kind = TransferFailure::kEndlessReply;
    return read;
  }
  // Notes a wait that ended the dialogue without a reply at `step`; returns `result`.
  int NoReply(int result, const std::string& step, int64_t startMs, uint32_t limitMs) {
    // A cancelled wait is no failure of the server, so nothing is noted for it.
    if (result != kResultFailed)
      return result;
    failure_ = TransferFailure{};
    failure_.kind = TransferFailure::kNoReply;
    failure_.step = step;
    failure_.limitMs = limitMs;
    failure_.timedOut = TransferTimedOut(startMs, limitMs);
    failed_ = true;
    return result;
  }
  // " The server said: 550 ..." of the last reply, for a report of the server's refusal.
  std::string Said() const {
    // Skips the three-digit code and the character after it: "550 No such user" gives "No such
    // user". A line with nothing after them gives an empty text.
    const char* text = strlen(reply_.lastLine) > 4 ? reply_.lastLine + 4 : "";
    return ServerSaidText(uint16_t(reply_.code), text);
  }
  // Reports `words` followed by what the server said.
  void ReportRefusal(const std::string& words) { wait_->ReportMessage((words + Said()).c_str()); }
  int Authenticate(const char* relayHost);
  int AuthLogin();
  // The TLS handshake; a refused certificate is reported as such.
  int StartTls();

  const SmtpTimeouts timeouts_ = GetSmtpTimeouts();
  LWaitInterface* wait_;
  const SmtpRequest& request_;
  NetSocket* socket_;
  SmtpReplyReader reader_;
  const std::string server_;
  SmtpReply reply_;
  // The greeting with its CR LF, kept because it is sent again after STARTTLS and when AUTH LOGIN
  // is answered with 503.
  char hello_[300] = {};
  const char* helloName_ = "HELO";
  // Set only by a handshake that succeeded. Authenticate relies on it before it sends credentials.
  bool tls_ = false;
  TransferFailure failure_;
  bool failed_ = false;       // failure_ tells why the dialogue ended
  std::string refusedWords_;  // for a refusal in failure_
};

// Serves both ways into TLS: before the greeting on port 465, and after the server agreed to
// STARTTLS. A refused certificate is reported here and leaves failed_ false; other failures are
// noted for TellCause.
int SmtpDialogue::StartTls() {
  const int64_t startMs = NetNowMs();
  const int result = socket_->StartTls(wait_, timeouts_.tlsHandshakeMs);
  tls_ = result == kResultDone;
  if (result != kResultFailed)
    return result;
  failure_ = TransferFailure{};
  failure_.kind = TransferFailure::kTls;
  failure_.certificate = socket_->RefusedCertificate();
  failure_.limitMs = timeouts_.tlsHandshakeMs;
  failure_.timedOut = TransferTimedOut(startMs, timeouts_.tlsHandshakeMs);
  // A refused certificate is told at once, as the user must act on it.
  if (failure_.certificate != tls::CertificateFault::kNone)
    wait_->ReportMessage(DescribeTransferFailure({kMailServer, server_.c_str()}, failure_).c_str());
  else
    failed_ = true;
  return result;
}

// Signs in with user name and password. kResultDone means the dialogue may go on: the server took
// the credentials, or it never asked for them.
int SmtpDialogue::AuthLogin() {
  int result = Command("AUTH LOGIN\r\n", "AUTH LOGIN");
  if (result != kResultDone)
    return result;
  // 503 says the command came out of sequence, so the server is greeted again and AUTH LOGIN is
  // tried once more.
  if (reply_.code == 503) {
    result = Command(hello_, helloName_);
    if (result != kResultDone)
      return result;
    if (reply_.code == 250) {
      result = Command("AUTH LOGIN\r\n", "AUTH LOGIN");
      if (result != kResultDone)
        return result;
    }
  }
  if (reply_.code == 530) {
    ReportRefusal(kEncryptionRequired);
    return kResultFailed;
  }
  // Without a 334 no credentials are sent and the dialogue goes on without a sign-in. A server
  // that insists on one can still refuse the sender or the recipients.
  if (reply_.code != 334)
    return kResultDone;
  // Each credential goes as one base64 line, however long.
  const char* secrets[2] = {request_.UserName, request_.Password};
  const char* names[2] = {"the user name", "the password"};
  for (int i = 0; i < 2; ++i) {
    const char* secret = secrets[i];
    LLongString line;
    Base64EncodeToString(reinterpret_cast<const uint8_t*>(secret), strlen(secret), &line,
                         kBase64NoLineBreaks);
    line.Append("\r\n");
    result = Command(line.c_str(), names[i]);
    if (result != kResultDone)
      return result;
    // The usual run is 334 for the user name, 334 for the password, then 235. A refusal of the
    // user name ends the loop before the password is sent.
    if (reply_.code != 334)
      break;
  }
  // The last reply decides, whichever step it came from; only 235 counts as signed in.
  if (reply_.code != 235) {
    char text[8192];
    snprintf(text, sizeof text, "Email authentication username or password not accepted (%d): %s",
             reply_.code, request_.To);
    ReportRefusal(text);
    return kResultFailed;
  }
  return kResultDone;
}

// Picks the way to sign in by relay host: OAuth for a known family, otherwise user name and
// password, or nothing when neither applies. Besides the usual results it returns -1, which tells
// Run to leave SMTP and send through Gmail.
int SmtpDialogue::Authenticate(const char* relayHost) {
  const OAuthFamily family = OAuthFamilyOfRelay(relayHost);
  const bool due = family != OAuthFamily::kNone || request_.UserName[0] != 0;
  if (!due)
    return kResultDone;
  // Credentials never go out in plain text when encryption was asked for.
  if (request_.UseSsl && !tls_) {
    wait_->ReportMessage(kEncryptionRequired);
    return kResultFailed;
  }
  if (family == OAuthFamily::kNone)
    return AuthLogin();
  // Must come before the token is read below, since this call sees to it that there is one.
  const int ensured = EnsureOAuthToken(wait_, relayHost);
  if (ensured != kResultDone)
    return ensured;
  LLongString token;
  GetOAuthAccessToken(relayHost, &token);
  if (token.IsEmpty())
    return kResultFailed;
  if (family == OAuthFamily::kGmail)
    return -1;  // the message goes through the Gmail interface
  LLongString plain;
  // XOAUTH2 separates its fields with the byte 1 and ends with two of them. The literal is split
  // after the first \x01 because "\x01a" would be read as one longer hex escape and swallow the
  // "a" of "auth".
  plain.Format(
      "user=%s\x01"
      "auth=Bearer %s\x01\x01",
      request_.UserName, token.c_str());
  LLongString command;
  Base64EncodeToString(reinterpret_cast<const uint8_t*>(plain.c_str()), plain.length, &command,
                       kBase64NoLineBreaks);
  LLongString line;
  line.Format("AUTH XOAUTH2 %s\r\n", command.c_str());
  const int result = Command(line.c_str(), "AUTH XOAUTH2");
  if (result != kResultDone)
    return result;
  if (reply_.code == 235)
    return kResultDone;
  // Unlike a refused password, this refusal is not reported here. It is noted with the server's
  // code and words, so that TellCause can pass it to the caller.
  failure_ = TransferFailure{};
  failure_.kind = TransferFailure::kRefused;
  failure_.replyCode = uint16_t(reply_.code);
  failure_.replyText = strlen(reply_.lastLine) > 4 ? reply_.lastLine + 4 : "";
  refusedWords_ = "Mail server \"" + server_ + "\" refused the sign-in (AUTH XOAUTH2).";
  failed_ = true;
  return kResultFailed;
}

// Each step needs the one before it: TLS before credentials, sign-in before the sender, at least
// one accepted recipient before DATA. The caller connects the socket first, and calls TellCause
// after a failed result.
int SmtpDialogue::Run(bool implicitTls, const char* relayHost, const char* domain) {
  wait_->SetProgress(0.1);
  wait_->SetStatusText("Connected to server", 1);
  int result;
  // On an implicit TLS port the server sends nothing readable before the handshake, so that has to
  // come before the greeting is read.
  if (implicitTls) {
    result = StartTls();
    if (result != kResultDone)
      return result;
  }
  // The server speaks first, so this reply is read directly and not through Command, and a failure
  // gets its own kind.
  const int64_t greetingStartMs = NetNowMs();
  result = reader_.Read(wait_, timeouts_.replyMs, &reply_);
  if (result == kResultFailed) {
    failure_ = TransferFailure{};
    failure_.kind = TransferFailure::kGreeting;
    failure_.limitMs = timeouts_.replyMs;
    failure_.timedOut = TransferTimedOut(greetingStartMs, timeouts_.replyMs);
    failed_ = true;
  }
  if (result != kResultDone)
    return result;
  if (reply_.code != 220) {
    char text[8192];
    snprintf(text, sizeof text, "Mail server not responding: %s (%d)", request_.To, reply_.code);
    ReportRefusal(text);
    return kResultFailed;
  }
  char name[256];
  LocalHostName(name, sizeof name);
  // EHLO where the server's extensions matter: authentication, or STARTTLS when it offers it.
  helloName_ = request_.UserName[0] || request_.UseSsl ? "EHLO" : "HELO";
  snprintf(hello_, sizeof hello_, "%s %s\r\n", helloName_, name);
  result = Command(hello_, helloName_,
                   implicitTls || request_.UseSsl ? timeouts_.startTlsReplyMs : timeouts_.replyMs);
  if (result != kResultDone)
    return result;
  if (reply_.code == 504) {
    char text[8192];
    snprintf(text, sizeof text,
             "Mail host server error (HELO not accepted, error code 504) for destination email %s "
             "- usually this means the email address is not valid.",
             request_.To);
    ReportRefusal(text);
    return kResultFailed;
  }
  if (reply_.code != 250) {
    char text[8192];
    snprintf(text, sizeof text, "Mail host server error (HELO not accepted): %d emailto: %s",
             reply_.code, request_.To);
    ReportRefusal(text);
    return kResultFailed;
  }
  // Skipped when the connection is already encrypted from its start.
  if (!tls_ && reply_.offersStartTls && request_.UseSsl) {
    result = Command("STARTTLS\r\n", "STARTTLS", timeouts_.startTlsReplyMs);
    if (result != kResultDone)
      return result;
    if (reply_.code == 220) {
      result = StartTls();
      if (result != kResultDone)
        return result;
      // The server forgets the first greeting when TLS begins, and what it offers may change, so
      // it is greeted again. This reply then fills reply_ for the choice of encoding below.
      result = Command(hello_, helloName_, timeouts_.startTlsReplyMs);
      if (result != kResultDone)
        return result;
    }
  }
  // What the last greeting offered (after STARTTLS, the second one).
  const BodyEncoding encoding = ChooseBodyEncoding(request_.Body, reply_.offers8BitMime);
  // Direct delivery passes an empty relay host and so never signs in.
  if (relayHost[0]) {
    result = Authenticate(relayHost);
    if (result == -1) {
      // The SMTP connection has no further use once the message goes through Gmail, whose result
      // becomes the result of Run.
      socket_->Close();
      return GmailSendMessage(wait_, request_);
    }
    if (result != kResultDone)
      return result;
  }

  // Must hold both the 260 bytes CleanHeaderText may write and a made-up sender with a long host
  // name.
  char sender[kEmailAddressSize + 300];
  if (request_.From && request_.From[0])
    CleanHeaderText(request_.From, sender);
  else
    snprintf(sender, sizeof sender, "Tarvel@%s", relayHost[0] ? relayHost : domain);
  LLongString line;
  // The 8-bit mark is added only for k8Bit, which ChooseBodyEncoding picks only when the server
  // offered it.
  line.Format("MAIL FROM:<%s>%s\r\n", sender,
              encoding == BodyEncoding::k8Bit ? " BODY=8BITMIME" : "");
  result = Command(line.c_str(), "MAIL FROM");
  if (result != kResultDone)
    return result;
  if (reply_.code != 250) {
    Report(wait_,
           "Mail host server error (MAIL FROM not accepted). Please check your Email Settings. %s "
           "- (%d - %s)",
           sender, reply_.code, reply_.text);
    return kResultFailed;
  }
  // One accepted recipient is enough for the message to go out.
  int accepted = 0;
  char address[kEmailAddressSize];
  for (const char* cursor = request_.To; NextRecipient(&cursor, address);) {
    // The list can yield empty entries, which are passed over without a command.
    if (!address[0])
      continue;
    line.Format("RCPT TO:<%s>\r\n", address);
    result = Command(line.c_str(), "RCPT TO");
    if (result != kResultDone)
      return result;
    // 251 means the server will forward the mail, which is as good as 250.
    if (reply_.code == 250 || reply_.code == 251)
      ++accepted;
  }
  // The code and words in this report come from the last recipient tried.
  if (accepted == 0) {
    if (wait_->IsCancelled())
      return kResultCancelled;
    char text[8192];
    snprintf(text, sizeof text,
             "Error while trying to send email. Email address may be wrong or your SMTP server may "
             "require a username or password. Please check address again and see Email Settings. "
             "(%d): %s",
             reply_.code, request_.To);
    ReportRefusal(text);
    return kResultFailed;
  }
  // Ends the indeterminate display begun in SmtpSendMail; from here on the progress can be
  // measured.
  wait_->EndIndeterminate();
  result = Command("DATA\r\n", "DATA");
  if (result != kResultDone)
    return result;
  // 354 is the go-ahead for the message text. After any other code the server would read that text
  // as commands.
  if (reply_.code != 354) {
    ReportRefusal("Mail host server error (DATA not accepted)");
    return kResultFailed;
  }
  // The message, and the reply to its end, are one step for the user.
  constexpr char kSendingMessage[] = "while sending the message";
  result = WriteMimeMessage(wait_, request_, socket_, sender, encoding);
  if (result != kResultDone) {
    // The message takes as long as it takes: a server still there that took no more of it for a
    // send's whole limit stalled, one that is gone closed the connection.
    if (NoReply(result, kSendingMessage, NetNowMs(), timeouts_.commandSendMs) == kResultFailed)
      failure_.timedOut = !PeerGone(*socket_);
    return result;
  }
  // The first CR LF ends the last line of the text, which may still be open, so that the dot
  // stands alone on its line. The reply tells whether the server took the whole message.
  result = Command("\r\n.\r\n", "the message");
  if (result != kResultDone) {
    // Replaces the step "after the message" that Command noted, so both halves of the transfer are
    // told in the same words.
    failure_.step = kSendingMessage;
    return result;
  }
  if (reply_.code == 250) {
    wait_->SetProgress(0.95);
    wait_->SetStatusText("Email sent", 1);
    // The server has already taken the message, so a missing or odd answer to QUIT does not turn
    // success into failure. Only a cancellation is passed on.
    return Command("QUIT\r\n", "QUIT") == kResultCancelled ? kResultCancelled : kResultDone;
  }
  if (wait_->IsCancelled())
    return kResultCancelled;
  // Codes with a likely reason get their own advice and the rest share a general text. All of them
  // are reported here, so failed_ stays false and the cause is left alone.
  switch (reply_.code) {
    case 554:
      ReportRefusal(
          "The recipient's email server rejected this email because of an unspecified reason.  "
          "Try using an SMTP account for sending email to this address.");
      break;
    case 552: {
      char text[8192];
      snprintf(text, sizeof text,
               "The email exceeds the size limits set for this account. (Subject %s)",
               request_.Subject);
      ReportRefusal(text);
      break;
    }
    case 550:
      Report(wait_,
             "The recipient's email server does not allow email to be received in this manner.  "
             "Please use an SMTP account for sending email to this address. emailto: %s mailhost: "
             "%s error: %s",
             request_.To, request_.Host, reply_.text);
      break;
    default: {
      char text[8192];
      snprintf(text, sizeof text,
               "Mail host server error (data terminator not accepted) emailto: %s mailhost: %s "
               "error: %d",
               request_.To, request_.Host, reply_.code);
      ReportRefusal(text);
    }
  }
  return kResultFailed;
}

// Delivers to the first address in the request only; SendDirect splits longer lists before they
// get here.
int SendDirectToOne(LWaitInterface* wait, const SmtpRequest& request, std::string* cause) {
  char address[kEmailAddressSize];
  const char* cursor = request.To;
  NextRecipient(&cursor, address);
  // The last "@" starts the domain, as a quoted local part may hold one itself.
  const char* at = strrchr(address, '@');
  if (!at || !at[1]) {
    Report(wait, "Invalid email address to send to: %s", address);
    return kResultFailed;
  }
  char domain[kNetHostNameSize];
  snprintf(domain, sizeof domain, "%s", at + 1);
  char exchanger[kNetHostNameSize];
  const sockaddr_in target = LookUpMailExchanger(domain, exchanger);
  NetSocket socket;
  const uint32_t connectMs = GetSmtpTimeouts().connectMs;
  int connected = kResultFailed;
  int64_t startMs = 0;
  // A failed connection is tried once more after five seconds, with the address looked up before
  // the loop. Success and cancellation both end the loop at once.
  for (int attempt = 0; attempt < 2 && connected == kResultFailed; ++attempt) {
    if (attempt > 0 && wait->Sleep(kRetryPauseMs))
      return kResultCancelled;
    startMs = NetNowMs();
    // A host that did not resolve is a failed connection, never one to 0.0.0.0.
    if (target.sin_addr.s_addr != 0)
      connected = socket.ConnectAddress(wait, exchanger, target, connectMs);
    if (connected == kResultCancelled)
      return kResultCancelled;
  }
  if (connected != kResultDone) {
    // startMs is that of the last attempt, so an earlier attempt and the pause do not count
    // towards the time limit.
    const std::string why =
        ConnectFailureSentence(ConnectFailure(target.sin_addr.s_addr != 0, startMs, connectMs));
    // A host in the request means that a relay was tried first and could not be reached, so the
    // report names both servers.
    if (request.Host[0])
      Report(wait,
             "Unable to connect to either mail server \"%s\" or the mail server at \"%s\". %s",
             request.Host, domain, why.c_str());
    else
      Report(wait, "Unable to connect to mail server \"%s\". %s", domain, why.c_str());
    return kResultFailed;
  }
  SmtpDialogue dialogue(wait, request, &socket, exchanger[0] ? exchanger : domain);
  // Starts in plain text; STARTTLS inside Run can still encrypt the connection. The empty relay
  // host turns the sign-in off, and the domain serves for a default sender.
  const int result = dialogue.Run(false, "", domain);
  if (result == kResultFailed)
    dialogue.TellCause(cause);
  return result;
}

// Calls back into SmtpSendMail for a list of addresses. This ends after one level, because each of
// those requests holds a single recipient and goes to SendDirectToOne.
int SendDirect(LWaitInterface* wait, const SmtpRequest& request, std::string* cause) {
  if (CountRecipients(request.To) <= 1)
    return SendDirectToOne(wait, request, cause);
  // One connection per address, one after another; any failure fails the whole send.
  int result = kResultDone;
  char address[kEmailAddressSize];
  for (const char* cursor = request.To; NextRecipient(&cursor, address);) {
    if (!address[0])
      continue;
    // The copy keeps the relay host, so when one is named it is tried again for each address. Its
    // To points into the local buffer, which the next round overwrites.
    SmtpRequest single = request;
    single.To = address;
    const int sent = SmtpSendMail(wait, single, cause);
    if (sent == kResultCancelled)
      return kResultCancelled;
    // The other addresses still get their turn after a failure, and a later failure may replace
    // the text in `cause`.
    if (sent != kResultDone)
      result = kResultFailed;
  }
  return result;
}

}  // namespace

// Entry point for both routes. It uses the relay when the request names one, and delivers directly
// when there is none or when the relay cannot be reached and the request allows it.
int SmtpSendMail(LWaitInterface* wait, const SmtpRequest& request, std::string* cause) {
  wait->BeginIndeterminate();
  if (CountRecipients(request.To) == 0) {
    wait->ReportMessage("No recipients listed to receive email.");
    return kResultFailed;
  }
  char status[300];
  snprintf(status, sizeof status, "To: %s", request.To);
  wait->SetStatusText(status, 0);
  wait->SetStatusText("Connecting to server", 1);
  wait->SetProgress(0);
  if (!request.Host[0])
    return SendDirect(wait, request, cause);

  char host[kNetHostNameSize];
  const uint16_t port = ParseHostPort(request.Host, host, kSubmissionPort);
  NetAddressList list;
  ResolveHost(host, &list);
  // Set after ResolveHost, which fills the list.
  list.port = port;
  NetSocket socket;
  const uint32_t connectMs = GetSmtpTimeouts().connectMs;
  int64_t startMs = NetNowMs();
  // A name without addresses counts as a failed connection, and the empty list later tells the
  // user that no address was found.
  int connected = list.count > 0 ? socket.Connect(wait, host, list, connectMs) : kResultFailed;
  // Port 465 expects TLS from the first byte; on other ports Run may still switch with STARTTLS.
  bool implicitTls = port == kImplicitTlsPort;
  // Some relays answer only on port 25, so it is tried when 587 fails. Another port is not
  // replaced, and a cancelled attempt is not repeated.
  if (connected == kResultFailed && port == kSubmissionPort && list.count > 0) {
    list.port = kSmtpPort;
    implicitTls = false;
    // Restarted so that a time-out is judged by the second attempt alone.
    startMs = NetNowMs();
    connected = socket.Connect(wait, host, list, connectMs);
  }
  if (connected == kResultCancelled)
    return kResultCancelled;
  if (connected != kResultDone) {
    // Only a failed connection can lead to direct delivery. Once the relay has answered, its
    // refusal is final.
    if (!request.SendDirect) {
      Report(wait, "Unable to connect to mail server \"%s\" when sending an email to \"%s\". %s",
             request.Host, request.To,
             ConnectFailureSentence(ConnectFailure(list.count > 0, startMs, connectMs)).c_str());
      return kResultFailed;
    }
    return SendDirect(wait, request, cause);
  }
  SmtpDialogue dialogue(wait, request, &socket, request.Host);
  // The default sender names the relay's host without its port.
  const int result = dialogue.Run(implicitTls, host, "");
  if (result == kResultFailed)
    dialogue.TellCause(cause);
  return result;
}
