// The plain HTTP client's response reading over arbitrary bytes: status line, header lines,
// redirects and the body, each "connection" a socket pair whose far end has sent the input and
// hung up. The body must never overrun the caller's buffer.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/net/plain_http_client.h"
#include "platform/result/operation_result.h"

namespace {

// Every connect is answered by one socket pair carrying the input.
class SocketPairClient : public PlainHttpClient {
 public:
  SocketPairClient(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  int TcpConnectHostPort(LWaitInterface*, int* fd, const char*, int) override {
    *fd = -1;
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
      return kResultFailed;
    // Fuzz inputs are far smaller than the pair's buffer: the writes never block.
    for (size_t done = 0; done < size_;) {
      const ssize_t n = write(pair[1], data_ + done, size_ - done);
      if (n <= 0)
        abort();
      done += size_t(n);
    }
    close(pair[1]);
    *fd = pair[0];
    return kResultDone;
  }

 private:
  const uint8_t* data_;
  size_t size_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536)
    return 0;
  SocketPairClient client(data, size);
  char buffer[257];
  memset(buffer, 'x', sizeof buffer);
  const int result =
      client.HttpGetToBuffer(nullptr, "http://fuzz.invalid/path", buffer, sizeof buffer - 1, 1000);
  if (buffer[sizeof buffer - 1] != 'x' || (result != kResultDone && buffer[0] != 0))
    abort();
  if (result == kResultDone && strlen(buffer) > sizeof buffer - 2)
    abort();
  return 0;
}
