/*
 * Backs a buffer list with a single block of samples, cut into kFrames floats per channel, and
 * resizes its entries together.
 */
#include "audio/formats/ext_audio_file_buffers.h"

#include <new>

#include "core/memory/memory.h"

bool ExtAudioFileBuffers::Allocate(uint32_t channels) {
  list_ = audiofile::BufferList{};
  samples_.reset(AllocFloatArray(uint64_t(channels) * kFrames));
  buffers_.reset(new (std::nothrow) audiotypes::AudioBuffer[channels]);
  if (!samples_ || !buffers_ || channels == 0)
    return false;
  // The list needs its count before the loop runs, because Channel checks its argument against it.
  list_ = audiofile::BufferList{channels, buffers_.get()};
  for (uint32_t c = 0; c < channels; ++c)
    buffers_[c] = audiotypes::AudioBuffer{1, kBytes, Channel(c)};
  return true;
}

void ExtAudioFileBuffers::SetFrames(uint32_t frames) {
  for (uint32_t c = 0; c < list_.count; ++c)
    buffers_[c].byteSize = frames * uint32_t(sizeof(float));
}
