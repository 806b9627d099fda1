/*
 * Runs client-side TLS over a non-blocking descriptor. CreateClient takes a reference to one
 * shared, mutex-guarded context, sets the name or address to verify, offers an earlier session for
 * resumption and attaches a BIO whose callbacks call send and recv. Handshake, Read and Write then
 * drive the SSL object; a call that cannot finish goes through Status, which turns OpenSSL's
 * result and errno into the header's codes. Close sends its alert only after Handshake has
 * returned kStatusOk and while no call has failed since.
 */
#include "platform/tls/tls_session.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/tls/openssl_library.h"

namespace tls {

namespace {

// The library, for code that runs only once a session exists (CreateClient opened it).
const OpenSslLibrary& Ssl() {
  return *OpenSsl();
}

// One client context for every session, made again when the extra CA file changes: loading the
// system's CAs is the costly part of a session's start.
std::mutex g_contextMutex;
std::string g_extraCaFile;
SSL_CTX* g_context = nullptr;
bool g_contextStale = true;

// Gives a context with one reference for the caller, or null if a step fails, an extra CA file
// that cannot be loaded included.
SSL_CTX* MakeContext(const std::string& extraCaFile) {
  SSL_CTX* context = Ssl().SSL_CTX_new(Ssl().TLS_client_method());
  bool ready =
      context &&
      Ssl().SSL_CTX_ctrl(context, SSL_CTRL_SET_MIN_PROTO_VERSION, TLS1_2_VERSION, nullptr) == 1 &&
      Ssl().SSL_CTX_set_default_verify_paths(context) == 1;
  if (ready && !extraCaFile.empty())
    ready = Ssl().SSL_CTX_load_verify_locations(context, extraCaFile.c_str(), nullptr) == 1;
  if (!ready) {
    Ssl().SSL_CTX_free(context);
    return nullptr;
  }
  Ssl().SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
  Ssl().SSL_CTX_set_options(context, SSL_OP_IGNORE_UNEXPECTED_EOF | SSL_OP_NO_RENEGOTIATION);
  // Partial writes let a 40000-byte Write return 16384 once its first record is out; the moving
  // buffer lets the caller retry the same bytes from another address.
  Ssl().SSL_CTX_ctrl(context, SSL_CTRL_MODE,
                     SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER, nullptr);
  return context;
}

// A reference to the shared context (the caller frees it), or null.
SSL_CTX* SharedContext() {
  std::lock_guard<std::mutex> lock(g_contextMutex);
  if (g_contextStale) {
    Ssl().SSL_CTX_free(g_context);  // sessions keep their own references
    g_context = MakeContext(g_extraCaFile);
    // Cleared after a failed build too: the null then stands, and CreateClient gives null, until
    // SetExtraCaFile marks it stale.
    g_contextStale = false;
  }
  // Counted under the lock, so a rebuild in another thread cannot free the context before the
  // caller has its reference.
  if (g_context)
    Ssl().SSL_CTX_up_ref(g_context);
  return g_context;
}

// The descriptor's own transport: send with MSG_NOSIGNAL (a closed peer gives EPIPE, never
// SIGPIPE) and recv, with EAGAIN passed up as "retry".
int SocketWrite(BIO* bio, const char* bytes, int size) {
  // A retry flag left from an earlier call would make a hard error look like a would-block.
  Ssl().BIO_clear_flags(bio, BIO_FLAGS_RWS | BIO_FLAGS_SHOULD_RETRY);
  const int fd = int(reinterpret_cast<intptr_t>(Ssl().BIO_get_data(bio)));
  for (;;) {
    const ssize_t sent = send(fd, bytes, size_t(size), MSG_NOSIGNAL);
    if (sent >= 0)
      return int(sent);
    if (errno == EINTR)
      continue;
    // SSL_get_error reads these flags as SSL_ERROR_WANT_WRITE, which Status reports as
    // kStatusWouldBlock with wantsWrite_ set.
    if (errno == EAGAIN || errno == EWOULDBLOCK)
      Ssl().BIO_set_flags(bio, BIO_FLAGS_WRITE | BIO_FLAGS_SHOULD_RETRY);
    return -1;
  }
}

int SocketRead(BIO* bio, char* buffer, int size) {
  Ssl().BIO_clear_flags(bio, BIO_FLAGS_RWS | BIO_FLAGS_SHOULD_RETRY);
  const int fd = int(reinterpret_cast<intptr_t>(Ssl().BIO_get_data(bio)));
  for (;;) {
    const ssize_t got = recv(fd, buffer, size_t(size), 0);
    if (got >= 0)
      return int(got);
    if (errno == EINTR)
      continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK)
      Ssl().BIO_set_flags(bio, BIO_FLAGS_READ | BIO_FLAGS_SHOULD_RETRY);
    return -1;
  }
}

// The library flushes the BIO during the handshake, so flush must report success; nothing is
// buffered here.
long SocketControl(BIO*, int command, long, void*) {
  return command == BIO_CTRL_FLUSH ? 1 : 0;
}

// OpenSSL refuses reads and writes on a BIO that is not marked initialised.
int SocketCreate(BIO* bio) {
  Ssl().BIO_set_init(bio, 1);
  return 1;
}

BIO_METHOD* SocketMethod() {
  static BIO_METHOD* method = [] {
    BIO_METHOD* made =
        Ssl().BIO_meth_new(Ssl().BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "tarvel socket");
    if (made) {
      Ssl().BIO_meth_set_write(made, SocketWrite);
      Ssl().BIO_meth_set_read(made, SocketRead);
      Ssl().BIO_meth_set_ctrl(made, SocketControl);
      Ssl().BIO_meth_set_create(made, SocketCreate);
    }
    return made;
  }();
  return method;
}

CertificateFault FaultOfVerifyResult(long result) {
  switch (result) {
    case X509_V_OK:
      return CertificateFault::kNone;
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_CERT_UNTRUSTED:
      return CertificateFault::kUntrustedIssuer;
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
      return CertificateFault::kNameMismatch;
    case X509_V_ERR_CERT_HAS_EXPIRED:
      return CertificateFault::kExpired;
    case X509_V_ERR_CERT_NOT_YET_VALID:
      return CertificateFault::kNotYetValid;
    default:
      return CertificateFault::kOther;
  }
}

bool IsIPv4Address(const char* host) {
  in_addr address;
  return inet_pton(AF_INET, host, &address) == 1;
}

}  // namespace

const char* CertificateFaultText(CertificateFault fault) {
  switch (fault) {
    case CertificateFault::kNone:
      return "";
    case CertificateFault::kUntrustedIssuer:
      return "the certificate's issuer is not trusted";
    case CertificateFault::kNameMismatch:
      return "the certificate was issued for another host name";
    case CertificateFault::kExpired:
      return "the certificate has expired";
    case CertificateFault::kNotYetValid:
      return "the certificate is not valid yet";
    case CertificateFault::kOther:
      break;
  }
  return "the certificate could not be verified";
}

void SetExtraCaFile(const char* path) {
  std::lock_guard<std::mutex> lock(g_contextMutex);
  g_extraCaFile = path ? path : "";
  g_contextStale = true;
}

Session* Session::CreateClient(int fd, const char* hostName, const Session* resume) {
  // The order matters: bad arguments return before the library is opened, and SocketMethod may run
  // only after OpenSsl() succeeded.
  if (fd < 0 || !hostName || !hostName[0] || !OpenSsl() || !SocketMethod())
    return nullptr;
  Session* session = new Session;
  session->context_ = SharedContext();
  session->ssl_ = session->context_ ? Ssl().SSL_new(session->context_) : nullptr;
  bool ready = session->ssl_ != nullptr;
  SSL* ssl = session->ssl_;
  if (ready) {
    // Server name indication carries host names only, so an address is just checked against the
    // certificate.
    if (IsIPv4Address(hostName)) {
      ready = Ssl().X509_VERIFY_PARAM_set1_ip_asc(Ssl().SSL_get0_param(ssl), hostName) == 1;
    } else {
      // A wildcard must fill a whole label: "*.example.org" may match, "w*.example.org" may not.
      Ssl().SSL_set_hostflags(ssl, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
      ready = Ssl().SSL_set1_host(ssl, hostName) == 1 &&
              Ssl().SSL_ctrl(ssl, SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name,
                             const_cast<char*>(hostName)) == 1;
    }
  }
  BIO* bio = ready ? Ssl().BIO_new(SocketMethod()) : nullptr;
  // No BIO exists on this path, and the destructor skips whatever is still null.
  if (!bio) {
    Ssl().ERR_clear_error();
    delete session;
    return nullptr;
  }
  // SSL_get1_session gives a reference of our own and SSL_set_session takes another, so ours is
  // released. Without a usable session the handshake is a full one.
  if (resume && resume->ssl_) {
    SSL_SESSION* earlier = Ssl().SSL_get1_session(resume->ssl_);
    if (earlier) {
      Ssl().SSL_set_session(ssl, earlier);
      Ssl().SSL_SESSION_free(earlier);
    }
  }
  Ssl().BIO_set_data(bio, reinterpret_cast<void*>(intptr_t(fd)));
  // Hands over the BIO's single reference, which SSL_free releases. The method has no destroy
  // callback, so the descriptor stays open for its owner.
  Ssl().SSL_set_bio(ssl, bio, bio);
  Ssl().SSL_set_connect_state(ssl);
  return session;
}

Session::~Session() {
  if (ssl_)
    Ssl().SSL_free(ssl_);
  if (context_)
    Ssl().SSL_CTX_free(context_);
}

int64_t Session::Status(int sslResult) {
  // Saved first, because the calls below may change errno.
  const int savedErrno = errno;
  const int error = Ssl().SSL_get_error(ssl_, sslResult);
  Ssl().ERR_clear_error();
  wantsWrite_ = error == SSL_ERROR_WANT_WRITE;
  if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE)
    return kStatusWouldBlock;
  // Cleared by a graceful end as well as by a failure, so Close sends no alert afterwards; OpenSSL
  // forbids SSL_shutdown after a fatal error.
  connected_ = false;
  if (error == SSL_ERROR_ZERO_RETURN)
    return kStatusClosedGraceful;
  if (error == SSL_ERROR_SYSCALL && (savedErrno == ECONNRESET || savedErrno == EPIPE))
    return kStatusClosedAbort;
  return kStatusIoError;
}

int Session::Handshake() {
  const int done = Ssl().SSL_do_handshake(ssl_);
  if (done == 1) {
    connected_ = true;
    wantsWrite_ = false;
    return kStatusOk;
  }
  // The verify result stays X509_V_OK when something else failed, a reset for instance, and
  // refused_ is then kNone.
  const int status = int(Status(done));
  if (status != kStatusWouldBlock)
    refused_ = FaultOfVerifyResult(Ssl().SSL_get_verify_result(ssl_));
  return status;
}

int64_t Session::Read(void* buffer, size_t size) {
  size_t got = 0;
  // An ECONNRESET left by an unrelated call could otherwise read as kStatusClosedAbort in Status.
  errno = 0;
  const int done = Ssl().SSL_read_ex(ssl_, buffer, size, &got);
  if (done == 1 && got > 0)
    return int64_t(got);
  return Status(done);
}

int64_t Session::Write(const void* bytes, size_t size) {
  size_t sent = 0;
  errno = 0;
  const int done = Ssl().SSL_write_ex(ssl_, bytes, size, &sent);
  if (done == 1 && sent > 0)
    return int64_t(sent);
  return Status(done);
}

size_t Session::Pending() const {
  const int pending = Ssl().SSL_pending(ssl_);
  return pending > 0 ? size_t(pending) : 0;
}

void Session::Close() {
  // One SSL_shutdown call sends our alert; a second would look for the peer's, so it is not made.
  if (connected_ && !(Ssl().SSL_get_shutdown(ssl_) & SSL_SENT_SHUTDOWN))
    (void)Ssl().SSL_shutdown(ssl_);
  Ssl().ERR_clear_error();
  connected_ = false;
}

}  // namespace tls
