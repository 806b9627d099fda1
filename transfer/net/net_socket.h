#pragma once

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/threads/wait_interface.h"
#include "platform/tls/tls_session.h"
#include "transfer/net/net_address.h"
#include "transfer/net/transfer_failure.h"

// One IPv4 TCP connection of the program's network protocols, plain or upgraded to TLS at any
// moment (StartTls), with blocking-style operations on a non-blocking descriptor: each is bounded
// by a time-out in milliseconds and asks `wait` (may be null) whether to stop at least every 200
// ms. Results: 0 done, 1 cancelled, 2 failed, timed out or closed by the peer. Owned by the
// operation that opened it, usually on the stack; one thread at a time. Destroying it closes it.
class NetSocket {
 public:
  NetSocket() = default;
  ~NetSocket() { Close(); }
  NetSocket(const NetSocket&) = delete;
  NetSocket& operator=(const NetSocket&) = delete;

  int descriptor = -1;
  char hostName[kNetHostNameSize] = {};  // the peer's name for TLS; cleared on close
  uint32_t ftpFeatures = 0;              // the FTP client's; never touched here
  uint32_t ftpRepliesOwed = 0;           // the FTP client's; never touched here
  // The FTP client's, never touched here: the last command line sent (without CR LF, a password
  // left out), and the last exchange that failed, told as the command with the server's whole
  // reply line or what happened instead (FtpLastFailure).
  std::string ftpLastCommand;
  std::string ftpFailure;
  bool ftpFailureUnanswered = false;  // that command got no reply: the connection is out of step
  TransferFailure ftpUnanswered;      // then: closed or silent, and at which step
  uint16_t ftpRefusalCode = 0;        // that command's refusing reply, when it was one
  std::string ftpRefusalText;
  int ftpLocalError = 0;  // errno of the local file's write that failed that command, else 0

  bool IsOpen() const { return descriptor >= 0; }
  bool IsTls() const { return session_ != nullptr; }

  // Each address of `list` in order until one connects; remembers the host of "host[:port]"
  // when closed.
  [[nodiscard]] int Connect(LWaitInterface* wait,
                            const char* hostText,
                            const NetAddressList& list,
                            uint32_t timeoutMs);
  // Closes an open connection, then connects to `address`.
  [[nodiscard]] int ConnectAddress(LWaitInterface* wait,
                                   const char* hostText,
                                   const sockaddr_in& address,
                                   uint32_t timeoutMs);
  // Starts TLS on the open connection with a verified peer: 0 done, 1 cancelled, 2 when the
  // handshake fails (RefusedCertificate tells whether the peer's certificate was the cause) or
  // takes longer than `timeoutMs`. With `resumeFrom` (a connection with TLS), offers to resume
  // its session.
  [[nodiscard]] int StartTls(LWaitInterface* wait,
                             uint32_t timeoutMs,
                             const NetSocket* resumeFrom = nullptr);
  // Why the last StartTls refused the peer's certificate; kNone when it did not. Kept after Close.
  tls::CertificateFault RefusedCertificate() const { return refused_; }
  // The user's message for that refusal ("The certificate of the server "host" was refused: the
  // certificate has expired."); empty when the certificate was not refused.
  const std::string& RefusedCertificateMessage() const { return refusalMessage_; }
  [[nodiscard]] int SendAll(LWaitInterface* wait,
                            const void* bytes,
                            size_t length,
                            uint32_t timeoutMs);
  // 0 at once when TLS holds decrypted bytes; else waits for the descriptor.
  [[nodiscard]] int WaitReadable(LWaitInterface* wait, uint32_t timeoutMs);
  // At most `n` bytes, at least 1 on success; 0 at once for n = 0.
  [[nodiscard]] int Receive(LWaitInterface* wait,
                            void* buffer,
                            size_t n,
                            size_t* got,
                            uint32_t timeoutMs);
  // Exactly `n` bytes; the time-out applies to each wait.
  [[nodiscard]] int ReceiveAll(LWaitInterface* wait, void* buffer, size_t n, uint32_t timeoutMs);
  // Exactly `n` bytes, `*count` counting what came also when a later receive fails.
  [[nodiscard]] int ReceiveAllCounted(LWaitInterface* wait,
                                      void* buffer,
                                      size_t n,
                                      size_t* count,
                                      uint32_t timeoutMs);
  // The bytes up to and including the first of `delimiters` (a NUL never matches), or what is
  // there when none came, at most `size`; the bytes after the delimiter stay unread.
  [[nodiscard]] int ReceiveUntil(LWaitInterface* wait,
                                 char* buffer,
                                 size_t size,
                                 size_t* got,
                                 const char* delimiters,
                                 uint32_t timeoutMs);
  // Bytes readable now: TLS's decrypted ones, else the descriptor's queue.
  size_t PendingBytes() const;
  // Ends the TLS session, closes the descriptor and forgets the host name.
  void Close();
  // The end of an upload: ends the TLS session and the sending side, then reads and drops what
  // the peer still sends until it closes (at most `drainMs`) before closing, so that bytes left
  // unread never make the close reset the connection and lose the end of the upload.
  void CloseAfterSending(uint32_t drainMs);

 private:
  int Handshake(LWaitInterface* wait, uint32_t timeoutMs, int64_t startMs);
  // Keeps why the handshake refused the certificate, with its message, and logs it.
  void NoteRefusedCertificate(tls::CertificateFault fault);

  std::unique_ptr<tls::Session> session_;
  tls::CertificateFault refused_ = tls::CertificateFault::kNone;
  std::string refusalMessage_;
};

// Milliseconds on the monotonic clock.
int64_t NetNowMs();
