/*
 * Sends HTTP/1.0 requests and takes in their responses, either raw into a caller's buffer or as a
 * body into a file. HttpChannel hides whether the bytes travel over a plain descriptor or a
 * NetSocket, so one set of routines serves both roads. The URL functions split the URL, connect,
 * run the request and close the connection; the functions that take a descriptor or socket leave
 * it open for their caller. A file download reads the status line first, then either follows one
 * redirect or writes the body to a replacement file, committed at the end. Results are done,
 * cancelled or failed throughout.
 */
#include "transfer/net/http_client.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "core/files/fd_io.h"
#include "core/files/path.h"
#include "core/files/replacement_file.h"
#include "core/net/connection.h"
#include "core/text/long_string.h"
#include "core/text/short_string.h"
#include "core/text/text_routines.h"
#include "platform/result/operation_result.h"
#include "transfer/net/http_lines.h"
#include "transfer/net/http_text.h"
#include "transfer/net/http_timeouts.h"
#include "transfer/net/net_socket.h"
#include "transfer/net/plain_tcp.h"

namespace {

// With HTTP/1.0 and no keep-alive the server closes the connection after its response. The raw
// reader and bodies of unknown length depend on that close to find their end.
constexpr char kGetFormat[] = "GET %s HTTP/1.0\r\nHost: %s\r\n\r\n";
constexpr char kPostFormFormat[] =
    "POST %s HTTP/1.0\r\nHost: %s\r\nContent-Type: application/x-www-form-urlencoded\r\n"
    "Content-Length: %llu\r\n\r\n";
constexpr char kContentLengthPrefix[] = "Content-Length: ";
constexpr char kLocationName[] = "Location:";
constexpr size_t kUrlPathSize = 8194;
constexpr size_t kStatusLineChars = 259;
constexpr size_t kBodyPieceBytes = 8192;
// Must stay the base-2 logarithm of kBodyPieceBytes (2^13 = 8192), since it turns a body length
// into a count of pieces.
constexpr int kBodyPieceShift = 13;
// Progress for each piece when the length is unknown: the bar would be full after 524288 pieces of
// 8192 bytes, which is 4 GiB.
constexpr double kUnknownLengthStep = 1.0 / 524288;
// Only the owner may read or write a downloaded file.
constexpr mode_t kDownloadMode = 0600;
constexpr char kHttpsScheme[] = "https:";
constexpr char kHttpScheme[] = "http:";

// The connection a request runs on: a plain descriptor, or a NetSocket (plain or TLS).
struct HttpChannel {
  int fd = -1;
  // When set, it is used and `fd` is ignored. The channel owns neither of them and never closes
  // them.
  NetSocket* socket = nullptr;

  int SendAll(LWaitInterface* wait, const char* bytes, size_t length, uint32_t timeoutMs) const {
    return socket ? socket->SendAll(wait, bytes, length, timeoutMs)
                  : TcpSendAll(wait, fd, bytes, length, timeoutMs);
  }
  int ReadLine(LWaitInterface* wait, LLongString* line, uint32_t timeoutMs) const {
    return socket ? SocketReadLine(wait, socket, line, timeoutMs)
                  : HttpReadLine(wait, fd, line, timeoutMs);
  }
  int ReadLineInto(LWaitInterface* wait, BoundedText* line, uint32_t timeoutMs) const {
    return socket ? SocketReadLineInto(wait, socket, line, timeoutMs)
                  : HttpReadLineInto(wait, fd, line, timeoutMs);
  }
  int Receive(LWaitInterface* wait, char* buffer, size_t n, size_t* got, uint32_t ms) const {
    return socket ? socket->Receive(wait, buffer, n, got, ms)
                  : TcpReceive(wait, fd, buffer, n, got, ms);
  }
  int ReceiveAll(LWaitInterface* wait, char* buffer, size_t n, size_t* got, uint32_t ms) const {
    return socket ? socket->ReceiveAllCounted(wait, buffer, n, got, ms)
                  : TcpReceiveAll(wait, fd, buffer, n, got, ms);
  }
};

// A URL's host[:port] and path ("/" when none); false when either does not fit or holds a line
// break, so that nothing cut or smuggled is ever sent.
struct UrlParts {
  LShortString host;
  char path[kUrlPathSize] = {};

  // SplitHostAndPath returns the length of the path, which Check compares with the buffer to
  // notice a path that was cut.
  bool Split(const char* url) {
    const size_t pathLength = SplitHostAndPath(url, host, path, sizeof path);
    return Check(pathLength);
  }
  bool Set(const char* hostText, const char* pathText) {
    return host.Copy(hostText) + 1 < LShortString::kSize &&
           Check(CopyBounded(path, pathText, sizeof path));
  }

 private:
  // A host of kSize - 1 characters fills its buffer and could be the start of a longer one, so it
  // is refused as well. An empty host is refused, while an empty path becomes "/". The text is
  // examined last, in the form in which it will be sent.
  bool Check(size_t pathLength) {
    if (pathLength >= sizeof path || strlen(host.c_str()) + 1 >= LShortString::kSize ||
        !host.c_str()[0])
      return false;
    if (!path[0])
      CopyBounded(path, "/", sizeof path);
    return IsSafeRequestText(host.c_str()) && IsSafeRequestText(path);
  }
};

int SendGet(const HttpChannel& channel,
            LWaitInterface* wait,
            const UrlParts& parts,
            uint32_t timeoutMs) {
  LLongString request;
  // The host goes into the Host header as given, with its port if it has one.
  request.Format(kGetFormat, parts.path, parts.host.c_str());
  return channel.SendAll(wait, request.c_str(), request.length, timeoutMs);
}

// What is left of a time-out that started at `startMs`.
uint32_t RemainingMs(int64_t startMs, uint32_t timeoutMs) {
  // Signed 64-bit arithmetic lets an overrun go below zero instead of wrapping: 5000 ms allowed
  // and 5200 ms passed gives -200, returned as 0.
  const int64_t left = int64_t(timeoutMs) - (NetNowMs() - startMs);
  return left > 0 ? uint32_t(left) : 0;
}

// Receives the whole response into `buffer` until the peer closes, the buffer is full or the
// time-out, counted from `startMs`, is over.
int GetRaw(const HttpChannel& channel,
           LWaitInterface* wait,
           const UrlParts& parts,
           char* buffer,
           size_t size,
           int64_t startMs,
           uint32_t timeoutMs) {
  buffer[0] = 0;
  int result = SendGet(channel, wait, parts, RemainingMs(startMs, timeoutMs));
  size_t used = 0;
  // One byte is kept for the terminator, so a buffer of 512 takes at most 511 bytes. A longer
  // response is cut there and still counts as done.
  while (result == kResultDone && used + 1 < size) {
    const uint32_t left = RemainingMs(startMs, timeoutMs);
    size_t got = 0;
    // With no time left the receive is skipped and the result is a failure. The test below then
    // finds no time remaining either and does not take it for the end of the response.
    result =
        left ? channel.Receive(wait, buffer + used, size - 1 - used, &got, left) : kResultFailed;
    // Added before the result is looked at, so bytes that arrived together with the end of the
    // response are kept.
    used += got;
    if (result == kResultFailed && RemainingMs(startMs, timeoutMs) > 0) {
      result = kResultDone;  // the peer closed: the normal end of a response
      break;
    }
  }
  // After a failure or cancel the caller sees an empty text, never part of a response.
  buffer[result == kResultDone ? used : 0] = 0;
  return result;
}

int GetRawOn(const HttpChannel& channel,
             LWaitInterface* wait,
             const char* host,
             const char* path,
             char* buffer,
             size_t size,
             uint32_t timeoutMs) {
  if (!buffer || size == 0)
    return kResultFailed;
  // Emptied before the host and path are checked, so that a refused request leaves an empty text
  // too.
  buffer[0] = 0;
  UrlParts parts;
  if (!parts.Set(host, path))
    return kResultFailed;
  return GetRaw(channel, wait, parts, buffer, size, NetNowMs(), timeoutMs);
}

// The status of a status line "HTTP/x.y NNN ...", 0 when it is not one.
int DownloadStatus(const char* line, size_t length) {
  // In "HTTP/1.1 200 OK" the status takes positions 9 to 11, so a line needs at least 12
  // characters. Anything but three digits there gives 0, which the caller treats as a failure.
  if (length < 12 || strncasecmp(line, "HTTP", 4) != 0)
    return 0;
  int status = 0;
  for (size_t i = 9; i < 12; ++i) {
    if (line[i] < '0' || line[i] > '9')
      return 0;
    status = status * 10 + (line[i] - '0');
  }
  return status;
}

// Reads header lines up to the Location one and follows it, once.
int FollowRedirect(const HttpChannel& channel,
                   LWaitInterface* wait,
                   const char* url,
                   const char* path) {
  const HttpTimeouts timeouts = GetHttpTimeouts();
  LLongString line;
  // The status line has already been read from the channel, so this starts at the first header.
  // The limit keeps a server from sending headers without end.
  for (int count = 0; count < kMaxHeaderLines; ++count) {
    const int result = channel.ReadLine(wait, &line, timeouts.redirectHeaderMs);
    if (result != kResultDone)
      return result;
    // The empty line ends the headers: a redirect without a Location cannot be followed.
    if (line.length == 0)
      return kResultFailed;
    if (strncasecmp(line.c_str(), kLocationName, strlen(kLocationName)) != 0)
      continue;
    const char* target = line.c_str() + strlen(kLocationName);
    while (*target == ' ' || *target == '\t')
      ++target;
    LLongString resolved;
    // The target may be relative, so it is resolved against the URL that was asked for.
    if (!ResolveLocation(&resolved, url, target))
      return kResultFailed;
    if (strstr(resolved.c_str(), kUrlSchemeMark) && !UrlHasScheme(resolved.c_str(), kHttpScheme) &&
        !UrlHasScheme(resolved.c_str(), kHttpsScheme)) {
      return kResultFailed;  // neither HTTP nor HTTPS
    }
    // A target without a scheme stays on the present kind of connection. The nested download gets
    // `follow` false, so a second redirect ends as a failure and a loop of redirects is
    // impossible.
    if (channel.socket && channel.socket->IsTls()) {
      if (UrlHasScheme(resolved.c_str(), kHttpScheme))
        return kResultFailed;  // never from TLS back to plain text
      return HttpsDownloadUrlToFile(wait, resolved.c_str(), path, false);
    }
    if (UrlHasScheme(resolved.c_str(), kHttpsScheme))
      return HttpsDownloadUrlToFile(wait, resolved.c_str(), path, false);
    return DownloadUrlToFile(wait, resolved.c_str(), path, false);
  }
  return kResultFailed;
}

// The body into `file` after the header lines.
int ReceiveBody(const HttpChannel& channel, LWaitInterface* wait, ReplacementFile* file) {
  const HttpTimeouts timeouts = GetHttpTimeouts();
  // -1 stands for a length that the server did not announce.
  int64_t announced = -1;
  char text[kStatusLineChars + 1];
  for (int count = 0;; ++count) {
    if (count >= kMaxHeaderLines)
      return kResultFailed;
    BoundedText line{text, 0, kStatusLineChars};
    const int result = channel.ReadLineInto(wait, &line, timeouts.headerLineMs);
    if (result != kResultDone)
      return result;
    if (line.length == 0)
      break;
    // The buffer has one byte more than the longest line, and the terminator is needed by the text
    // functions below.
    text[line.length] = 0;
    if (strncmp(text, kContentLengthPrefix, strlen(kContentLengthPrefix)) == 0) {
      announced = StrToInt64(text + strlen(kContentLengthPrefix));
      if (announced < 0)
        return kResultFailed;
    }
  }
  // One step for each expected piece: 20000 bytes give (20000 >> 13) + 1 = 3 steps, for pieces of
  // 8192, 8192 and 3616 bytes. The added 1 also keeps the divisor from being zero for bodies under
  // 8192 bytes.
  const double step =
      announced < 0 ? kUnknownLengthStep : 1.0 / double((announced >> kBodyPieceShift) + 1);
  double fraction = 0;
  int64_t remaining = announced;
  char piece[kBodyPieceBytes];
  // An unknown length stays at -1, so that loop ends only by a return or the break below. An
  // announced length of 0 skips the loop and leaves the file empty.
  while (remaining != 0) {
    if (NetCancelled(wait))
      return kResultCancelled;
    // Never asks for more than the announced rest, since waiting for further bytes would end in a
    // failure.
    const size_t want =
        remaining > 0 && remaining < int64_t(sizeof piece) ? size_t(remaining) : sizeof piece;
    size_t got = 0;
    const int result = channel.ReceiveAll(wait, piece, want, &got, timeouts.bodyWaitMs);
    // If a length was announced, a failure here means that the body is incomplete. Otherwise it
    // goes on, because the last bytes before the close still have to be written.
    if (result == kResultCancelled || (result == kResultFailed && announced >= 0))
      return result;
    if (got && !WriteFully(file->Fd(), piece, got))
      return kResultFailed;
    fraction += step;
    // Capped because a body of unknown length may take more pieces than its step allows for.
    if (wait)
      wait->SetProgress(fraction < 1.0 ? fraction : 1.0);
    if (result == kResultFailed)
      break;  // closed: the end of a body of unknown length
    if (remaining > 0)
      remaining -= int64_t(got);
  }
  return kResultDone;
}

int GetFollowRedirects(const HttpChannel& channel,
                       LWaitInterface* wait,
                       const char* url,
                       const char* path,
                       bool follow) {
  UrlParts parts;
  // Checked before anything is sent, so that a missing path or a bad URL costs no request.
  if (!path || !path[0] || !parts.Split(url))
    return kResultFailed;
  const HttpTimeouts timeouts = GetHttpTimeouts();
  int result = SendGet(channel, wait, parts, timeouts.requestSendMs);
  if (result != kResultDone)
    return result;
  char text[kStatusLineChars + 1];
  BoundedText statusLine{text, 0, kStatusLineChars};
  result = channel.ReadLineInto(wait, &statusLine, timeouts.statusLineMs);
  if (result != kResultDone)
    return result;
  const int status = DownloadStatus(text, statusLine.length);
  if (status >= 300 && status <= 399 && follow)
    return FollowRedirect(channel, wait, url, path);
  // Also catches a redirect that may not be followed and a status line that could not be read
  // (status 0).
  if (status < 200 || status > 299)
    return kResultFailed;
  // Created only after a 2xx status, so an error response never touches the file system.
  ReplacementFile file;
  if (!file.Create(path, kDownloadMode))
    return kResultFailed;
  result = ReceiveBody(channel, wait, &file);
  if (result != kResultDone)
    return result;
  // Reached only when the whole body has been received and written; every earlier return leaves
  // the file uncommitted.
  return file.Commit() ? kResultDone : kResultFailed;
}

}  // namespace

int HttpGetRaw(LWaitInterface* wait,
               int fd,
               const char* host,
               const char* path,
               char* buffer,
               size_t size,
               uint32_t timeoutMs) {
  // The descriptor stays the caller's and is not closed here, whatever the result.
  return GetRawOn(HttpChannel{fd, nullptr}, wait, host, path, buffer, size, timeoutMs);
}

int HttpsGetRaw(LWaitInterface* wait,
                NetSocket* socket,
                const char* host,
                const char* path,
                char* buffer,
                size_t size,
                uint32_t timeoutMs) {
  return GetRawOn(HttpChannel{-1, socket}, wait, host, path, buffer, size, timeoutMs);
}

int HttpGetToBuffer(LWaitInterface* wait,
                    const char* url,
                    char* buffer,
                    size_t size,
                    uint32_t timeoutMs) {
  if (!buffer || size == 0)
    return kResultFailed;
  buffer[0] = 0;
  UrlParts parts;
  if (!parts.Split(url))
    return kResultFailed;
  // Taken before connecting, so that the time-out covers the whole request: with 10000 ms allowed
  // and 3000 ms spent connecting, 7000 ms are left to send and receive.
  const int64_t startMs = NetNowMs();
  int fd = -1;
  int result = TcpConnectHostPort(wait, &fd, parts.host.c_str(), timeoutMs);
  if (result == kResultDone)
    result = GetRaw(HttpChannel{fd, nullptr}, wait, parts, buffer, size, startMs, timeoutMs);
  CloseDescriptor(&fd);
  return result;
}

int HttpsGetToBuffer(LWaitInterface* wait,
                     const char* url,
                     char* buffer,
                     size_t size,
                     uint32_t timeoutMs) {
  if (!buffer || size == 0)
    return kResultFailed;
  buffer[0] = 0;
  UrlParts parts;
  if (!parts.Split(url))
    return kResultFailed;
  const int64_t startMs = NetNowMs();
  const uint32_t connectMs = GetHttpTimeouts().bufferTlsConnectMs;
  NetSocket socket;
  // The handshake is part of the request, so it gets what the time-out leaves.
  int result = ConnectTls(wait, &socket, parts.host.c_str(),
                          connectMs < timeoutMs ? connectMs : timeoutMs, timeoutMs);
  // Connecting and the handshake may together have used up the time-out. No request is sent then,
  // and the buffer stays empty.
  if (result == kResultDone && RemainingMs(startMs, timeoutMs) == 0)
    result = kResultFailed;
  if (result == kResultDone)
    result = GetRaw(HttpChannel{-1, &socket}, wait, parts, buffer, size, startMs, timeoutMs);
  socket.Close();
  return result;
}

int HttpsConnect(LWaitInterface* wait,
                 NetSocket* socket,
                 const char* hostText,
                 uint32_t timeoutMs) {
  return ConnectTls(wait, socket, hostText, timeoutMs, GetHttpTimeouts().handshakeMs);
}

int ConnectTls(LWaitInterface* wait,
               NetSocket* socket,
               const char* hostText,
               uint32_t timeoutMs,
               uint32_t handshakeMs) {
  return ConnectHost(wait, socket, hostText, kHttpsDefaultPort, true, timeoutMs, handshakeMs);
}

// Common to relays and web hosts: the port in `hostText` wins over `defaultPort`, and without
// `tls` the handshake time-out has no effect. On success the caller has to close the socket; on
// any other result it is already closed here.
int ConnectHost(LWaitInterface* wait,
                NetSocket* socket,
                const char* hostText,
                uint16_t defaultPort,
                bool tls,
                uint32_t connectMs,
                uint32_t handshakeMs) {
  char host[kNetHostNameSize];
  NetAddressList list;
  list.port = ParseHostPort(hostText, host, defaultPort);
  ResolveHost(host, &list);
  int result = socket->Connect(wait, hostText, list, connectMs);
  if (result == kResultDone && tls)
    result = socket->StartTls(wait, handshakeMs);
  if (result != kResultDone)
    socket->Close();
  return result;
}

// Only the host is used from this split; the request splits the URL again for its path. After a
// redirect the new download runs inside this one, so the first connection stays open until the
// second has ended.
int DownloadUrlToFile(LWaitInterface* wait, const char* url, const char* path, bool follow) {
  UrlParts parts;
  if (!parts.Split(url))
    return kResultFailed;
  int fd = -1;
  int result =
      TcpConnectHostPort(wait, &fd, parts.host.c_str(), GetHttpTimeouts().downloadConnectMs);
  if (result == kResultDone)
    result = HttpGetFollowRedirects(wait, fd, url, path, follow);
  CloseDescriptor(&fd);
  return result;
}

int HttpsDownloadUrlToFile(LWaitInterface* wait, const char* url, const char* path, bool follow) {
  UrlParts parts;
  if (!parts.Split(url))
    return kResultFailed;
  NetSocket socket;
  int result = HttpsConnect(wait, &socket, parts.host.c_str(), GetHttpTimeouts().downloadConnectMs);
  if (result == kResultDone)
    result = HttpsGetFollowRedirects(wait, &socket, url, path, follow);
  socket.Close();
  return result;
}

int HttpGetFollowRedirects(LWaitInterface* wait,
                           int fd,
                           const char* url,
                           const char* path,
                           bool follow) {
  return GetFollowRedirects(HttpChannel{fd, nullptr}, wait, url, path, follow);
}

int HttpsGetFollowRedirects(LWaitInterface* wait,
                            NetSocket* socket,
                            const char* url,
                            const char* path,
                            bool follow) {
  return GetFollowRedirects(HttpChannel{-1, socket}, wait, url, path, follow);
}

// Sends the form but reads no response: done means that the bytes went out, not that the server
// accepted them. The reply is left on the descriptor for the caller. `body` must already be
// form-encoded, since it is sent as it is.
int HttpPostForm(LWaitInterface* wait,
                 int fd,
                 const char* host,
                 const char* path,
                 const char* body,
                 uint32_t timeoutMs) {
  if (fd < 0 || !IsSafeRequestText(host) || !IsSafeRequestText(path))
    return kResultFailed;
  LLongString head;
  const size_t bodyLength = strlen(body);
  head.Format(kPostFormFormat, path, host, (unsigned long long)bodyLength);
  // Head and body are sent one after the other, each with the full time-out, so the call may take
  // up to twice `timeoutMs`.
  const int result = TcpSendAll(wait, fd, head.c_str(), head.length, timeoutMs);
  if (result != kResultDone)
    return result;
  return TcpSendAll(wait, fd, body, bodyLength, timeoutMs);
}

int HttpPostFormToUrl(LWaitInterface* wait,
                      int* fd,
                      const char* url,
                      const char* body,
                      uint32_t timeoutMs) {
  LShortString host;
  char path[kPathSize];
  if (SplitHostAndPath(url, host, path, sizeof path) >= sizeof path)
    return kResultFailed;  // a cut path would post somewhere else
  int result = TcpConnectHostPort(wait, fd, host.c_str(), timeoutMs);
  // A URL without a path posts to "/", because the request line cannot have an empty one.
  if (result == kResultDone)
    result = HttpPostForm(wait, *fd, host.c_str(), path[0] ? path : "/", body, timeoutMs);
  // The connection is closed without reading the reply, so a caller cannot learn the server's
  // status from this form.
  CloseDescriptor(fd);
  return result;
}
