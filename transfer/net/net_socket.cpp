/*
 * Runs one TCP connection, plain or under TLS, on a descriptor that is polled in short steps so
 * that cancelling and time-outs are noticed. Connecting sets the descriptor and the host name,
 * StartTls adds a session on top, and from then on sending and receiving go through the session.
 * Close undoes all three, and only after it can TLS be started anew. Reads have to look at two
 * places under TLS: bytes the session has already decrypted and bytes still queued in the
 * descriptor.
 */
#include "transfer/net/net_socket.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "core/log/log.h"
#include "core/net/line_deadline.h"
#include "core/text/short_string.h"
#include "platform/result/operation_result.h"
#include "transfer/net/plain_tcp.h"

namespace {

// Stores the host part of "host[:port]" as the peer's name.
void StoreHostName(char* hostName, const char* hostText) {
  (void)ParseHostPort(hostText, hostName, 0);
}

}  // namespace

// The monotonic clock keeps the time-outs right when the system time is changed; its values are
// only good for differences.
int64_t NetNowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

int NetSocket::Connect(LWaitInterface* wait,
                       const char* hostText,
                       const NetAddressList& list,
                       uint32_t timeoutMs) {
  // ConnectAddress stores the name again for each try, so this matters when no try is made, as
  // with an empty list. An open connection keeps its name here because it is still in use until
  // the first try closes it.
  if (!IsOpen())
    StoreHostName(hostName, hostText);
  for (uint64_t i = 0; i < list.count; ++i) {
    if (NetCancelled(wait))
      return kResultCancelled;
    const int result = ConnectAddress(wait, hostText, list.SocketAddress(i), timeoutMs);
    // Only a failure moves on to the next address; a cancel ends the whole connect. Each address
    // gets the full time-out, so three silent ones at 60000 ms can take three minutes.
    if (result != kResultFailed)
      return result;
  }
  return kResultFailed;
}

int NetSocket::ConnectAddress(LWaitInterface* wait,
                              const char* hostText,
                              const sockaddr_in& address,
                              uint32_t timeoutMs) {
  if (IsOpen())
    Close();
  // This has to follow Close, which clears the name.
  StoreHostName(hostName, hostText);
  return ConnectDescriptor(wait, &descriptor, address, timeoutMs, false);
}

int NetSocket::StartTls(LWaitInterface* wait, uint32_t timeoutMs, const NetSocket* resumeFrom) {
  // Taken before the session is created, so that its creation counts against the time-out too.
  const int64_t startMs = NetNowMs();
  // An earlier refusal is forgotten first, so that a call that fails below does not report it as
  // its own.
  refused_ = tls::CertificateFault::kNone;
  refusalMessage_.clear();
  // The session stays after a failed handshake, so a second StartTls on the same connection fails
  // here until Close is called.
  if (!IsOpen() || session_)
    return kResultFailed;
  // The session is given the stored host name, so the connect must have come first.
  session_.reset(tls::Session::CreateClient(descriptor, hostName,
                                            resumeFrom ? resumeFrom->session_.get() : nullptr));
  if (!session_)
    return kResultFailed;
  return Handshake(wait, timeoutMs, startMs);
}

int NetSocket::Handshake(LWaitInterface* wait, uint32_t timeoutMs, int64_t startMs) {
  // The whole handshake has one deadline, and the wait is asked between steps of at most
  // kPollStepMs: a peer that stops answering halfway holds nobody longer than that.
  for (;;) {
    if (NetCancelled(wait))
      return kResultCancelled;
    const int64_t leftMs = int64_t(timeoutMs) - (NetNowMs() - startMs);
    if (leftMs <= 0)
      return kResultFailed;
    const int status = session_->Handshake();
    if (status == tls::kStatusOk)
      return kResultDone;
    if (status != tls::kStatusWouldBlock) {
      NoteRefusedCertificate(session_->RefusedCertificate());
      return kResultFailed;
    }
    // A handshake goes both ways, so the session says which direction it is stuck on; polling for
    // the other one could wait in vain or spin.
    pollfd watch = {descriptor, short(session_->WantsWrite() ? POLLOUT : POLLIN), 0};
    // With 350 ms left this polls for 200 and then for 150. An empty poll or an interrupted one
    // just goes round again, where cancel and deadline are checked.
    if (poll(&watch, 1, int(leftMs < kPollStepMs ? leftMs : kPollStepMs)) < 0 && errno != EINTR)
      return kResultFailed;
  }
}

void NetSocket::NoteRefusedCertificate(tls::CertificateFault fault) {
  refused_ = fault;
  // The handshake failed for another reason, so the message stays empty and nothing is logged.
  if (fault == tls::CertificateFault::kNone)
    return;
  refusalMessage_ = std::string("The certificate of the server \"") + hostName +
                    "\" was refused: " + tls::CertificateFaultText(fault) + ".";
  Log::Printf("%s", refusalMessage_.c_str());
}

size_t NetSocket::PendingBytes() const {
  if (session_) {
    if (!session_->IsConnected())
      return 0;
    const size_t pending = session_->Pending();
    if (pending)
      return pending;
  }
  // Under TLS these are still encrypted bytes, so a count above 0 does not promise that a read
  // yields any; Receive loops for that reason.
  int queued = 0;
  if (descriptor < 0 || ioctl(descriptor, FIONREAD, &queued) != 0 || queued < 0)
    return 0;
  return size_t(queued);
}

int NetSocket::WaitReadable(LWaitInterface* wait, uint32_t timeoutMs) {
  if (!IsOpen())
    return kResultFailed;
  // Decrypted bytes have already left the descriptor, so a poll could run into its time-out
  // although data is at hand.
  if (session_ && session_->IsConnected() && session_->Pending() > 0)
    return kResultDone;
  return PollWait(wait, descriptor, timeoutMs);
}

int NetSocket::Receive(LWaitInterface* wait,
                       void* buffer,
                       size_t n,
                       size_t* got,
                       uint32_t timeoutMs) {
  *got = 0;
  if (n == 0)
    return kResultDone;
  const LineDeadline deadline(timeoutMs);  // one receive, however its record trickles in
  int ready = WaitReadable(wait, timeoutMs);
  if (ready != kResultDone)
    return ready;
  for (;;) {
    const size_t pending = PendingBytes();
    if (pending == 0)
      return kResultFailed;  // readable with nothing queued: the peer closed
    // Asking for no more than is pending lets the call return with what has come instead of
    // waiting for `n` bytes.
    const size_t want = pending < n ? pending : n;
    if (!session_) {
      ssize_t count;
      do {
        count = recv(descriptor, buffer, want, 0);
      } while (count < 0 && errno == EINTR);
      if (count < 1)
        return kResultFailed;
      *got = size_t(count);
      return kResultDone;
    }
    const int64_t count = session_->Read(buffer, want);
    if (count > 0) {
      *got = size_t(count);
      return kResultDone;
    }
    if (!session_->IsConnected())
      return kResultFailed;
    // Without this check a peer sending scraps of a record could keep the loop going past the
    // time-out.
    if (deadline.Passed())
      return kResultFailed;
    // A record still incomplete, or a handshake message.
    ready = WaitReadable(wait, deadline.LeftMs());
    if (ready != kResultDone)
      return ready;
  }
}

int NetSocket::ReceiveAllCounted(LWaitInterface* wait,
                                 void* buffer,
                                 size_t n,
                                 size_t* count,
                                 uint32_t timeoutMs) {
  *count = 0;
  // When 20 bytes are wanted and the peer closes after 10, the second Receive fails and `*count`
  // stays at 10. Each round starts a new time-out.
  while (*count < n) {
    size_t piece = 0;
    const int result =
        Receive(wait, static_cast<char*>(buffer) + *count, n - *count, &piece, timeoutMs);
    *count += piece;
    if (result != kResultDone)
      return result;
  }
  return kResultDone;
}

int NetSocket::ReceiveAll(LWaitInterface* wait, void* buffer, size_t n, uint32_t timeoutMs) {
  size_t count = 0;
  return ReceiveAllCounted(wait, buffer, n, &count, timeoutMs);
}

int NetSocket::ReceiveUntil(LWaitInterface* wait,
                            char* buffer,
                            size_t size,
                            size_t* got,
                            const char* delimiters,
                            uint32_t timeoutMs) {
  *got = 0;
  if (size == 0)
    return kResultFailed;
  if (!session_)
    return TcpReceiveUntil(wait, descriptor, buffer, size, got, delimiters, timeoutMs);
  const LineDeadline deadline(timeoutMs);
  for (bool first = true;; first = false) {
    // Records that bring no bytes of the line (a handshake message) spend the same time-out.
    const uint32_t leftMs = deadline.LeftMs();
    // The first round goes on even with no time left, so a time-out of 0 still takes bytes already
    // decrypted.
    if (!first && leftMs == 0)
      return kResultFailed;
    const int ready = WaitReadable(wait, leftMs);
    if (ready != kResultDone)
      return ready;
    // One byte at a time, so that nothing after the delimiter leaves the session.
    while (*got < size) {
      const int64_t count = session_->Read(buffer + *got, 1);
      if (count <= 0)
        break;
      ++*got;
      if (FindDelimiterEnd(buffer + *got - 1, 1, delimiters))
        break;
    }
    // Part of a line also counts as done; the caller looks at the last byte to see whether the
    // delimiter came, and calls again if not.
    if (*got > 0)
      return kResultDone;
    if (!session_->IsConnected())
      return kResultFailed;
  }
}

int NetSocket::SendAll(LWaitInterface* wait, const void* bytes, size_t length, uint32_t timeoutMs) {
  const int64_t startMs = NetNowMs();
  // Asked before the first byte, so a send that is already cancelled puts nothing on the wire.
  if (NetCancelled(wait))
    return kResultCancelled;
  const char* next = static_cast<const char*>(bytes);
  for (;;) {
    if (!IsOpen())
      return kResultFailed;
    bool wantsWrite = true;
    if (length > 0 && !session_) {
      // MSG_NOSIGNAL turns a peer that has gone into an error return; otherwise SIGPIPE would by
      // default end the process.
      const ssize_t sent = send(descriptor, next, length, MSG_NOSIGNAL);
      // A full send buffer or an interrupted call is no failure; the poll below waits for room.
      if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
        return kResultFailed;
      if (sent > 0) {
        next += sent;
        length -= size_t(sent);
      }
    } else if (length > 0) {
      // After a would-block answer the session expects the same bytes again.
      const int64_t sent = session_->Write(next, length);
      if (sent > 0) {
        next += sent;
        length -= size_t(sent);
      } else if (sent != tls::kStatusWouldBlock) {
        return kResultFailed;
      } else {
        // TLS may have to read from the peer before it can write on, and then waiting for POLLOUT
        // would return at once each time.
        wantsWrite = session_->WantsWrite();
      }
    }
    if (length == 0)
      return kResultDone;
    // One time-out covers the whole send, however many pieces it takes, unlike ReceiveAll.
    const int64_t elapsed = NetNowMs() - startMs;
    if (elapsed > int64_t(timeoutMs))
      return kResultFailed;
    const int64_t left = int64_t(timeoutMs) - elapsed;
    pollfd watch = {descriptor, short(wantsWrite ? POLLOUT : POLLIN), 0};
    if (poll(&watch, 1, int(left < kPollStepMs ? left : kPollStepMs)) < 0 && errno != EINTR)
      return kResultFailed;
    if (NetCancelled(wait))
      return kResultCancelled;
  }
}

void NetSocket::CloseAfterSending(uint32_t drainMs) {
  // The session has to end before the sending side is shut, since nothing can be sent after that.
  if (session_)
    session_->Close();
  if (descriptor >= 0 && shutdown(descriptor, SHUT_WR) == 0) {
    const int64_t startMs = NetNowMs();
    char scratch[4096];
    while (NetNowMs() - startMs < int64_t(drainMs)) {
      pollfd watch = {descriptor, POLLIN, 0};
      if (poll(&watch, 1, kPollStepMs) < 0 && errno != EINTR)
        break;
      // The poll may have ended without data, so this read must not block.
      const ssize_t got = recv(descriptor, scratch, sizeof scratch, MSG_DONTWAIT);
      // 0 is the peer's own close, the end being waited for.
      if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
        break;
    }
  }
  Close();
}

void NetSocket::Close() {
  // The session works on this descriptor, so it ends before the descriptor is closed.
  if (session_)
    session_->Close();
  if (descriptor >= 0)
    CloseDescriptor(&descriptor);
  session_.reset();
  hostName[0] = 0;
}
