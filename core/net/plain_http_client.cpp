/*
 * Fetches http URLs over non-blocking sockets, either into a file that replaces its destination
 * once complete or into a caller's buffer. Both public fetches go through Fetch, which for each
 * hop splits the URL, connects, sends a GET, reads the head line by line and then copies the body
 * or starts again at the redirect target. Blocking on a socket goes through WaitForSocket, which
 * polls in short steps so that a cancel or a passed deadline ends the operation. The result codes
 * keep a cancel apart from a failure all the way up to the caller.
 */
#include "core/net/plain_http_client.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "core/files/fd_io.h"
#include "core/files/replacement_file.h"
#include "core/text/short_string.h"
#include "core/threads/default_wait.h"
#include "platform/result/operation_result.h"

namespace {

constexpr char kHttpScheme[] = "http://";
constexpr char kUserAgent[] = "Tarvel";
// The chunk is an array on the stack of Fetch, so raising this costs stack on whatever thread runs
// a download.
constexpr size_t kBodyChunkBytes = 16384;
constexpr mode_t kDownloadMode = 0600;

// A URL taken apart: host (as given, maybe with brackets), port text and path.
struct UrlParts {
  char host[kPathSize] = {};
  char port[16] = {};
  char hostHeader[kPathSize] = {};  // host[:port] as the Host header carries it
  LLongString path;
};

// Splits "host[:port]/path" (an "http://" in front is dropped). False for other schemes or an
// empty host.
bool SplitUrl(const char* url, UrlParts* parts) {
  if (!url)
    return false;
  if (strncasecmp(url, kHttpScheme, strlen(kHttpScheme)) == 0)
    url += strlen(kHttpScheme);
  else if (strstr(url, "://"))
    return false;
  const size_t hostPortLength = strcspn(url, "/?#");
  // The strict bound leaves room for the terminating NUL. Host is as large as hostHeader and
  // receives a part of it, so the copies below need no check of their own.
  if (hostPortLength == 0 || hostPortLength >= sizeof parts->hostHeader)
    return false;
  memcpy(parts->hostHeader, url, hostPortLength);
  parts->hostHeader[hostPortLength] = 0;
  const char* rest = url + hostPortLength;
  // The request line needs a path that starts with a slash, so "host?q=1" becomes "/?q=1" and a
  // bare "host" becomes "/".
  parts->path.AssignCString(*rest == '/' ? rest : "/");
  if (*rest && *rest != '/')
    parts->path.Append(rest);
  const char* hostPort = parts->hostHeader;
  const char* portText = nullptr;
  size_t hostLength;
  // An IPv6 address contains colons itself, so its brackets mark where it ends: "[::1]:8080" gives
  // host "::1", without brackets as getaddrinfo wants it, and port "8080".
  if (hostPort[0] == '[') {
    const char* close = strchr(hostPort, ']');
    if (!close)
      return false;
    hostLength = size_t(close - hostPort - 1);
    memcpy(parts->host, hostPort + 1, hostLength);
    if (close[1] == ':')
      portText = close + 2;
    else if (close[1])
      return false;
  } else {
    const char* colon = strchr(hostPort, ':');
    hostLength = colon ? size_t(colon - hostPort) : strlen(hostPort);
    memcpy(parts->host, hostPort, hostLength);
    portText = colon ? colon + 1 : nullptr;
  }
  parts->host[hostLength] = 0;
  if (hostLength == 0)
    return false;
  if (portText) {
    char* end = nullptr;
    const long port = strtol(portText, &end, 10);
    // An empty port, as in "host:", and trailing characters are refused. An overflowing number
    // comes back from strtol as LONG_MAX and fails the range check.
    if (!portText[0] || *end || port <= 0 || port > 65535)
      return false;
    // Printing the parsed number again normalises it, so "0080" becomes "80" and at most five
    // digits reach the buffer.
    snprintf(parts->port, sizeof parts->port, "%ld", port);
  } else {
    snprintf(parts->port, sizeof parts->port, "%d", PlainHttpClient::kDefaultPort);
  }
  return true;
}

// Relaxed order is enough because only the pointer itself is handed over, with no other data
// published through it.
std::atomic<int64_t (*)()> gClockForTesting{nullptr};

// Milliseconds from a monotonic clock, so a change of the system time neither shortens nor extends
// a running deadline. A test clock must return values that keep the end of a deadline at 0 or
// above, because a negative end means no time-out.
int64_t NowMs() {
  if (auto clock = gClockForTesting.load(std::memory_order_relaxed))
    return clock();
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// The moment by which an operation must be over, so that a peer sending a byte now and then
// cannot stretch it: every wait of the operation takes what is left of one time-out.
class Deadline {
 public:
  // A time-out below 0 means none.
  static Deadline After(int timeoutMs) {
    Deadline deadline;
    deadline.endMs_ = timeoutMs < 0 ? -1 : NowMs() + timeoutMs;
    return deadline;
  }
  // The milliseconds left (0 once passed); -1 without a time-out.
  int RemainingMs() const {
    if (endMs_ < 0)
      return -1;
    const int64_t left = endMs_ - NowMs();
    // The value feeds int parameters such as the poll time-out, so a distant end is clamped
    // instead of wrapping to a negative number, which would read as no limit.
    return left <= 0 ? 0 : left > INT_MAX ? INT_MAX : int(left);
  }

 private:
  int64_t endMs_ = -1;
};

// Waits in steps until `fd` reports `events`: 0 ready, 1 cancelled, 2 time-out or error.
int WaitForSocket(LWaitInterface* wait, int fd, short events, const Deadline& deadline) {
  for (;;) {
    // Checked before every poll, so a cancel is noticed after at most about one step, even when
    // the peer is silent.
    if (wait->IsCancelled())
      return kResultCancelled;
    const int remaining = deadline.RemainingMs();
    if (remaining == 0)
      return kResultFailed;
    pollfd watch = {fd, events, 0};
    const int step = remaining > 0 && remaining < PlainHttpClient::kStepMs
                         ? remaining
                         : PlainHttpClient::kStepMs;
    const int ready = poll(&watch, 1, step);
    // Poll also returns above 0 for an error or a hang-up on the socket. That counts as ready
    // here, and the recv, send or getsockopt that follows reports what happened.
    if (ready > 0)
      return kResultDone;
    if (ready < 0 && errno != EINTR)
      return kResultFailed;
  }
}

// Receives what is there (at most `size` bytes) once the socket is readable. The count, 0 at the
// end of the stream, -1 on error or time-out, -2 when cancelled.
ssize_t ReceiveSome(LWaitInterface* wait,
                    int fd,
                    void* buffer,
                    size_t size,
                    const Deadline& deadline) {
  const int ready = WaitForSocket(wait, fd, POLLIN, deadline);
  if (ready == kResultCancelled)
    return -2;
  if (ready != kResultDone)
    return -1;
  for (;;) {
    // Size must be above 0, since a recv of 0 bytes would return 0 and look like the end of the
    // stream. Fetch leaves its loop before asking for nothing.
    const ssize_t got = recv(fd, buffer, size, 0);
    if (got < 0 && errno == EINTR)
      continue;
    return got < 0 ? -1 : got;
  }
}

// Where a response body goes.
struct BodySink {
  int fd = -1;             // a file, or
  char* buffer = nullptr;  // a buffer of `size` bytes (NUL-terminated)
  size_t size = 0;
  size_t used = 0;

  bool Put(const char* bytes, size_t count) {
    if (fd >= 0)
      return WriteFully(fd, bytes, count);
    if (buffer && size > 0) {
      // One byte is kept for the NUL, and used never exceeds size - 1, so the subtraction cannot
      // wrap. With size 8 and a body of 10 bytes, 7 are stored and the rest is dropped, still with
      // a true result, so the download runs on to its end.
      const size_t room = size - 1 - used;
      const size_t take = count < room ? count : room;
      memcpy(buffer + used, bytes, take);
      used += take;
      buffer[used] = 0;
    }
    return true;
  }
};

// The response head: status and the headers this client uses.
struct ResponseHead {
  int status = 0;
  LLongString location;
  int64_t contentLength = -1;
};

int ReadHead(PlainHttpClient* client,
             LWaitInterface* wait,
             int fd,
             const Deadline& deadline,
             ResponseHead* head) {
  LLongString line;
  // Each line gets only what is left of the one deadline, so a server that sends many slow headers
  // cannot earn a new time-out with each.
  int result = client->HttpReadLine(wait, fd, &line, deadline.RemainingMs());
  if (result != kResultDone)
    return result == kResultCancelled ? kResultCancelled : kResultFailed;
  int major = 0, minor = 0;
  // All three numbers must be found: "HTTP/1.1 200 OK" yields 1, 1 and 200. The version is parsed
  // only to reach the status.
  if (sscanf(line.c_str(), "HTTP/%d.%d %d", &major, &minor, &head->status) != 3)
    return kResultFailed;
  for (int count = 0;; ++count) {
    // This admits kMaxHeaderLines headers plus the empty line that ends the head. Without the
    // bound, an endless run of headers would keep the loop going when no time-out is set.
    if (count > PlainHttpClient::kMaxHeaderLines)
      return kResultFailed;
    result = client->HttpReadLine(wait, fd, &line, deadline.RemainingMs());
    if (result != kResultDone)
      return result == kResultCancelled ? kResultCancelled : kResultFailed;
    if (line.length == 0)
      return kResultDone;
    const char* text = line.c_str();
    const char* colon = strchr(text, ':');
    if (!colon)
      continue;
    const char* value = colon + 1;
    while (*value == ' ' || *value == '\t')
      ++value;
    const size_t nameLength = size_t(colon - text);
    // The length is compared first because strncasecmp looks at 8 characters only and would also
    // match a longer name. If a header is repeated, the last one counts.
    if (nameLength == 8 && strncasecmp(text, "Location", 8) == 0) {
      head->location.AssignCString(value);
    } else if (nameLength == 14 && strncasecmp(text, "Content-Length", 14) == 0) {
      char* end = nullptr;
      const long long length = strtoll(value, &end, 10);
      // When end equals value no digit was read. A negative length is refused too, since -1 stands
      // for an absent header.
      if (end == value || length < 0)
        return kResultFailed;
      head->contentLength = length;
    }
  }
}

bool IsRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// How long a GET may take: a bound on the whole request (redirects included), or a bound on each
// connect and on each wait for data, for downloads of any size that end only when the server
// stalls or the wait interface cancels.
struct FetchTimeouts {
  int wholeMs = -1;
  int connectMs = -1;
  int idleMs = -1;
};

// One GET of `url` into `sink`, following redirects.
int Fetch(PlainHttpClient* client,
          LWaitInterface* wait,
          const char* url,
          BodySink* sink,
          const FetchTimeouts& timeouts) {
  LDefaultWait defaultWait;
  if (!wait)
    wait = &defaultWait;
  const Deadline whole = Deadline::After(timeouts.wholeMs);
  // The deadline of the next step: what is left of the whole, or a fresh idle time-out.
  auto next = [&](int stepMs) { return timeouts.wholeMs >= 0 ? whole : Deadline::After(stepMs); };
  LLongString current(url);
  // The first request is not a redirect, so up to kMaxRedirects + 1 requests are sent. If the last
  // one is redirected as well, the loop runs out and the fetch fails.
  for (int redirects = 0; redirects <= PlainHttpClient::kMaxRedirects; ++redirects) {
    UrlParts parts;
    if (!SplitUrl(current.c_str(), &parts))
      return kResultFailed;
    int fd = -1;
    char hostPort[kPathSize + 24];
    // The brackets go back around an IPv6 host because TcpConnectHostPort splits this text again
    // and would otherwise take the first colon of the address for the port separator. Brackets,
    // colon and a five-digit port fit in the extra 24 bytes.
    snprintf(hostPort, sizeof hostPort, "%s%s%s:%s", strchr(parts.host, ':') ? "[" : "", parts.host,
             strchr(parts.host, ':') ? "]" : "", parts.port);
    // Once the whole time is used up this passes 0, not a negative number, so the callee fails at
    // its first wait instead of waiting without limit.
    int result =
        client->TcpConnectHostPort(wait, &fd, hostPort, next(timeouts.connectMs).RemainingMs());
    if (result != kResultDone)
      return result;
    LLongString request;
    // HTTP/1.0 keeps the server from answering in chunked encoding, which the body loop does not
    // decode, and closing the connection marks the end of a body sent without a length.
    request.Format("GET %s HTTP/1.0\r\nHost: %s\r\nUser-Agent: %s\r\nConnection: close\r\n\r\n",
                   parts.path.c_str(), parts.hostHeader, kUserAgent);
    result = client->TcpSendAll(wait, fd, request.c_str(), request.length,
                                next(timeouts.idleMs).RemainingMs());
    ResponseHead head;
    if (result == kResultDone)
      result = ReadHead(client, wait, fd, next(timeouts.idleMs), &head);
    if (result != kResultDone) {
      close(fd);
      return result;
    }
    // A redirect status without a Location falls through to the check for 200 and fails there.
    if (IsRedirect(head.status) && !head.location.IsEmpty()) {
      close(fd);
      const char* location = head.location.c_str();
      if (location[0] == '/') {
        // A location that is only a path stays on the same host and port: "/b" received from
        // "host:8080" becomes "host:8080/b".
        current.Format("%s%s", parts.hostHeader, location);
      } else {
        current.AssignCString(location);  // a scheme other than http fails in SplitUrl
      }
      continue;
    }
    if (head.status != 200) {
      close(fd);
      return kResultFailed;
    }
    char chunk[kBodyChunkBytes];
    int64_t received = 0;
    for (;;) {
      size_t want = sizeof chunk;
      // Never asks for more than the announced body: of 20000 bytes, at most 16384 are requested
      // first, and 3616 once those have come. A length of 0 makes want 0 and ends the loop without
      // a receive.
      if (head.contentLength >= 0 && uint64_t(head.contentLength - received) < want)
        want = size_t(head.contentLength - received);
      if (want == 0)
        break;
      const ssize_t got = ReceiveSome(wait, fd, chunk, want, next(timeouts.idleMs));
      if (got == 0)
        break;
      // The sign is tested before the cast, as a negative count would turn into a huge size. When
      // Put fails, got is positive, so the result is a failure and not a cancel.
      if (got < 0 || !sink->Put(chunk, size_t(got))) {
        close(fd);
        return got == -2 ? kResultCancelled : kResultFailed;
      }
      received += got;
      if (head.contentLength > 0)
        wait->SetProgress(double(received) / double(head.contentLength));
    }
    close(fd);
    // A connection closed after 600 of 1000 announced bytes is a failure. Without a length the
    // close is the only end mark, so whatever arrived counts as the complete body.
    return head.contentLength < 0 || received == head.contentLength ? kResultDone : kResultFailed;
  }
  return kResultFailed;
}

}  // namespace

PlainHttpClient& PlainHttpClient::Instance() {
  static PlainHttpClient instance;
  return instance;
}

int PlainHttpClient::DownloadUrlToFile(LWaitInterface* wait,
                                       const char* url,
                                       const char* destinationPath,
                                       int) {
  if (!destinationPath || !destinationPath[0])
    return kResultFailed;
  // The body goes to a temporary file that replaces the destination only when complete, so a
  // failed download leaves what was there.
  ReplacementFile file;
  // Created before the request, so a destination that cannot be written fails without any network
  // traffic.
  if (!file.Create(destinationPath, kDownloadMode))
    return kResultFailed;
  BodySink sink;
  sink.fd = file.Fd();
  FetchTimeouts timeouts;
  timeouts.connectMs = kConnectTimeoutMs;
  timeouts.idleMs = kReceiveTimeoutMs;
  const int result = Fetch(this, wait, url, &sink, timeouts);
  if (result != kResultDone)
    return result;
  return file.Commit() ? kResultDone : kResultFailed;
}

int PlainHttpClient::HttpGetToBuffer(LWaitInterface* wait,
                                     const char* url,
                                     char* buffer,
                                     size_t size,
                                     int timeoutMs) {
  if (!buffer || size == 0)
    return kResultFailed;
  buffer[0] = 0;
  BodySink sink;
  sink.buffer = buffer;
  sink.size = size;
  FetchTimeouts timeouts;
  timeouts.wholeMs = timeoutMs;
  const int result = Fetch(this, wait, url, &sink, timeouts);
  // A body cut short may already have left text in the buffer. It is cleared so that a caller sees
  // either a successful result or an empty string.
  if (result != kResultDone)
    buffer[0] = 0;
  return result;
}

int PlainHttpClient::TcpConnectHostPort(LWaitInterface* wait,
                                        int* fd,
                                        const char* hostPort,
                                        int timeoutMs) {
  *fd = -1;
  LDefaultWait defaultWait;
  if (!wait)
    wait = &defaultWait;
  // The deadline starts before the name lookup, so time spent there is taken from the time left
  // for connecting. All addresses share it as well.
  const Deadline deadline = Deadline::After(timeoutMs);
  UrlParts parts;
  if (!SplitUrl(hostPort, &parts))
    return kResultFailed;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* addresses = nullptr;
  if (getaddrinfo(parts.host, parts.port, &hints, &addresses) != 0)
    return kResultFailed;
  int result = kResultFailed;
  // Addresses are tried in turn while the result is a failure. A cancel is a different result and
  // stops the loop, so no further address is tried.
  for (addrinfo* address = addresses; address && result == kResultFailed;
       address = address->ai_next) {
    // Non-blocking, so that connect returns at once and the waiting happens in WaitForSocket,
    // where it can be cancelled. The socket stays non-blocking for the later sends and receives.
    const int connection =
        socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (connection < 0)
      continue;
    if (connect(connection, address->ai_addr, address->ai_addrlen) == 0) {
      result = kResultDone;
    } else if (errno == EINPROGRESS) {
      result = WaitForSocket(wait, connection, POLLOUT, deadline);
      int error = 0;
      socklen_t length = sizeof error;
      // A refused connection also makes the socket writable, so only SO_ERROR tells whether the
      // connect succeeded.
      if (result == kResultDone &&
          (getsockopt(connection, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)) {
        result = kResultFailed;
      }
    }
    // On success the caller owns the descriptor and must close it. Otherwise it is closed here and
    // *fd keeps its -1.
    if (result == kResultDone)
      *fd = connection;
    else
      close(connection);
  }
  freeaddrinfo(addresses);
  return result;
}

int PlainHttpClient::TcpSendAll(LWaitInterface* wait,
                                int fd,
                                const void* bytes,
                                size_t length,
                                int timeoutMs) {
  LDefaultWait defaultWait;
  if (!wait)
    wait = &defaultWait;
  const Deadline deadline = Deadline::After(timeoutMs);
  const char* next = static_cast<const char*>(bytes);
  while (length > 0) {
    // Sends first and waits only when the socket buffer is full. MSG_NOSIGNAL turns a connection
    // closed by the peer into an error return instead of a SIGPIPE, which would by default end the
    // process.
    const ssize_t sent = send(fd, next, length, MSG_NOSIGNAL);
    if (sent > 0) {
      next += sent;
      length -= size_t(sent);
      continue;
    }
    if (sent < 0 && errno == EINTR)
      continue;
    if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
      return kResultFailed;
    const int ready = WaitForSocket(wait, fd, POLLOUT, deadline);
    if (ready != kResultDone)
      return ready;
  }
  return kResultDone;
}

int PlainHttpClient::HttpReadLine(LWaitInterface* wait, int fd, LLongString* line, int timeoutMs) {
  LDefaultWait defaultWait;
  if (!wait)
    wait = &defaultWait;
  const Deadline deadline = Deadline::After(timeoutMs);
  line->Empty();
  for (;;) {
    char c;
    // Reads one byte at a time so that nothing past the line feed is consumed. The first body
    // bytes stay in the socket for the receive loop in Fetch.
    const ssize_t got = ReceiveSome(wait, fd, &c, 1, deadline);
    if (got == -2)
      return kResultCancelled;
    if (got <= 0)
      return kResultFailed;
    if (c == '\n')
      break;
    if (line->length >= kMaxLineBytes)
      return kResultFailed;
    line->AppendChar(c);
  }
  // Lines may end in CR LF or in LF alone. Either way the blank line after the headers comes out
  // with length 0, which ReadHead takes as the end of the head.
  if (line->length > 0 && line->data[line->length - 1] == '\r') {
    --line->length;
    line->Terminate();
  }
  return kResultDone;
}

int PlainHttpClient::ReceiveUntil(LWaitInterface*,
                                  NetSocket*,
                                  char*,
                                  size_t,
                                  size_t* count,
                                  const char*,
                                  int) {
  if (count)
    *count = 0;
  return kResultFailed;
}

void PlainHttpClient::SetClockForTesting(int64_t (*nowMs)()) {
  // Null brings back the monotonic clock. Poll still sleeps in real time, so under a test clock
  // that stands still no positive time-out runs out.
  gClockForTesting.store(nowMs, std::memory_order_relaxed);
}

int PlainHttpClient::FtpUploadTest(LWaitInterface*, const FtpSettings&) {
  return kResultFailed;
}
