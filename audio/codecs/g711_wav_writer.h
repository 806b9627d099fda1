#pragma once

#include <cstdint>
#include <memory>

#include "audio/formats/raw_file_sink.h"
#include "audio/stream/sound_sink.h"

inline constexpr uint16_t kWavTagALaw = 6;
inline constexpr uint16_t kWavTagMuLaw = 7;

// A-law or u-law WAV writer: one byte per sample after a 58-byte header (fmt of 18 bytes, a fact
// chunk with the frame count, data) that is written at open and again, with the real counts, at
// the finish. Built on the raw file sink, which owns the file. Owned through LSoundSink handles;
// one thread at a time.
class G711WavWriter : public LRawFileSink {
 public:
  static constexpr int64_t kBlockFrames = 8192;
  static constexpr int64_t kHeaderBytes = 58;
  // RIFF size = data bytes + this.
  static constexpr uint32_t kRiffSizeOverData = 50;

  // `formatTag` is kWavTagALaw or kWavTagMuLaw.
  G711WavWriter(const char* path,
                int32_t rateHz,
                uint8_t channels,
                uint16_t formatTag,
                int64_t startFrames);
  ~G711WavWriter() override;

  void Write(const float* in, int64_t frames) override;
  [[nodiscard]] bool Finish() override;

 private:
  static int64_t WriteHeader(LRawFileSink* sink, int32_t phase, void* context);

  uint16_t formatTag_;
  std::unique_ptr<uint8_t[]> buffer_;  // kBlockFrames frames of codes
  bool finished_ = false;
};

// Tag 6 gives an A-law writer, tag 7 a u-law writer; any other tag a null sink with the error flag
// set.
LSoundSink CreateG711WavWriter(const char* path,
                               int32_t rateHz,
                               uint8_t channels,
                               uint16_t formatTag,
                               int64_t startFrames);
