#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace coreaudio {

// What a virtual input device hears: a PCM WAV file (16 or 32-bit integer samples) read whole at
// open, played from its start at whatever rate the device captures, and silence after its end.
// Owned by one input unit; Read runs on its capture thread and does not allocate.
class WavPlayback {
 public:
  // False when the file cannot be read or is not such a WAV.
  [[nodiscard]] bool Open(const std::string& path);
  void Close();

  // Writes the next `frames` frames of `channels` samples to `out`: the file's channel c where it
  // has one, else 0; zeros after the end.
  void Read(int32_t* out, uint32_t frames, uint32_t channels);

 private:
  std::vector<int32_t> samples_;  // interleaved, full 32-bit scale
  uint32_t channels_ = 0;
  uint64_t frame_ = 0;
};

}  // namespace coreaudio
