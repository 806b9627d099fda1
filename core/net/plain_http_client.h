#pragma once

#include "core/net/network_services.h"

// A minimal HTTP/1.0 client over plain TCP behind the network interface of the core, for the
// component and version downloads until the transfer subsystem installs its own client (with TLS)
// in its place. GET only; redirects to other plain-HTTP addresses are followed (at most 10); a
// redirect to HTTPS fails, since this client has no TLS. Every wait runs in 200 ms steps that ask
// the wait interface whether to stop. Header lines are limited to 8,192 bytes and 100 lines.
// ReceiveUntil and FtpUploadTest belong to the transfer subsystem and fail here. Stateless; any
// thread.
class PlainHttpClient : public NetworkServices {
 public:
  static constexpr int kConnectTimeoutMs = 60000;
  static constexpr int kReceiveTimeoutMs = 60000;
  static constexpr int kStepMs = 200;
  static constexpr int kMaxRedirects = 10;
  static constexpr size_t kMaxLineBytes = 8192;
  static constexpr int kMaxHeaderLines = 100;
  static constexpr int kDefaultPort = 80;

  PlainHttpClient() = default;
  ~PlainHttpClient() = default;

  // The process's one instance, for NetworkServices::Install.
  static PlainHttpClient& Instance();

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
  int ReceiveUntil(LWaitInterface* wait,
                   NetSocket* socket,
                   char* buffer,
                   size_t size,
                   size_t* count,
                   const char* delimiters,
                   int timeoutMs) override;
  [[nodiscard]] int FtpUploadTest(LWaitInterface* wait, const FtpSettings& settings) override;

  // Replaces the monotonic clock that time-outs are measured on (milliseconds); null restores it.
  // For tests that run a slow peer on a clock of their own; not for concurrent use.
  static void SetClockForTesting(int64_t (*nowMs)());
};
