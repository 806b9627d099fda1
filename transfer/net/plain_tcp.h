#pragma once

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>

#include "core/threads/wait_interface.h"

class ScopedRestore;

// TCP over a bare descriptor, without TLS: the connect, send and receive steps of the HTTP
// helpers. Every wait runs in steps of kPollStepMs and asks `wait` (may be null) whether to stop
// between them. Results: 0 done, 1 cancelled, 2 failed, timed out or closed by the peer. A
// descriptor passed by pointer is set to -1 when closed. Any thread; no shared state.

inline constexpr int kPollStepMs = 200;
inline constexpr int kSendBufferBytes = 262144;
inline constexpr int kPlainReceiveBufferBytes = 524288;
inline constexpr uint16_t kHttpDefaultPort = 80;

// Whether `wait` asks to stop (never, without one).
bool NetCancelled(LWaitInterface* wait);

// Waits until `fd` is readable (or in error): 0; 2 after `timeoutMs`; 1 when cancelled.
[[nodiscard]] int PollWait(LWaitInterface* wait, int fd, uint32_t timeoutMs);
// Opens a non-blocking IPv4 connection to `address` into `*fd` (closing an open one first), with
// large socket buffers (`plainFamily` adds the large receive buffer) and close-on-exec.
[[nodiscard]] int ConnectDescriptor(LWaitInterface* wait,
                                    int* fd,
                                    const sockaddr_in& address,
                                    uint32_t timeoutMs,
                                    bool plainFamily);
// Tests: connections to `from` on 127.x go to `to` instead (the mail protocols' fixed ports, which
// tests cannot bind), until the returned restorer undoes it.
ScopedRestore MapLoopbackPortForTesting(uint16_t from, uint16_t to);
// Closes `*fd` when open and sets it to -1.
void CloseDescriptor(int* fd);

// "host[:port]" (port 80 without one): each resolved address in order until one connects.
[[nodiscard]] int TcpConnectHostPort(LWaitInterface* wait,
                                     int* fd,
                                     const char* hostPort,
                                     uint32_t timeoutMs);
[[nodiscard]] int TcpConnectAddress(LWaitInterface* wait,
                                    int* fd,
                                    const sockaddr_in& address,
                                    uint32_t timeoutMs);
[[nodiscard]] int TcpSendAll(LWaitInterface* wait,
                             int fd,
                             const void* bytes,
                             size_t length,
                             uint32_t timeoutMs);
// One receive of at most `n` bytes (at least 1 on success) once readable.
[[nodiscard]] int TcpReceive(LWaitInterface* wait,
                             int fd,
                             void* buffer,
                             size_t n,
                             size_t* got,
                             uint32_t timeoutMs);
// Exactly `n` bytes; `*got` counts what came also when a later receive fails.
[[nodiscard]] int TcpReceiveAll(LWaitInterface* wait,
                                int fd,
                                void* buffer,
                                size_t n,
                                size_t* got,
                                uint32_t timeoutMs);
// Once readable, the bytes up to and including the first of `delimiters` (a NUL never matches),
// or all queued ones when none is there, at most `size`; the bytes after the delimiter stay
// queued.
[[nodiscard]] int TcpReceiveUntil(LWaitInterface* wait,
                                  int fd,
                                  char* buffer,
                                  size_t size,
                                  size_t* got,
                                  const char* delimiters,
                                  uint32_t timeoutMs);
// The position just past the first delimiter among `bytes`, or 0 when there is none.
size_t FindDelimiterEnd(const char* bytes, size_t count, const char* delimiters);
