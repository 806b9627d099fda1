#pragma once

#include <cstdint>

// Copies `byteCount` bytes of interleaved 32-bit samples from `source` to `destination`, then
// rewrites `source` as channel planes one after the other (plane c starts frames x 4 x c bytes
// in), taken from the copy. The planes are written only when the copy holds frames x channels
// samples.
void DeinterleaveSamples(uint8_t* source,
                         uint8_t* destination,
                         uint64_t byteCount,
                         uint64_t frames,
                         uint32_t channels);
