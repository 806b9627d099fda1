#pragma once

#include <cstdint>

#include "audio/formats/block_wav_file_sink.h"
#include "audio/formats/gsm/gsm_encoder.h"
#include "audio/formats/gsm/gsm_packing.h"
#include "audio/stream/sound_sink.h"

// Writes mono samples as a WAV file with format tag 49: a 48-byte header, then 65-byte blocks of
// two GSM 06.10 frames. The header carries provisional sizes while the file is written and the
// final ones when the writer is destroyed, which also encodes the last, zero-padded block. A file
// that cannot be created sets the error flag; writes are then encoded and dropped. Owned through
// LSoundSink handles; written by one thread at a time.
class GsmFileWriter : public BlockWavFileSink {
 public:
  static constexpr uint32_t kHeaderBytes = 48;

  GsmFileWriter(const char* path, int32_t sampleRate);
  ~GsmFileWriter() override;

  // Takes `frames` mono samples.
  void Write(const float* in, int64_t frames) override;

  int64_t GetDataBytes() const { return DataBytes(); }

 private:
  // Encodes 320 samples and writes the block.
  void WriteBlock(const float* samples);
  // Writes the header with the sizes of `dataBytes` (provisional ones when `final` is false).
  void WriteHeader(bool final) override;

  GsmEncoderState encoder_;
  float pending[kGsmWavBlockSamples] = {};
  int64_t pendingCount = 0;
};

// A GsmFileWriter as a sink.
LSoundSink CreateGsmFileWriter(const char* path, int32_t sampleRate);
