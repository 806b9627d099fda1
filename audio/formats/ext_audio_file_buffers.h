#pragma once

#include <cstdint>
#include <memory>

#include "platform/audiofile/ext_audio_file.h"
#include "platform/check/check.h"

// The per-channel float buffers exchanged with the platform audio file service: one buffer of
// kFrames samples per channel, described by a buffer list. Owned by one reader or writer.
class ExtAudioFileBuffers {
 public:
  static constexpr uint32_t kFrames = 8192;
  static constexpr uint32_t kBytes = kFrames * sizeof(float);

  ExtAudioFileBuffers() = default;
  ExtAudioFileBuffers(const ExtAudioFileBuffers&) = delete;
  ExtAudioFileBuffers& operator=(const ExtAudioFileBuffers&) = delete;

  // Allocates the buffers of `channels` channels; false when they cannot be had.
  [[nodiscard]] bool Allocate(uint32_t channels);
  // Sets every buffer's byte size to `frames` samples.
  void SetFrames(uint32_t frames);

  audiofile::BufferList* List() { return &list_; }
  float* Channel(uint32_t channel) const {
    TARVEL_CHECK(channel < list_.count);
    return samples_.get() + uint64_t(channel) * kFrames;
  }

 private:
  std::unique_ptr<float[]> samples_;
  std::unique_ptr<audiotypes::AudioBuffer[]> buffers_;
  audiofile::BufferList list_;
};
