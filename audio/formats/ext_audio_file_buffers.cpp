#include "audio/formats/ext_audio_file_buffers.h"

#include <new>

#include "core/memory/memory.h"

ExtAudioFileBuffers::~ExtAudioFileBuffers() {
  delete[] samples_;
  delete[] buffers_;
}

bool ExtAudioFileBuffers::Allocate(uint32_t channels) {
  samples_ = AllocFloatArray(uint64_t(channels) * kFrames);
  buffers_ = new (std::nothrow) audiotypes::AudioBuffer[channels];
  if (!samples_ || !buffers_ || channels == 0)
    return false;
  for (uint32_t c = 0; c < channels; ++c)
    buffers_[c] = audiotypes::AudioBuffer{1, kBytes, Channel(c)};
  list_ = audiofile::BufferList{channels, buffers_};
  return true;
}

void ExtAudioFileBuffers::SetFrames(uint32_t frames) {
  for (uint32_t c = 0; c < list_.count; ++c)
    buffers_[c].byteSize = frames * uint32_t(sizeof(float));
}
