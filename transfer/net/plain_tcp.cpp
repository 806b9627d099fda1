/*
 * Connects, sends and receives on non-blocking sockets by alternating short polls with questions
 * to the caller's wait. TcpConnectHostPort resolves a name and tries its addresses through
 * TcpConnectAddress and ConnectDescriptor, which closes the socket again unless the connection
 * succeeds. The send and receive functions never close the descriptor, so after a failure or a
 * cancel that is left to the caller. Receives wait in PollWait, while connecting and sending count
 * down their own budgets. The port table is the one variable kept between calls; ConnectDescriptor
 * reads it through MappedAddress.
 */
#include "transfer/net/plain_tcp.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/result/operation_result.h"
#include "platform/testing/scoped_restore.h"
#include "transfer/net/net_address.h"

namespace {

// All ones read the same in either byte order, so this is compared with s_addr without conversion.
constexpr uint32_t kBroadcastAddress = 0xFFFFFFFF;

// Loopback ports that tests send elsewhere: {from, to} in host order; from 0 ends the table.
constexpr int kMappedPorts = 8;
uint16_t gPortMap[kMappedPorts][2] = {};

sockaddr_in MappedAddress(const sockaddr_in& address) {
  sockaddr_in mapped = address;
  if (ntohl(address.sin_addr.s_addr) >> 24 != 127)
    return mapped;
  for (int i = 0; i < kMappedPorts && gPortMap[i][0] != 0; ++i) {
    if (gPortMap[i][0] == ntohs(address.sin_port))
      mapped.sin_port = htons(gPortMap[i][1]);
  }
  return mapped;
}

// One poll of `fd` for `events`, at most one step: the returned events, 0 when none came, -1 on
// an error other than an interruption.
int PollStep(int fd, short events, int ms) {
  pollfd watch = {fd, events, 0};
  const int ready = poll(&watch, 1, ms);
  if (ready < 0)
    return errno == EINTR ? 0 : -1;
  return ready == 0 ? 0 : watch.revents;
}

}  // namespace

bool NetCancelled(LWaitInterface* wait) {
  return wait && wait->IsCancelled();
}

void CloseDescriptor(int* fd) {
  if (*fd >= 0)
    close(*fd);
  *fd = -1;
}

// Time-outs are rounded up to whole steps, with at least one. For 300 ms the budget starts at 500,
// falls to 300 and then to 100, which ends the wait after two steps, about 400 ms; for 0 ms one
// step is still polled.
int PollWait(LWaitInterface* wait, int fd, uint32_t timeoutMs) {
  if (NetCancelled(wait))
    return kResultCancelled;
  int64_t budget = int64_t(timeoutMs) + kPollStepMs;
  for (;;) {
    if (fd < 0)
      return kResultFailed;
    if (PollStep(fd, POLLIN, kPollStepMs) != 0)
      return kResultDone;  // readable, closed or in error: the receive tells which
    budget -= kPollStepMs;
    if (budget < kPollStepMs + 1)
      return kResultFailed;
    if (NetCancelled(wait))
      return kResultCancelled;
  }
}

// On success the caller owns the open `*fd`; on every other result it is closed and -1.
int ConnectDescriptor(LWaitInterface* wait,
                      int* fd,
                      const sockaddr_in& address,
                      uint32_t timeoutMs,
                      bool plainFamily) {
  CloseDescriptor(fd);
  const int made = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (made < 0)
    return kResultFailed;
  *fd = made;
  // The buffer sizes are requests whose failure does not matter. They come before connect because
  // TCP settles its window scaling during the handshake.
  const int sendBytes = kSendBufferBytes;
  (void)setsockopt(made, SOL_SOCKET, SO_SNDBUF, &sendBytes, sizeof sendBytes);
  if (plainFamily) {
    const int receiveBytes = kPlainReceiveBufferBytes;
    (void)setsockopt(made, SOL_SOCKET, SO_RCVBUF, &receiveBytes, sizeof receiveBytes);
  }
  if (address.sin_addr.s_addr == kBroadcastAddress) {
    CloseDescriptor(fd);
    return kResultFailed;
  }
  const sockaddr_in target = MappedAddress(address);
  if (connect(made, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0)
    return kResultDone;
  // EINPROGRESS is the normal answer of a non-blocking connect; other errors are final.
  if (errno != EINPROGRESS) {
    CloseDescriptor(fd);
    return kResultFailed;
  }
  // Counts steps like PollWait, except that a time-out of 0 gives a budget of 200 and no step at
  // all.
  for (int64_t budget = int64_t(timeoutMs) + kPollStepMs; budget >= kPollStepMs + 1;
       budget -= kPollStepMs) {
    const int events = PollStep(made, POLLOUT, kPollStepMs);
    // The comparison is exact because a refused connection reports POLLOUT together with error
    // bits.
    if (events > 0 && events == POLLOUT)
      return kResultDone;
    if (events != 0) {  // refused, reset or a poll error
      CloseDescriptor(fd);
      return kResultFailed;
    }
    if (NetCancelled(wait)) {
      CloseDescriptor(fd);
      return kResultCancelled;
    }
  }
  CloseDescriptor(fd);
  return kResultFailed;
}

// A cancel seen before the old connection is closed leaves that connection open.
int TcpConnectAddress(LWaitInterface* wait,
                      int* fd,
                      const sockaddr_in& address,
                      uint32_t timeoutMs) {
  if (*fd >= 0) {
    if (NetCancelled(wait))
      return kResultCancelled;
    CloseDescriptor(fd);
  }
  return ConnectDescriptor(wait, fd, address, timeoutMs, true);
}

int TcpConnectHostPort(LWaitInterface* wait, int* fd, const char* hostPort, uint32_t timeoutMs) {
  char host[kNetHostNameSize];
  NetAddressList list;
  list.port = ParseHostPort(hostPort, host, kHttpDefaultPort);
  ResolveHost(host, &list);
  // Only a failure moves on to the next address; success and cancel end the search. Each address
  // gets the full time-out, so three silent ones at 5000 ms can take 15 seconds. An empty list
  // fails without touching `*fd`.
  for (uint64_t i = 0; i < list.count; ++i) {
    if (NetCancelled(wait)) {
      CloseDescriptor(fd);
      return kResultCancelled;
    }
    const int result = TcpConnectAddress(wait, fd, list.SocketAddress(i), timeoutMs);
    if (result != kResultFailed)
      return result;
  }
  return kResultFailed;
}

int TcpSendAll(LWaitInterface* wait, int fd, const void* bytes, size_t length, uint32_t timeoutMs) {
  const char* next = static_cast<const char*>(bytes);
  // Only steps without events are charged, and progress does not refill the budget. The test comes
  // before the subtraction, so 300 ms again means two empty steps.
  int64_t budget = int64_t(timeoutMs);
  for (;;) {
    if (fd < 0)
      return kResultFailed;
    if (NetCancelled(wait))
      return kResultCancelled;
    // MSG_NOSIGNAL turns a connection closed by the peer into an error instead of a SIGPIPE, which
    // would end the process by default. A length of 0 succeeds without a send.
    const ssize_t sent = length ? send(fd, next, length, MSG_NOSIGNAL) : 0;
    if (sent >= 0) {
      next += sent;
      length -= size_t(sent);
      if (length == 0)
        return kResultDone;
    } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
      return kResultFailed;
    }
    // Error events count as ready here: the next send then reports the error.
    const int events = PollStep(fd, POLLOUT, kPollStepMs);
    if (events < 0)
      return kResultFailed;
    if (events == 0) {
      if (budget < kPollStepMs + 1)
        return kResultFailed;
      budget -= kPollStepMs;
    }
  }
}

int TcpReceive(LWaitInterface* wait,
               int fd,
               void* buffer,
               size_t n,
               size_t* got,
               uint32_t timeoutMs) {
  *got = 0;
  const int ready = PollWait(wait, fd, timeoutMs);
  if (ready != kResultDone)
    return ready;
  ssize_t count;
  do {
    count = recv(fd, buffer, n, 0);
  } while (count < 0 && errno == EINTR);
  // A count of 0 means that the peer has closed the connection.
  if (count <= 0)
    return kResultFailed;
  *got = size_t(count);
  return kResultDone;
}

int TcpReceiveAll(LWaitInterface* wait,
                  int fd,
                  void* buffer,
                  size_t n,
                  size_t* got,
                  uint32_t timeoutMs) {
  *got = 0;
  // The time-out starts anew for each piece, so it limits the silence between pieces and not the
  // whole transfer. With `n` 0 this is done at once.
  while (*got < n) {
    size_t piece = 0;
    const int result =
        TcpReceive(wait, fd, static_cast<char*>(buffer) + *got, n - *got, &piece, timeoutMs);
    *got += piece;
    if (result != kResultDone)
      return result;
  }
  return kResultDone;
}

size_t FindDelimiterEnd(const char* bytes, size_t count, const char* delimiters) {
  for (size_t i = 0; i < count; ++i) {
    // strchr also finds the closing NUL of `delimiters`, so a NUL byte has to be ruled out first.
    if (bytes[i] != 0 && strchr(delimiters, bytes[i]))
      return i + 1;
  }
  return 0;
}

int TcpReceiveUntil(LWaitInterface* wait,
                    int fd,
                    char* buffer,
                    size_t size,
                    size_t* got,
                    const char* delimiters,
                    uint32_t timeoutMs) {
  *got = 0;
  if (size == 0)
    return kResultFailed;
  const int ready = PollWait(wait, fd, timeoutMs);
  if (ready != kResultDone)
    return ready;
  ssize_t peeked;
  do {
    // Peeking leaves the bytes queued until the delimiter is located. With "first\r\nsecond"
    // queued and "\n" as delimiter, 13 bytes are peeked, 7 are taken and "second" stays for the
    // next call. The buffer may therefore hold peeked bytes past `*got`, which are not part of the
    // result.
    peeked = recv(fd, buffer, size, MSG_PEEK);
  } while (peeked < 0 && errno == EINTR);
  if (peeked <= 0)
    return kResultFailed;
  const size_t end = FindDelimiterEnd(buffer, size_t(peeked), delimiters);
  const size_t take = end ? end : size_t(peeked);
  ssize_t taken;
  do {
    taken = recv(fd, buffer, take, 0);
  } while (taken < 0 && errno == EINTR);
  // The peeked bytes are still queued, so a shorter count means that something else read from the
  // socket or that it failed.
  if (taken != ssize_t(take))
    return kResultFailed;
  *got = take;
  return kResultDone;
}

ScopedRestore MapLoopbackPortForTesting(uint16_t from, uint16_t to) {
  int i = 0;
  // Reuses the entry of `from` or takes the first free one; when the table is full, the last entry
  // is replaced.
  while (i < kMappedPorts - 1 && gPortMap[i][0] != 0 && gPortMap[i][0] != from)
    ++i;
  const uint16_t old[2] = {gPortMap[i][0], gPortMap[i][1]};
  gPortMap[i][0] = from;
  gPortMap[i][1] = to;
  // Restorers have to run in reverse order: putting a 0 back into an early entry ends the table
  // there and hides the later ones.
  return ScopedRestore([i, old0 = old[0], old1 = old[1]] {
    gPortMap[i][0] = old0;
    gPortMap[i][1] = old1;
  });
}
