#pragma once

#include "core/net/network_services.h"

// The core's network calls on the transfer subsystem's client: downloads and GETs by the URL's
// scheme ("https://" over TLS with a verified peer; "http://" or none over plain TCP), the plain
// descriptor calls, and the TLS connection forms on NetSocket. Redirects are followed once. The
// FTP upload test runs the FTP client's and passes its report text on through ReportMessage.
// Stateless; any thread.
class TransferNetworkServices : public NetworkServices {
 public:
  TransferNetworkServices() = default;
  ~TransferNetworkServices() = default;

  // The setting that names a CA file trusted beside the system's CAs (a private CA of an
  // organisation's own servers).
  static constexpr char kSettingsKey[] = "Network";
  static constexpr char kExtraCaFileName[] = "TrustedCAFile";

  // The process's one instance, for NetworkServices::Install.
  static TransferNetworkServices& Instance();
  // At start-up: applies the CA file setting and installs the instance.
  static void InstallAtStartUp();

  [[nodiscard]] int DownloadUrlToFile(LWaitInterface* wait,
                                      const char* url,
                                      const char* destinationPath,
                                      int flags) override;
  [[nodiscard]] int HttpGetToBuffer(LWaitInterface* wait,
                                    const char* url,
                                    char* buffer,
                                    size_t size,
                                    int timeoutMs) override;
  [[nodiscard]] int TcpConnectHostPort(LWaitInterface* wait,
                                       int* fd,
                                       const char* hostPort,
                                       int timeoutMs) override;
  [[nodiscard]] int TcpSendAll(LWaitInterface* wait,
                               int fd,
                               const void* bytes,
                               size_t length,
                               int timeoutMs) override;
  [[nodiscard]] int HttpReadLine(LWaitInterface* wait,
                                 int fd,
                                 LLongString* line,
                                 int timeoutMs) override;
  [[nodiscard]] int ReceiveUntil(LWaitInterface* wait,
                                 NetSocket* socket,
                                 char* buffer,
                                 size_t size,
                                 size_t* count,
                                 const char* delimiters,
                                 int timeoutMs) override;
  [[nodiscard]] int HttpsConnect(LWaitInterface* wait,
                                 NetSocket** socket,
                                 const char* hostPort,
                                 int timeoutMs) override;
  [[nodiscard]] int SocketSendAll(LWaitInterface* wait,
                                  NetSocket* socket,
                                  const void* bytes,
                                  size_t length,
                                  int timeoutMs) override;
  void SocketClose(NetSocket* socket) override;
  [[nodiscard]] int FtpUploadTest(LWaitInterface* wait, const FtpSettings& settings) override;
};
