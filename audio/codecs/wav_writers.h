#pragma once

#include <cstdint>

#include "audio/codecs/wav_file_sink.h"
#include "audio/stream/sound_sink.h"

// The WAV writers of each sample format: integer PCM of 8 (unsigned), 16, 24 and 32 bits and
// 32-bit float. Each converts the floats of one Write into the shared buffer and appends the
// bytes. Owned through LSoundSink handles; one thread at a time.

inline constexpr uint16_t kWavTagPcm = 1;
inline constexpr uint16_t kWavTagFloat = 3;

class WavWriter8 : public WavFileSink {
 public:
  WavWriter8(const char* path, int32_t rateHz, uint8_t channels, int64_t startFrames);
  void Write(const float* in, int64_t frames) override;
};

class WavWriter16 : public WavFileSink {
 public:
  WavWriter16(const char* path, int32_t rateHz, uint8_t channels, int64_t startFrames);
  void Write(const float* in, int64_t frames) override;
};

class WavWriter24 : public WavFileSink {
 public:
  WavWriter24(const char* path, int32_t rateHz, uint8_t channels, int64_t startFrames);
  void Write(const float* in, int64_t frames) override;
};

class WavWriter32 : public WavFileSink {
 public:
  WavWriter32(const char* path, int32_t rateHz, uint8_t channels, int64_t startFrames);
  void Write(const float* in, int64_t frames) override;
};

// Stores the float samples bit for bit (format tag 3).
class WavWriterFloat : public WavFileSink {
 public:
  WavWriterFloat(const char* path, int32_t rateHz, uint8_t channels, int64_t startFrames);
  void Write(const float* in, int64_t frames) override;
};

// The integer writer for `bits`: 1-8 WavWriter8, 9-16 WavWriter16, 17-24 WavWriter24, 25 and more
// WavWriter32. Fewer than 1 bit gives a null sink with the error flag set. The sink's error flag
// is set when the file cannot be opened.
LSoundSink CreateWavWriter(const char* path,
                           int32_t rateHz,
                           uint8_t channels,
                           int32_t bits,
                           int64_t startFrames);

LSoundSink CreateFloatWavWriter(const char* path,
                                int32_t rateHz,
                                uint8_t channels,
                                int64_t startFrames);
