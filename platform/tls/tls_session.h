#pragma once

#include <cstddef>
#include <cstdint>

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

namespace tls {

// Status codes of session calls, with the numbers the socket layer computes with.
inline constexpr int kStatusOk = 0;
inline constexpr int kStatusWouldBlock = -9803;      // wait for the descriptor, then call again
inline constexpr int kStatusClosedGraceful = -9805;  // the peer ended the session
inline constexpr int kStatusClosedAbort = -9806;     // the connection was reset
inline constexpr int kStatusIoError = -36;           // any other failure, verification included

// Why a handshake refused the peer's certificate.
enum class CertificateFault {
  kNone,             // the certificate was not the cause (or the handshake succeeded)
  kUntrustedIssuer,  // no trusted CA issued it (self-signed, or a CA of its own)
  kNameMismatch,     // it was issued for another host name or address
  kExpired,
  kNotYetValid,
  kOther,  // revoked, malformed, a bad signature, ...
};
// The fault in words for a message, "" for kNone: "the certificate's issuer is not trusted", ...
const char* CertificateFaultText(CertificateFault fault);

// The CA file that is trusted beside the system's CAs, for every session created from now on; null
// or "" trusts the system's CAs alone. The path is copied. Any thread.
void SetExtraCaFile(const char* path);

// One client-side TLS session over a connected, non-blocking TCP descriptor that the caller owns
// and keeps open until the session is destroyed. Every handshake verifies the peer's certificate
// chain against the system's CAs (and the extra CA file), checks the host name (or the address,
// for a dotted IPv4 host), sends the name for server name indication, and accepts TLS 1.2 or newer
// only; no client certificate is sent. A peer that closes without ending the session counts as an
// ended session. Writes to the descriptor never raise SIGPIPE. Owned by the connection that made
// it and used by one thread at a time.
class Session {
 public:
  // Null when the library refuses, the host name is empty, or the CAs cannot be loaded. With
  // `resume`, the handshake offers that session's parameters for resumption (FTP data connections
  // resume their control connection's session; some servers demand it).
  [[nodiscard]] static Session* CreateClient(int fd,
                                             const char* hostName,
                                             const Session* resume = nullptr);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // One handshake step: kStatusOk when done, kStatusWouldBlock when the descriptor must become
  // readable (WantsWrite false) or writable (true) first, another status on failure.
  [[nodiscard]] int Handshake();
  // Up to `size` decrypted bytes into `buffer`: the count (at least 1), or a negative status.
  [[nodiscard]] int64_t Read(void* buffer, size_t size);
  // Up to `size` bytes from `bytes`: the count taken (at least 1), or a negative status. After
  // kStatusWouldBlock the same bytes must be offered again.
  [[nodiscard]] int64_t Write(const void* bytes, size_t size);
  // Why the failed handshake refused the peer's certificate; kNone when it did not.
  CertificateFault RefusedCertificate() const { return refused_; }
  // Whether the last would-block step waits for writability.
  bool WantsWrite() const { return wantsWrite_; }
  // Decrypted bytes buffered in the session, readable without the descriptor.
  size_t Pending() const;
  // Whether the handshake completed and the session has not ended or failed since.
  bool IsConnected() const { return connected_; }
  // Sends the end-of-session alert once, without waiting for the peer's.
  void Close();

 private:
  Session() = default;
  int64_t Status(int sslResult);

  SSL_CTX* context_ = nullptr;
  SSL* ssl_ = nullptr;
  bool connected_ = false;
  bool wantsWrite_ = false;
  CertificateFault refused_ = CertificateFault::kNone;
};

}  // namespace tls
