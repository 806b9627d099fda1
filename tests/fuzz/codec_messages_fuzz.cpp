// The length-prefixed messages that a codec tool writes on its output, over arbitrary bytes: the
// input stands for the tool's whole output on a pipe, read one message at a time into a buffer of
// 4096 bytes. Each message read is exactly the bytes its prefix announced; reading stops at the
// first prefix that is cut short, too large or not followed by all of its bytes.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "audio/processes/pipe_fd.h"

namespace {

constexpr size_t kCapacity = 4096;
// What a pipe holds without a reader, so the whole input can be written before reading.
constexpr size_t kMaxInput = 60000;

// A codec tool's output without the tool: the read end of a pipe that holds the input.
class ToolOutput : public PipeFd {
 public:
  bool Fill(const uint8_t* data, size_t size) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
      return false;
    const bool written = size == 0 || write(ends[1], data, size) == static_cast<ssize_t>(size);
    close(ends[1]);
    readFd_ = ends[0];
    return written;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput)
    size = kMaxInput;
  ToolOutput output;
  if (!output.Fill(data, size))
    abort();
  static uint8_t message[kCapacity];
  size_t offset = 0;
  for (;;) {
    const size_t length = output.ReadFramed(message, sizeof message);
    size_t expected = 0;
    if (offset + 4 <= size) {
      const uint8_t* p = data + offset;
      expected = size_t{p[0]} << 24 | size_t{p[1]} << 16 | size_t{p[2]} << 8 | p[3];
      if (expected > kCapacity || offset + 4 + expected > size)
        expected = 0;
    }
    if (length != expected)
      abort();
    // A message of 0 bytes reads like the end; both stop here.
    if (length == 0)
      break;
    if (memcmp(message, data + offset + 4, length) != 0)
      abort();
    offset += 4 + length;
  }
  return 0;
}
