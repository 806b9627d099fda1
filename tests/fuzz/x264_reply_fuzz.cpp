// The x264 component encoder's reply reader over arbitrary bytes from a pipe: configuration
// replies with any header length, packet replies with any size, cut anywhere. Every packet it
// hands out must lie inside the shared memory.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "export/encoders/x264_component_encoder.h"
#include "image/buffer/image_buffer.h"
#include "image/format/image_format.h"
#include "platform/check/check.h"
#include "tests/fuzz/fuzz_temp_folder.h"

namespace {

constexpr int kSide = 16;
constexpr size_t kPipeBytes = 60000;  // below a pipe's capacity: written whole before reading
constexpr int kRequests = 8;

void CheckPacket(const X264ComponentEncoder& encoder, const EncodedPacket& packet) {
  TARVEL_CHECK(packet.size > 0 && packet.size <= encoder.GetSharedMemorySize());
  TARVEL_CHECK(packet.data == packet.ownedBuffer.get());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool cacheSet = setenv("XDG_CACHE_HOME", FuzzTempFolder().c_str(), 1) == 0;
  (void)cacheSet;
  int fds[2];
  if (pipe(fds) != 0)
    return 0;
  const size_t bytes = std::min(size, kPipeBytes);
  if (write(fds[1], data, bytes) != ssize_t(bytes))
    abort();
  close(fds[1]);
  const int sink = open("/dev/null", O_WRONLY | O_CLOEXEC);

  LImageBuffer frame;
  if (!frame.AllocateStore(LImageFormat::Make(9, kSide, kSide), 0, 0, 0))
    abort();
  X264ComponentEncoder encoder;
  if (!encoder.OpenOnPipesForTesting(frame.GetFormat(), fds[0], sink))
    return 0;
  TARVEL_CHECK(encoder.GetHeaderLength() <= encoder.GetSharedMemorySize());
  EncodedPacket packet;
  for (int i = 0; i < kRequests && encoder.EncodeFrame(frame, 40 * i); ++i) {
    while (encoder.GetPacket(&packet))
      CheckPacket(encoder, packet);
  }
  (void)encoder.BeginDrain();
  for (int i = 0; i < kRequests && encoder.GetPacket(&packet); ++i)
    CheckPacket(encoder, packet);
  return 0;
}
