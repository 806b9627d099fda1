#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/crypto/base64.h"
#include "core/text/long_string.h"
#include "core/threads/wait_interface.h"
#include "platform/result/operation_result.h"
#include "transfer/mail/email_address.h"
#include "transfer/mail/mail_exchanger.h"
#include "transfer/mail/mime_message.h"
#include "transfer/mail/smtp_reply.h"
#include "transfer/mail/smtp_request.h"
#include "transfer/mail/smtp_timeouts.h"
#include "transfer/net/host_queries.h"
#include "transfer/net/net_address.h"
#include "transfer/net/net_socket.h"
#include "transfer/oauth/gmail_send.h"
#include "transfer/oauth/oauth_tokens.h"

namespace {

constexpr int kRetryPauseMs = 5000;
constexpr uint16_t kSubmissionPort = 587;
constexpr uint16_t kSmtpPort = 25;
constexpr uint16_t kImplicitTlsPort = 465;

constexpr char kEncryptionRequired[] =
    "Encryption required for requested Email server. Please check your Email Settings.";

void Report(LWaitInterface* wait, const char* format, ...) {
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
    if (getnameinfo(reinterpret_cast<sockaddr*>(&socketAddress), sizeof socketAddress, out,
                    socklen_t(size), nullptr, 0, NI_NAMEREQD) == 0)
      return;
  }
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) == 0) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_flags = AI_CANONNAME;
    addrinfo* found = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &found) == 0) {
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

// One SMTP conversation on a connected socket.
class SmtpDialogue {
 public:
  SmtpDialogue(LWaitInterface* wait, const SmtpRequest& request, NetSocket* socket)
      : wait_(wait), request_(request), socket_(socket), reader_(socket) {}

  // `relayHost` (without port) for a relay connection, else empty; `domain` the recipient domain
  // of direct delivery.
  int Run(bool implicitTls, const char* relayHost, const char* domain);
  // After a failed Run: the server's refusal that ended it into `*refusal` (when given), as
  // SmtpSendMail tells it; nothing when the last reply refused nothing or none came.
  void TellRefusal(std::string* refusal) const {
    if (refusal && reply_.code >= 400)
      *refusal = std::string("the server answered \"") + reply_.lastLine + "\"";
  }

 private:
  int Command(const char* text) { return Command(text, timeouts_.replyMs); }
  int Command(const char* text, uint32_t replyMs) {
    // A command that gets no reply leaves none behind from the command before.
    reply_ = SmtpReply{};
    const int sent = socket_->SendAll(wait_, text, strlen(text), timeouts_.commandSendMs);
    return sent != kResultDone ? sent : reader_.Read(wait_, replyMs, &reply_);
  }
  int Authenticate(const char* relayHost);
  int AuthLogin();
  // The TLS handshake; a refused certificate is reported as such.
  int StartTls();

  const SmtpTimeouts timeouts_ = GetSmtpTimeouts();
  LWaitInterface* wait_;
  const SmtpRequest& request_;
  NetSocket* socket_;
  SmtpReplyReader reader_;
  SmtpReply reply_;
  char hello_[300] = {};
  bool tls_ = false;
};

int SmtpDialogue::StartTls() {
  const int result = socket_->StartTls(wait_, timeouts_.tlsHandshakeMs);
  if (result == kResultFailed && !socket_->RefusedCertificateMessage().empty())
    wait_->ReportMessage(socket_->RefusedCertificateMessage().c_str());
  tls_ = result == kResultDone;
  return result;
}

int SmtpDialogue::AuthLogin() {
  int result = Command("AUTH LOGIN\r\n");
  if (result != kResultDone)
    return result;
  if (reply_.code == 503) {
    result = Command(hello_);
    if (result != kResultDone)
      return result;
    if (reply_.code == 250) {
      result = Command("AUTH LOGIN\r\n");
      if (result != kResultDone)
        return result;
    }
  }
  if (reply_.code == 530) {
    wait_->ReportMessage(kEncryptionRequired);
    return kResultFailed;
  }
  if (reply_.code != 334)
    return kResultDone;
  // Each credential goes as one base64 line, however long.
  const char* secrets[2] = {request_.UserName, request_.Password};
  for (const char* secret : secrets) {
    LLongString line;
    Base64EncodeToString(reinterpret_cast<const uint8_t*>(secret), strlen(secret), &line,
                         kBase64NoLineBreaks);
    line.Append("\r\n");
    result = Command(line.c_str());
    if (result != kResultDone)
      return result;
    if (reply_.code != 334)
      break;
  }
  if (reply_.code != 235) {
    Report(wait_, "Email authentication username or password not accepted (%d): %s", reply_.code,
           request_.To);
    return kResultFailed;
  }
  return kResultDone;
}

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
  plain.Format(
      "user=%s\x01"
      "auth=Bearer %s\x01\x01",
      request_.UserName, token.c_str());
  LLongString command;
  Base64EncodeToString(reinterpret_cast<const uint8_t*>(plain.c_str()), plain.length, &command,
                       kBase64NoLineBreaks);
  LLongString line;
  line.Format("AUTH XOAUTH2 %s\r\n", command.c_str());
  const int result = Command(line.c_str());
  if (result != kResultDone)
    return result;
  return reply_.code == 235 ? kResultDone : kResultFailed;
}

int SmtpDialogue::Run(bool implicitTls, const char* relayHost, const char* domain) {
  wait_->SetProgress(0.1);
  wait_->SetStatusText("Connected to server", 1);
  int result;
  if (implicitTls) {
    result = StartTls();
    if (result != kResultDone)
      return result;
  }
  result = reader_.Read(wait_, timeouts_.replyMs, &reply_);
  if (result != kResultDone)
    return result;
  if (reply_.code != 220) {
    Report(wait_, "Mail server not responding: %s (%d)", request_.To, reply_.code);
    return kResultFailed;
  }
  char name[256];
  LocalHostName(name, sizeof name);
  // EHLO where the server's extensions matter: authentication, or STARTTLS when it offers it.
  snprintf(hello_, sizeof hello_, "%s %s\r\n",
           request_.UserName[0] || request_.UseSsl ? "EHLO" : "HELO", name);
  result = Command(hello_,
                   implicitTls || request_.UseSsl ? timeouts_.startTlsReplyMs : timeouts_.replyMs);
  if (result != kResultDone)
    return result;
  if (reply_.code == 504) {
    Report(wait_,
           "Mail host server error (HELO not accepted, error code 504) for destination email %s - "
           "usually this means the email address is not valid.",
           request_.To);
    return kResultFailed;
  }
  if (reply_.code != 250) {
    Report(wait_, "Mail host server error (HELO not accepted): %d emailto: %s", reply_.code,
           request_.To);
    return kResultFailed;
  }
  if (!tls_ && reply_.offersStartTls && request_.UseSsl) {
    result = Command("STARTTLS\r\n", timeouts_.startTlsReplyMs);
    if (result != kResultDone)
      return result;
    if (reply_.code == 220) {
      result = StartTls();
      if (result != kResultDone)
        return result;
      result = Command(hello_, timeouts_.startTlsReplyMs);
      if (result != kResultDone)
        return result;
    }
  }
  // What the last greeting offered (after STARTTLS, the second one).
  const BodyEncoding encoding = ChooseBodyEncoding(request_.Body, reply_.offers8BitMime);
  if (relayHost[0]) {
    result = Authenticate(relayHost);
    if (result == -1) {
      socket_->Close();
      return GmailSendMessage(wait_, request_);
    }
    if (result != kResultDone)
      return result;
  }

  char sender[kEmailAddressSize + 300];
  if (request_.From && request_.From[0])
    CleanHeaderText(request_.From, sender);
  else
    snprintf(sender, sizeof sender, "Tarvel@%s", relayHost[0] ? relayHost : domain);
  LLongString line;
  line.Format("MAIL FROM:<%s>%s\r\n", sender,
              encoding == BodyEncoding::k8Bit ? " BODY=8BITMIME" : "");
  result = Command(line.c_str());
  if (result != kResultDone)
    return result;
  if (reply_.code != 250) {
    Report(wait_,
           "Mail host server error (MAIL FROM not accepted). Please check your Email Settings. %s "
           "- (%d - %s)",
           sender, reply_.code, reply_.text);
    return kResultFailed;
  }
  int accepted = 0;
  char address[kEmailAddressSize];
  for (const char* cursor = request_.To; NextRecipient(&cursor, address);) {
    if (!address[0])
      continue;
    line.Format("RCPT TO:<%s>\r\n", address);
    result = Command(line.c_str());
    if (result != kResultDone)
      return result;
    if (reply_.code == 250 || reply_.code == 251)
      ++accepted;
  }
  if (accepted == 0) {
    if (wait_->IsCancelled())
      return kResultCancelled;
    Report(wait_,
           "Error while trying to send email. Email address may be wrong or your SMTP server may "
           "require a username or password. Please check address again and see Email Settings. "
           "(%d): %s",
           reply_.code, request_.To);
    return kResultFailed;
  }
  wait_->EndIndeterminate();
  result = Command("DATA\r\n");
  if (result != kResultDone)
    return result;
  if (reply_.code != 354) {
    wait_->ReportMessage("Mail host server error (DATA not accepted)");
    return kResultFailed;
  }
  result = WriteMimeMessage(wait_, request_, socket_, sender, encoding);
  if (result != kResultDone)
    return result;
  result = Command("\r\n.\r\n");
  if (result != kResultDone)
    return result;
  if (reply_.code == 250) {
    wait_->SetProgress(0.95);
    wait_->SetStatusText("Email sent", 1);
    return Command("QUIT\r\n") == kResultCancelled ? kResultCancelled : kResultDone;
  }
  if (wait_->IsCancelled())
    return kResultCancelled;
  switch (reply_.code) {
    case 554:
      wait_->ReportMessage(
          "The recipient's email server rejected this email because of an unspecified reason.  "
          "Try using an SMTP account for sending email to this address.");
      break;
    case 552:
      Report(wait_, "The email exceeds the size limits set for this account. (Subject %s)",
             request_.Subject);
      break;
    case 550:
      Report(wait_,
             "The recipient's email server does not allow email to be received in this manner.  "
             "Please use an SMTP account for sending email to this address. emailto: %s mailhost: "
             "%s error: %s",
             request_.To, request_.Host, reply_.text);
      break;
    default:
      Report(wait_,
             "Mail host server error (data terminator not accepted) emailto: %s mailhost: %s "
             "error: %d",
             request_.To, request_.Host, reply_.code);
  }
  return kResultFailed;
}

int SendDirectToOne(LWaitInterface* wait, const SmtpRequest& request, std::string* refusal) {
  char address[kEmailAddressSize];
  const char* cursor = request.To;
  NextRecipient(&cursor, address);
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
  int connected = kResultFailed;
  for (int attempt = 0; attempt < 2 && connected == kResultFailed; ++attempt) {
    if (attempt > 0 && wait->Sleep(kRetryPauseMs))
      return kResultCancelled;
    // A host that did not resolve is a failed connection, never one to 0.0.0.0.
    if (target.sin_addr.s_addr != 0)
      connected = socket.ConnectAddress(wait, exchanger, target, GetSmtpTimeouts().connectMs);
    if (connected == kResultCancelled)
      return kResultCancelled;
  }
  if (connected != kResultDone) {
    if (request.Host[0])
      Report(wait, "Unable to connect to either mail server \"%s\" or the mail server at \"%s\".",
             request.Host, domain);
    else
      Report(wait, "Unable to connect to mail server \"%s\".", domain);
    return kResultFailed;
  }
  SmtpDialogue dialogue(wait, request, &socket);
  const int result = dialogue.Run(false, "", domain);
  if (result == kResultFailed)
    dialogue.TellRefusal(refusal);
  return result;
}

int SendDirect(LWaitInterface* wait, const SmtpRequest& request, std::string* refusal) {
  if (CountRecipients(request.To) <= 1)
    return SendDirectToOne(wait, request, refusal);
  // One connection per address, one after another; any failure fails the whole send.
  int result = kResultDone;
  char address[kEmailAddressSize];
  for (const char* cursor = request.To; NextRecipient(&cursor, address);) {
    if (!address[0])
      continue;
    SmtpRequest single = request;
    single.To = address;
    const int sent = SmtpSendMail(wait, single, refusal);
    if (sent == kResultCancelled)
      return kResultCancelled;
    if (sent != kResultDone)
      result = kResultFailed;
  }
  return result;
}

}  // namespace

int SmtpSendMail(LWaitInterface* wait, const SmtpRequest& request, std::string* refusal) {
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
    return SendDirect(wait, request, refusal);

  char host[kNetHostNameSize];
  const uint16_t port = ParseHostPort(request.Host, host, kSubmissionPort);
  NetAddressList list;
  ResolveHost(host, &list);
  list.port = port;
  NetSocket socket;
  int connected = list.count > 0 ? socket.Connect(wait, host, list, GetSmtpTimeouts().connectMs)
                                 : kResultFailed;
  bool implicitTls = port == kImplicitTlsPort;
  if (connected == kResultFailed && port == kSubmissionPort && list.count > 0) {
    list.port = kSmtpPort;
    implicitTls = false;
    connected = socket.Connect(wait, host, list, GetSmtpTimeouts().connectMs);
  }
  if (connected == kResultCancelled)
    return kResultCancelled;
  if (connected != kResultDone) {
    if (!request.SendDirect) {
      Report(wait, "Unable to connect to mail server \"%s\" when sending an email to \"%s\".",
             request.Host, request.To);
      return kResultFailed;
    }
    return SendDirect(wait, request, refusal);
  }
  SmtpDialogue dialogue(wait, request, &socket);
  // The default sender names the relay's host without its port.
  const int result = dialogue.Run(implicitTls, host, "");
  if (result == kResultFailed)
    dialogue.TellRefusal(refusal);
  return result;
}
