/*
 * Splits interleaved 32-bit samples into channel planes within their own buffer, reading them back
 * from a full copy.
 */
#include "video/media/sample_planes.h"

#include <cstring>

void DeinterleaveSamples(uint8_t* source,
                         uint8_t* destination,
                         uint64_t byteCount,
                         uint64_t frames,
                         uint32_t channels) {
  memcpy(destination, source, byteCount);
  // Dividing avoids an overflowing product: 24 bytes of 2 channels allow 24 / 4 / 2 = 3 frames.
  if (channels == 0 || frames > byteCount / 4 / channels)
    return;
  for (uint32_t c = 0; c < channels; ++c) {
    uint8_t* plane = source + frames * 4 * c;
    for (uint64_t i = 0; i < frames; ++i)
      memcpy(plane + i * 4, destination + (i * channels + c) * 4, 4);
  }
}
