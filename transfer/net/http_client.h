#pragma once

#include <cstddef>
#include <cstdint>

#include "core/threads/wait_interface.h"

class NetSocket;

// A small HTTP/1.0 client: one GET or POST per connection, no keep-alive, no chunked coding, no
// User-Agent. Plain requests run on a bare descriptor, HTTPS ones on a NetSocket with TLS and a
// verified peer. URLs are [scheme://]host[:port][/path]; the host text goes into the Host header
// as it stands. A host, path or header value with CR or LF is refused before anything is sent.
// Results: 0 done, 1 cancelled, 2 failed; `wait` (may be null) is asked about cancel at least
// every 200 ms. Time-outs come from GetHttpTimeouts. Runs on the caller's thread; no shared state.

inline constexpr uint16_t kHttpsDefaultPort = 443;
// Header lines a response may have before its body.
inline constexpr int kMaxHeaderLines = 100;

// GET into `buffer` (`size` bytes): the whole response, head and body, NUL-terminated, cut at
// size - 1 bytes. `timeoutMs` bounds the whole request; a time-out gives 2 and an empty buffer.
[[nodiscard]] int HttpGetToBuffer(LWaitInterface* wait,
                                  const char* url,
                                  char* buffer,
                                  size_t size,
                                  uint32_t timeoutMs);
[[nodiscard]] int HttpsGetToBuffer(LWaitInterface* wait,
                                   const char* url,
                                   char* buffer,
                                   size_t size,
                                   uint32_t timeoutMs);
// The request and response of the two above on an open connection.
[[nodiscard]] int HttpGetRaw(LWaitInterface* wait,
                             int fd,
                             const char* host,
                             const char* path,
                             char* buffer,
                             size_t size,
                             uint32_t timeoutMs);
[[nodiscard]] int HttpsGetRaw(LWaitInterface* wait,
                              NetSocket* socket,
                              const char* host,
                              const char* path,
                              char* buffer,
                              size_t size,
                              uint32_t timeoutMs);
// Connects `socket` to "host[:port]" (port 443 without one) and starts TLS; the handshake is
// bounded by GetHttpTimeouts().handshakeMs. On failure the socket is closed.
[[nodiscard]] int HttpsConnect(LWaitInterface* wait,
                               NetSocket* socket,
                               const char* hostText,
                               uint32_t timeoutMs);
// The same with the handshake bounded by `handshakeMs`.
[[nodiscard]] int ConnectTls(LWaitInterface* wait,
                             NetSocket* socket,
                             const char* hostText,
                             uint32_t timeoutMs,
                             uint32_t handshakeMs);
// Connects `socket` to "host[:port]" (`defaultPort` without one), starting TLS (a verified peer,
// the handshake bounded by `handshakeMs`) when `tls` is set. On failure the socket is closed.
[[nodiscard]] int ConnectHost(LWaitInterface* wait,
                              NetSocket* socket,
                              const char* hostText,
                              uint16_t defaultPort,
                              bool tls,
                              uint32_t connectMs,
                              uint32_t handshakeMs);
// GET into the file at `path` over plain HTTP or HTTPS. The body goes to a temporary file beside
// it that replaces it only when complete: a failure or cancel leaves what was there. Any 2xx
// succeeds; with `follow`, one redirect (3xx with a Location) is followed, never from HTTPS to
// plain HTTP. A body without "Content-Length: " runs to the close of the connection.
[[nodiscard]] int DownloadUrlToFile(LWaitInterface* wait,
                                    const char* url,
                                    const char* path,
                                    bool follow);
[[nodiscard]] int HttpsDownloadUrlToFile(LWaitInterface* wait,
                                         const char* url,
                                         const char* path,
                                         bool follow);
// The GET of the two above on an open connection.
[[nodiscard]] int HttpGetFollowRedirects(LWaitInterface* wait,
                                         int fd,
                                         const char* url,
                                         const char* path,
                                         bool follow);
[[nodiscard]] int HttpsGetFollowRedirects(LWaitInterface* wait,
                                          NetSocket* socket,
                                          const char* url,
                                          const char* path,
                                          bool follow);
// Sends a form POST of `body` on a connected plain descriptor; the caller reads the reply. 2 on
// a closed descriptor.
[[nodiscard]] int HttpPostForm(LWaitInterface* wait,
                               int fd,
                               const char* host,
                               const char* path,
                               const char* body,
                               uint32_t timeoutMs);
// Posts the form `body` to the plain "http://host[:port]/path" `url`: connects on `*fd` (within
// `timeoutMs`), sends the form with the same time-out and closes `*fd` again (it is -1 after).
// 0 when the form was sent; otherwise the failing step's code. The reply is not read.
[[nodiscard]] int HttpPostFormToUrl(LWaitInterface* wait,
                                    int* fd,
                                    const char* url,
                                    const char* body,
                                    uint32_t timeoutMs);
