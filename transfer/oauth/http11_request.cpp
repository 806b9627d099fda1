/*
 * Carries out one HTTP request from address to reply body. The address and the upload file are
 * checked before connecting, so bad input costs no traffic; then come the head, the body or file,
 * the reply's head and the reply's body, in that order on one socket. A single result value runs
 * through the sending steps, each of which is skipped once it is no longer "done", so the file is
 * closed in one place.
 */
#include "transfer/oauth/http11_request.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>

#include "platform/result/operation_result.h"
#include "transfer/net/http_text.h"
#include "transfer/net/net_socket.h"
#include "transfer/oauth/http_address.h"
#include "transfer/oauth/http_reply.h"
#include "transfer/oauth/http_with_headers.h"
#include "transfer/oauth/oauth_timeouts.h"

namespace {

// The file at `fd` (`size` bytes) in pieces, with the progress of each.
int SendFile(LWaitInterface* wait, NetSocket* socket, int fd, uint64_t size, uint32_t pieceMs) {
  std::unique_ptr<char[]> bytes(new char[kUploadPieceBytes]);
  int result = kResultDone;
  for (uint64_t sent = 0; sent < size && result == kResultDone;) {
    // The last piece takes what is left: 100000 bytes go as three pieces of 32768 and one of 1696.
    const uint64_t want = size - sent < kUploadPieceBytes ? size - sent : kUploadPieceBytes;
    const ssize_t got = pread(fd, bytes.get(), size_t(want), off_t(sent));
    // A short read means the file shrank or could not be read. Content-Length has already promised
    // `size` bytes, so the request cannot be completed.
    if (got != ssize_t(want)) {
      result = kResultFailed;
      break;
    }
    result = socket->SendAll(wait, bytes.get(), size_t(want), pieceMs);
    sent += want;
    if (wait) {
      LLongString status;
      status.Format(kUploadingFileFormat, (unsigned long long)(sent / 1024),
                    (unsigned long long)(size / 1024));
      wait->SetStatusText(status.c_str(), 1);
      // The first tenth stands for connecting and sending the head. The division is sound because
      // the loop does not run for an empty file.
      wait->SetProgress(0.1 + 0.9 * double(sent) / double(size));
    }
  }
  return result;
}

}  // namespace

int Http11Request(LWaitInterface* wait,
                  const char* method,
                  const char* url,
                  const char* body,
                  const char* uploadPath,
                  const char* headers,
                  const char* contentType,
                  uint32_t timeoutMs,
                  LLongString* reply) {
  // Emptied before the checks, so an early failure cannot leave an older reply for the caller to
  // read.
  reply->Empty();
  HttpAddress address;
  // Texts that go into the head may hold no line breaks, which would let them add lines to the
  // request.
  if (!address.Split(url) || !method || !IsSafeRequestText(method) ||
      (contentType && !IsSafeRequestText(contentType)))
    return kResultFailed;
  if (!body)
    body = "";
  // Stays -1 when there is no upload; the later steps use this to choose between body text and
  // file.
  int fd = -1;
  uint64_t length = strlen(body);
  if (uploadPath && *uploadPath) {
    fd = open(uploadPath, O_RDONLY | O_CLOEXEC);
    struct stat info {};
    // Only a regular file has a size that can be announced in Content-Length before the bytes are
    // read.
    if (fd < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
      if (fd >= 0)
        close(fd);
      return kResultFailed;
    }
    length = uint64_t(info.st_size);
  }
  const OAuthTimeouts timeouts = GetOAuthTimeouts();
  NetSocket socket;
  int result =
      ConnectHttpAddress(wait, &socket, address, timeouts.http11ConnectMs, timeouts.handshakeMs);
  if (result == kResultDone) {
    LLongString request;
    request.Format("%s %s HTTP/1.1\r\nHost: %s\r\n", method, address.target.c_str(),
                   address.hostPort);
    AppendExtraHeaders(&request, headers);
    const bool isPost = strcmp(method, "POST") == 0;
    if (isPost || (contentType && *contentType))
      request.AppendFormat("Content-Type: %s\r\n", contentType ? contentType : "");
    request.AppendFormat("Content-Length: %llu\r\n\r\n", (unsigned long long)length);
    // Body text travels in the same send as the head; a file follows separately, after its
    // progress starts.
    if (fd < 0)
      request.Append(body);
    result = socket.SendAll(wait, request.c_str(), request.length, timeouts.http11ConnectMs);
  }
  if (result == kResultDone && fd >= 0) {
    if (wait)
      wait->SetProgress(0.1);
    result = SendFile(wait, &socket, fd, length, timeouts.uploadPieceMs);
  }
  // Reached after success, failure and cancel alike, and before the wait for the reply, which no
  // longer needs the file.
  if (fd >= 0)
    close(fd);
  if (result != kResultDone)
    return result;
  // The status line may wait for the server to work on the request.
  HttpReplyHead head;
  result = ReadHttpReplyHead(wait, &socket, &head, timeoutMs, timeouts.http11HeadMs);
  if (result != kResultDone)
    return result;
  // Redirects are not followed: a 302 fails like any other status outside the range, with `reply`
  // still empty.
  if (!head.IsSuccess())
    return kResultFailed;
  return ReadHttpReplyBody(wait, &socket, head, reply, timeouts.http11BodyMs);
}
