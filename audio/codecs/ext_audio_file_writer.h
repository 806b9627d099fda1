#pragma once

#include <cstdint>

#include "audio/formats/ext_audio_file_buffers.h"
#include "audio/formats/ext_audio_file_format.h"
#include "audio/stream/sound_sink.h"
#include "platform/audiofile/ext_audio_file.h"

// Sink that writes a file through the platform audio file service: the file type and data format
// of an ExtAudioFormat (WAV, AIFF, AAC in M4A or ADTS, Apple Lossless), with the encoder settings
// of the AAC family applied before the first frame. The finish step drains the encoder and writes
// the file's end; failures of any step set the error flag. Owned through LSoundSink handles; one
// thread at a time.
class ExtAudioFileWriter : public LSoundSinkBase {
 public:
  // The variable bit-rate control mode.
  static constexpr uint32_t kBitRateModeVariable = audiofile::kBitRateModeVariable;

  ExtAudioFileWriter(const char* path, const ExtAudioFormat& format);
  // Finishes the file when Finish has not run.
  ~ExtAudioFileWriter() override;

  // Encodes `frames` interleaved frames, in blocks of up to 8192.
  void Write(const float* in, int64_t frames) override;
  [[nodiscard]] bool Finish() override;

 private:
  void ApplyEncoderSettings(const ExtAudioFormat& format);

  audiofile::File* file_ = nullptr;
  ExtAudioFileBuffers buffers_;
};

// A writer for `format` at `path`. A rate below 8000 Hz becomes 8000 and HE-AAC ('aacp') keeps at
// most 2 channels; `format` is updated to what is written. An empty path gives a null sink (44100
// Hz, 1 channel) with the error flag set.
LSoundSink CreateExtAudioFileWriter(const char* path, ExtAudioFormat& format);
