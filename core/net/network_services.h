#pragma once

#include <cstddef>
#include <cstdint>

#include "core/files/path.h"
#include "core/text/long_string.h"
#include "core/threads/wait_interface.h"

class NetSocket;     // the transfer subsystem's connection object; the core only passes it on
struct FtpSettings;  // the transfer subsystem's FTP account settings; passed on as they are

// One entry of an FTP directory listing as the FTP client fills it; the client's own entries
// extend it. A listing is a singly linked list from its head pointer.
struct FtpListingEntry {
  FtpListingEntry* next = nullptr;
  uint8_t isFolder = 0;  // non-zero for a folder
  char name[kPathSize] = {};
};

// The network calls that the core and the audio engine make, implemented by the transfer
// subsystem, which installs its implementation at start-up (Install). The core never includes the
// transfer subsystem. Until an implementation is installed every call fails (2, or non-zero) with
// its outputs empty, so callers take their ordinary failure path. Results: 0 done, 1 cancelled,
// 2 failed or timed out. Calls may come from any thread; implementations are thread-safe.
class NetworkServices {
 public:
  // The installed implementation, or the one that fails every call; never null.
  static NetworkServices& Get();
  // Installs `services` (not owned; it must live until replaced); null restores the failing one.
  static void Install(NetworkServices* services);

  // Fetches "[https://|http://]host[:port]/path" (no scheme: plain HTTP) with GET, following a
  // redirect, into the file at `destinationPath` (connect time-out 60,000 ms); the file is
  // replaced only by a complete download.
  [[nodiscard]] virtual int DownloadUrlToFile(LWaitInterface* wait,
                                              const char* url,
                                              const char* destinationPath,
                                              int flags) = 0;
  // HTTP/1.0 GET of "[https://|http://]host[:port]/path" into `buffer` (`size` bytes,
  // NUL-terminated): the whole response, status line and headers included; `timeoutMs` bounds
  // the whole request.
  [[nodiscard]] virtual int HttpGetToBuffer(LWaitInterface* wait,
                                            const char* url,
                                            char* buffer,
                                            size_t size,
                                            int timeoutMs) = 0;
  // Opens a plain TCP connection to "host[:port]" (port 80 when none) into `*fd` (-1 on failure);
  // the caller closes it.
  [[nodiscard]] virtual int TcpConnectHostPort(LWaitInterface* wait,
                                               int* fd,
                                               const char* hostPort,
                                               int timeoutMs) = 0;
  // Sends all `length` bytes, waiting for writability in 200 ms steps.
  [[nodiscard]] virtual int TcpSendAll(LWaitInterface* wait,
                                       int fd,
                                       const void* bytes,
                                       size_t length,
                                       int timeoutMs) = 0;
  // Reads one LF-ended line into `line` without its CR and LF; 0 when a line was read.
  [[nodiscard]] virtual int HttpReadLine(LWaitInterface* wait,
                                         int fd,
                                         LLongString* line,
                                         int timeoutMs) = 0;
  // NetSocket::ReceiveUntil: waits until `socket` is readable, then takes the bytes up to and
  // including the first of `delimiters` (at most `size`; all available ones, at most `size`, when
  // none is a delimiter) into `buffer` with their number in `*count`; later bytes stay queued.
  // 2 also when the connection is closed.
  [[nodiscard]] virtual int ReceiveUntil(LWaitInterface* wait,
                                         NetSocket* socket,
                                         char* buffer,
                                         size_t size,
                                         size_t* count,
                                         const char* delimiters,
                                         int timeoutMs) = 0;
  // The forms that carry a connection with TLS, whose socket the core holds only as a pointer.
  // Opens a connection to "host[:port]" (port 443 when none) with TLS and a verified peer into
  // `*socket` (null on failure); the caller sends with SocketSendAll, reads lines with
  // Connection::ReadLine and ends with SocketClose. Implementations without TLS answer 2.
  [[nodiscard]] virtual int HttpsConnect(LWaitInterface* wait,
                                         NetSocket** socket,
                                         const char* hostPort,
                                         int timeoutMs);
  // Sends all `length` bytes on `socket`.
  [[nodiscard]] virtual int SocketSendAll(LWaitInterface* wait,
                                          NetSocket* socket,
                                          const void* bytes,
                                          size_t length,
                                          int timeoutMs);
  // Closes and frees a socket from HttpsConnect; null does nothing.
  virtual void SocketClose(NetSocket* socket);
  // FtpClient::UploadTest: uploads and deletes a small test file with `settings`, reporting each
  // step through `wait`.
  [[nodiscard]] virtual int FtpUploadTest(LWaitInterface* wait, const FtpSettings& settings) = 0;

 protected:
  NetworkServices() = default;
  ~NetworkServices() = default;
};
