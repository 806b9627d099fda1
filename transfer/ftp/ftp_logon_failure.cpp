#include "transfer/ftp/ftp_logon_failure.h"

#include "transfer/ftp/ftp_control.h"
#include "transfer/net/net_socket.h"
#include "transfer/net/transfer_failure.h"

namespace {

constexpr uint16_t kReplyNotLoggedOn = 530;
// A non-standard "invalid user name or password" some servers send.
constexpr uint16_t kReplyBadCredentials = 430;
// A reply to USER or PASS that ended the log-on: a lasting refusal (5xx, and 430) refuses the user
// name or the password; a passing one (4xx) says the server cannot serve now, whatever the
// password.
TransferFailure::Kind LogOnReplyKind(uint16_t code) {
  if (code == kFtpReplyAccountWanted)
    return TransferFailure::kAccountWanted;
  if (code == kReplyNotLoggedOn || code == kReplyBadCredentials)
    return TransferFailure::kRefused;
  if (code >= 400 && code < 500)
    return TransferFailure::kBusy;
  return TransferFailure::kRefused;
}

}  // namespace

std::string FtpLogOnFailureText(const char* server,
                                const NetSocket& socket,
                                const FtpLogOnTrace& trace,
                                const std::string& logOnRefused) {
  TransferFailure failure;
  failure.timedOut = trace.timedOut;
  failure.limitMs = trace.limitMs;
  failure.replyCode = trace.replyCode;
  failure.replyText = trace.replyText.c_str();
  failure.step = "during log-on";
  switch (trace.step) {
    case FtpLogOnTrace::kResolve:
      failure.kind = TransferFailure::kNoAddress;
      break;
    case FtpLogOnTrace::kConnect:
      failure.kind = TransferFailure::kConnect;
      break;
    case FtpLogOnTrace::kTlsHandshake:
      failure.kind = TransferFailure::kTls;
      failure.certificate = socket.RefusedCertificate();
      break;
    case FtpLogOnTrace::kAuthTls:
      failure.kind =
          trace.replyCode != 0 ? TransferFailure::kTlsRefused : TransferFailure::kNoReply;
      break;
    case FtpLogOnTrace::kGreeting:
      failure.kind = TransferFailure::kGreeting;
      break;
    case FtpLogOnTrace::kUser:
    case FtpLogOnTrace::kPassword:
      failure.kind =
          trace.replyCode != 0 ? LogOnReplyKind(trace.replyCode) : TransferFailure::kNoReply;
      break;
    case FtpLogOnTrace::kLoggedOn:
      failure.kind = TransferFailure::kNoReply;
      break;
  }
  return DescribeTransferFailure({"server", server}, failure, logOnRefused);
}
