// The AMR frame splitter over arbitrary packets: the whole frames it counts lie within the packet,
// their header bytes give exactly the bytes it names, and what it leaves is less than a frame.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "audio/processes/amr_decoder_process.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size_t frames = 0;
  const size_t whole = AmrDecoderProcess::WholeFrames(data, size, &frames);
  if (whole > size)
    abort();
  size_t at = 0;
  for (size_t i = 0; i < frames; ++i)
    at += AmrDecoderProcess::FrameBytes(data[at]);
  if (at != whole || (whole < size && AmrDecoderProcess::FrameBytes(data[whole]) <= size - whole))
    abort();
  return 0;
}
