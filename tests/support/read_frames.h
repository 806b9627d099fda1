#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "audio/stream/sound_source.h"

namespace tarvel::test {

// Reads `frames` frames (all channels, interleaved) from the source's current position in blocks
// of at most `blockFrames`, as the player does.
inline std::vector<float> ReadFrames(LSoundSourceBase& source,
                                     int64_t frames,
                                     int64_t blockFrames = 8192) {
  const size_t channels = source.GetChannels();
  std::vector<float> samples(size_t(frames) * channels);
  for (int64_t done = 0; done < frames;) {
    const int64_t n = std::min(blockFrames, frames - done);
    source.Read(samples.data() + size_t(done) * channels, n);
    done += n;
  }
  return samples;
}

inline std::vector<float> ReadFrames(const LSoundSource& source,
                                     int64_t frames,
                                     int64_t blockFrames = 8192) {
  return ReadFrames(*source, frames, blockFrames);
}

}  // namespace tarvel::test
