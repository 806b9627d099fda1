#pragma once

#include <cstdint>

#include "audio/processes/codec_process.h"
#include "core/text/pointers.h"

// A codec component that decodes a sound stream FFmpeg has no decoder for (AC-3, AAC, AMR-NB),
// run as a child process, with the rate and channel count of the audio it gives.
class SoundComponentDecoder {
 public:
  // Starts "a52dec3" for a stream of `rateHz` (2 channels); null when it does not start.
  static LPtr<SoundComponentDecoder> StartAc3(int32_t rateHz);
  // Starts "aacdec3" for `rateHz`, 2 channels and the MPEG-4 audio object type.
  static LPtr<SoundComponentDecoder> StartAac(int32_t rateHz, int objectType);
  // Starts "amrdec2": 8000 Hz, 1 channel.
  static LPtr<SoundComponentDecoder> StartAmr();

  enum class Kind { kAc3, kAac, kAmr };

  // Decodes one packet: the 16-bit interleaved samples it gives go to `out` (`capacity` bytes).
  // The bytes written; 0 when the tool gave nothing or has ended.
  size_t Decode(const uint8_t* packet, size_t size, uint8_t* out, size_t capacity);

  Kind GetKind() const { return kind_; }
  int32_t GetRate() const { return rateHz_; }
  uint8_t GetChannels() const { return channels_; }
  CodecProcess* GetProcess() const { return process_.Get(); }

 private:
  SoundComponentDecoder(Kind kind, LPtr<CodecProcess> process, int32_t rateHz, uint8_t channels)
      : kind_(kind), process_(std::move(process)), rateHz_(rateHz), channels_(channels) {}

  Kind kind_;
  LPtr<CodecProcess> process_;
  int32_t rateHz_;
  uint8_t channels_;
};
