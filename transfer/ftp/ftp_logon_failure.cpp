#include "transfer/ftp/ftp_logon_failure.h"

#include <cstdarg>
#include <cstdio>

#include "transfer/ftp/ftp_control.h"
#include "transfer/net/net_socket.h"

namespace {

std::string Formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Formatted(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

// Whole seconds of a time limit, for the user.
unsigned Seconds(uint32_t ms) {
  return unsigned((ms + 999) / 1000);
}

}  // namespace

std::string FtpServerSaidText(uint16_t code, const LShortString& text) {
  if (code == 0)
    return " The server did not answer.";
  return Formatted(" The server said: %03u %s", unsigned(code), text.c_str());
}

std::string FtpLogOnFailureText(const char* server,
                                const NetSocket& socket,
                                const FtpLogOnTrace& trace,
                                const std::string& logOnRefused) {
  switch (trace.step) {
    case FtpLogOnTrace::kResolve:
      return Formatted("Unable to connect to server \"%s\": no address was found for its name.",
                       server);
    case FtpLogOnTrace::kConnect:
      // A port where nothing listens refuses at once; a host that drops the attempt never answers.
      if (trace.timedOut)
        return Formatted("Unable to connect to server \"%s\": it did not answer within %u seconds.",
                         server, Seconds(trace.limitMs));
      return Formatted("Unable to connect to server \"%s\": the connection was refused.", server);
    case FtpLogOnTrace::kTlsHandshake:
      if (!socket.RefusedCertificateMessage().empty())
        return "TLS refused: " + socket.RefusedCertificateMessage();
      if (trace.timedOut)
        return Formatted(
            "TLS refused: the TLS handshake with server \"%s\" did not finish within %u seconds.",
            server, Seconds(trace.limitMs));
      return Formatted("TLS refused: the TLS handshake with server \"%s\" failed.", server);
    case FtpLogOnTrace::kAuthTls:
      if (trace.replyCode != 0)
        return Formatted("TLS refused: server \"%s\" does not offer TLS (FTPES).", server) +
               FtpServerSaidText(trace.replyCode, trace.replyText);
      break;
    case FtpLogOnTrace::kGreeting:
      if (trace.replyCode != 0)
        return Formatted("Server \"%s\" refused the connection.", server) +
               FtpServerSaidText(trace.replyCode, trace.replyText);
      if (trace.timedOut)
        return Formatted("Server \"%s\" sent no greeting within %u seconds.", server,
                         Seconds(trace.limitMs));
      break;
    case FtpLogOnTrace::kUser:
    case FtpLogOnTrace::kPassword:
      if (trace.replyCode != 0)
        return logOnRefused + FtpServerSaidText(trace.replyCode, trace.replyText);
      break;
    case FtpLogOnTrace::kLoggedOn:
      break;
  }
  // No reply came: the server went silent or closed the connection.
  if (trace.timedOut)
    return Formatted("Server \"%s\" did not answer within %u seconds during log-on.", server,
                     Seconds(trace.limitMs));
  return Formatted("Server \"%s\" closed the connection during log-on.", server);
}
