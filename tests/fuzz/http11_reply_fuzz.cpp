// The HTTP reply reader of the sign-in flows over arbitrary bytes fed through a socket pair: the
// status line, the header lines and the body (by length, chunks or to the close). The reader must
// end, and a body it accepts must stay below the reply bound and match an announced length.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/text/long_string.h"
#include "platform/result/operation_result.h"
#include "transfer/net/net_socket.h"
#include "transfer/oauth/http_reply.h"

namespace {

constexpr uint32_t kFuzzTimeoutMs = 1000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536)
    return 0;
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
    abort();
  for (size_t done = 0; done < size;) {
    const ssize_t n = write(pair[1], data + done, size - done);
    if (n <= 0)
      abort();
    done += size_t(n);
  }
  shutdown(pair[1], SHUT_WR);
  NetSocket socket;
  socket.descriptor = pair[0];
  HttpReplyHead head;
  if (ReadHttpReplyHead(nullptr, &socket, &head, kFuzzTimeoutMs, kFuzzTimeoutMs) == kResultDone) {
    if (head.status < 1 || head.status > 999)
      abort();
    LLongString body;
    const int result = ReadHttpReplyBody(nullptr, &socket, head, &body, kFuzzTimeoutMs);
    if (result == kResultDone) {
      if (body.length >= kMaxHttpReplyBytes || body.length > size)
        abort();
      if (!head.chunked && head.hasLength && body.length != head.contentLength)
        abort();
    }
  }
  socket.Close();
  close(pair[1]);
  return 0;
}
