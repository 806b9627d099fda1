#pragma once

#include <cstdint>

#include "platform/audiofile/ext_audio_file.h"

// The per-channel float buffers exchanged with the platform audio file service: one buffer of
// kFrames samples per channel, described by a buffer list. Owned by one reader or writer.
class ExtAudioFileBuffers {
 public:
  static constexpr uint32_t kFrames = 8192;
  static constexpr uint32_t kBytes = kFrames * sizeof(float);

  ExtAudioFileBuffers() = default;
  ~ExtAudioFileBuffers();
  ExtAudioFileBuffers(const ExtAudioFileBuffers&) = delete;
  ExtAudioFileBuffers& operator=(const ExtAudioFileBuffers&) = delete;

  // Allocates the buffers of `channels` channels; false when they cannot be had.
  bool Allocate(uint32_t channels);
  // Sets every buffer's byte size to `frames` samples.
  void SetFrames(uint32_t frames);

  audiofile::BufferList* List() { return &list_; }
  float* Channel(uint32_t channel) const { return samples_ + uint64_t(channel) * kFrames; }

 private:
  float* samples_ = nullptr;
  audiotypes::AudioBuffer* buffers_ = nullptr;
  audiofile::BufferList list_;
};
