// The HTTP client's response handling over arbitrary bytes, each "connection" one end of a socket
// pair whose far end has sent the input and shut down its writing side (it stays open until the
// call returns, so that the request can be sent): the raw GET into a buffer, which must never
// overrun it, and the GET into a file, which parses the status line and header lines and reads
// the body.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/result/operation_result.h"
#include "tests/fuzz/fuzz_temp_folder.h"
#include "transfer/net/http_client.h"

namespace {

// A socket pair whose far end holds `data` and sends nothing more; -1 when it cannot be made.
struct FedPair {
  int ours = -1;
  int theirs = -1;

  FedPair(const uint8_t* data, size_t size) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
      abort();
    ours = pair[0];
    theirs = pair[1];
    // Fuzz inputs are far smaller than the pair's buffer: the writes never block.
    for (size_t done = 0; done < size;) {
      const ssize_t n = write(theirs, data + done, size - done);
      if (n <= 0)
        abort();
      done += size_t(n);
    }
    shutdown(theirs, SHUT_WR);
  }
  ~FedPair() {
    close(ours);
    close(theirs);
  }
};

constexpr uint32_t kFuzzTimeoutMs = 1000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536)
    return 0;
  {
    FedPair pair(data, size);
    char buffer[257];
    memset(buffer, 'x', sizeof buffer);
    const int result = HttpGetRaw(nullptr, pair.ours, "fuzz.invalid", "/path", buffer,
                                  sizeof buffer - 1, kFuzzTimeoutMs);
    if (buffer[sizeof buffer - 1] != 'x' || (result != kResultDone && buffer[0] != 0))
      abort();
    if (result == kResultDone && strlen(buffer) > sizeof buffer - 2)
      abort();
  }
  {
    FedPair pair(data, size);
    const std::string path = FuzzTempFolder() + "/download";
    const int result =
        HttpGetFollowRedirects(nullptr, pair.ours, "fuzz.invalid/path", path.c_str(), false);
    if (result != kResultDone && result != kResultFailed)
      abort();
    if (result == kResultDone && access(path.c_str(), F_OK) != 0)
      abort();
    unlink(path.c_str());
  }
  return 0;
}
