/*
 * Adapts the core's NetworkServices calls to the transfer code's own functions. Most methods
 * convert the time-out and pass the call on, while downloads and GETs first choose TLS or plain
 * TCP by the URL. InstallAtStartUp has to run before the core can reach this instance through
 * NetworkServices. Sockets opened by HttpsConnect belong to the caller until SocketClose, and the
 * FTP test keeps its socket to itself.
 */
#include "transfer/net/transfer_network_services.h"

#include "core/files/path.h"
#include "core/settings/settings_registry.h"
#include "platform/result/operation_result.h"
#include "platform/tls/tls_session.h"
#include "transfer/ftp/ftp_client.h"
#include "transfer/ftp/ftp_control.h"
#include "transfer/ftp/ftp_settings.h"
#include "transfer/ftp/ftp_test_report.h"
#include "transfer/ftp/ftp_timeouts.h"
#include "transfer/net/http_client.h"
#include "transfer/net/http_lines.h"
#include "transfer/net/http_text.h"
#include "transfer/net/net_socket.h"
#include "transfer/net/plain_tcp.h"

#include <cstring>

namespace {

constexpr char kHttpsUrlScheme[] = "https://";
constexpr char kHttpUrlScheme[] = "http://";

// A negative time-out of the core's calls means no limit.
uint32_t TimeoutOf(int timeoutMs) {
  // The limit passed on is unsigned, so -1 becomes 4294967295 ms, while 0 and above keep their
  // value.
  return timeoutMs < 0 ? UINT32_MAX : uint32_t(timeoutMs);
}

enum class UrlRoad { kPlain, kTls, kRefused };

UrlRoad RoadOf(const char* url) {
  if (!url)
    return UrlRoad::kRefused;
  if (UrlHasScheme(url, kHttpsUrlScheme))
    return UrlRoad::kTls;
  if (UrlHasScheme(url, kHttpUrlScheme) || !strstr(url, kUrlSchemeMark))
    return UrlRoad::kPlain;
  return UrlRoad::kRefused;
}

}  // namespace

TransferNetworkServices& TransferNetworkServices::Instance() {
  // Built at the first call, which C++ guards against two threads at once, and kept until the
  // process ends, so the pointer given to Install stays good.
  static TransferNetworkServices instance;
  return instance;
}

void TransferNetworkServices::InstallAtStartUp() {
  char caFile[kPathSize] = {};
  // Applied before Install, so that the first TLS connection made through the installed services
  // already finds the extra CA file.
  if (SettingsRegistry::GetUserString(kSettingsKey, kExtraCaFileName, "", caFile))
    tls::SetExtraCaFile(caFile);
  NetworkServices::Install(&Instance());
}

int TransferNetworkServices::DownloadUrlToFile(LWaitInterface* wait,
                                               const char* url,
                                               const char* destinationPath,
                                               int) {
  // The core's downloads always follow a redirect.
  switch (RoadOf(url)) {
    case UrlRoad::kTls:
      return ::HttpsDownloadUrlToFile(wait, url, destinationPath, true);
    case UrlRoad::kPlain:
      // The leading "::" matters: inside the class the plain name means this method, which would
      // accept the same four arguments and call itself without end.
      return ::DownloadUrlToFile(wait, url, destinationPath, true);
    case UrlRoad::kRefused:
      break;
  }
  // Reached by a refused URL alone; no connection was tried and the destination was not touched
  // here.
  return kResultFailed;
}

int TransferNetworkServices::HttpGetToBuffer(LWaitInterface* wait,
                                             const char* url,
                                             char* buffer,
                                             size_t size,
                                             int timeoutMs) {
  // Emptied before the road is chosen, so that a refused URL leaves an empty text and not the
  // buffer's old content. A null buffer or a size of 0 is not written to.
  if (buffer && size)
    buffer[0] = 0;
  switch (RoadOf(url)) {
    case UrlRoad::kTls:
      return ::HttpsGetToBuffer(wait, url, buffer, size, TimeoutOf(timeoutMs));
    case UrlRoad::kPlain:
      return ::HttpGetToBuffer(wait, url, buffer, size, TimeoutOf(timeoutMs));
    case UrlRoad::kRefused:
      break;
  }
  return kResultFailed;
}

// `fd` must point to a variable: it is set to -1 before the attempt, so a failure does not leave
// an old descriptor number in it by accident.
int TransferNetworkServices::TcpConnectHostPort(LWaitInterface* wait,
                                                int* fd,
                                                const char* hostPort,
                                                int timeoutMs) {
  *fd = -1;
  return ::TcpConnectHostPort(wait, fd, hostPort, TimeoutOf(timeoutMs));
}

int TransferNetworkServices::TcpSendAll(LWaitInterface* wait,
                                        int fd,
                                        const void* bytes,
                                        size_t length,
                                        int timeoutMs) {
  return ::TcpSendAll(wait, fd, bytes, length, TimeoutOf(timeoutMs));
}

int TransferNetworkServices::HttpReadLine(LWaitInterface* wait,
                                          int fd,
                                          LLongString* line,
                                          int timeoutMs) {
  return ::HttpReadLine(wait, fd, line, TimeoutOf(timeoutMs));
}

int TransferNetworkServices::ReceiveUntil(LWaitInterface* wait,
                                          NetSocket* socket,
                                          char* buffer,
                                          size_t size,
                                          size_t* count,
                                          const char* delimiters,
                                          int timeoutMs) {
  *count = 0;
  // The count is already 0 here, so a caller that passes a null socket reads no stale length
  // beside the failure.
  if (!socket)
    return kResultFailed;
  return socket->ReceiveUntil(wait, buffer, size, count, delimiters, TimeoutOf(timeoutMs));
}

// On kResultDone the caller owns the new NetSocket and must give it back through SocketClose. On
// every other result, cancelling included, the object is deleted here and the caller gets null,
// with nothing to release.
int TransferNetworkServices::HttpsConnect(LWaitInterface* wait,
                                          NetSocket** socket,
                                          const char* hostPort,
                                          int timeoutMs) {
  NetSocket* opened = new NetSocket;
  const int result = ::HttpsConnect(wait, opened, hostPort, TimeoutOf(timeoutMs));
  if (result != kResultDone) {
    delete opened;
    opened = nullptr;
  }
  *socket = opened;
  return result;
}

int TransferNetworkServices::SocketSendAll(LWaitInterface* wait,
                                           NetSocket* socket,
                                           const void* bytes,
                                           size_t length,
                                           int timeoutMs) {
  if (!socket)
    return kResultFailed;
  return socket->SendAll(wait, bytes, length, TimeoutOf(timeoutMs));
}

void TransferNetworkServices::SocketClose(NetSocket* socket) {
  // Null is allowed, as delete ignores it; any other pointer must come from HttpsConnect and must
  // not be used again.
  delete socket;
}

// Runs the test on a socket of its own, says goodbye if the log-on succeeded, and then reports.
// The result returned is the test's own: a failed QUIT does not change it. A cancelled test shows
// no report.
int TransferNetworkServices::FtpUploadTest(LWaitInterface* wait, const FtpSettings& settings) {
  NetSocket socket;
  FtpTestReport report;
  const int result = FtpClient::UploadTest(wait, &socket, settings, &report);
  if (result == kResultCancelled)
    return result;  // the connection is closed as it stands: nothing more is waited for
  if (report.LoggedOn()) {
    // A polite end, waited for as cancellably as every other step.
    const FtpTimeouts timeouts = GetFtpTimeouts();
    uint16_t code = 0;
    LShortString text;
    // The reply is waited for only if QUIT went out, and it is read and dropped, since the test's
    // outcome is settled by now.
    if (FtpSendLine(wait, &socket, "QUIT\r\n", timeouts.commandSendMs) == kResultDone)
      (void)FtpClient::ReadReply(wait, &socket, timeouts.replyLineMs, &code, &text);
  }
  // Closed before the message is reported, so the connection is not held open while the caller
  // deals with the text.
  socket.Close();
  // The report is what the options page shows under its results title.
  if (wait && !report.text.empty())
    wait->ReportMessage(report.text.c_str());
  return result;
}
