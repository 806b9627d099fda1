#pragma once

#include <cstdint>

#include "audio/formats/block_wav_file_sink.h"
#include "audio/formats/ima_adpcm_reader.h"
#include "audio/stream/sound_sink.h"

// Encodes one sample against `state`: returns the 4-bit code whose decoding comes closest from
// below the step, and moves `state` exactly as the decoder will, so both stay in step.
uint8_t ImaAdpcmEncodeSample(ImaAdpcmState* state, int16_t sample);

// Writes mono samples as a WAV file with format tag 17: a 60-byte header ("fmt " with the samples
// per block, "fact" with the sample count, "data"), then blocks of a 4-byte header (first sample,
// step index) and 4-bit codes, low nibble first. The block size follows the rate (256 bytes up to
// 11,025 Hz, 512 up to 22,050, else 1,024). The last block is cut after its last code, so a reader
// that ignores "fact" sees at most one sample more. The header carries provisional sizes while the
// file grows and the final ones when the writer is destroyed. A file that cannot be created sets
// the error flag; writes are then encoded and dropped. Owned through LSoundSink handles; written
// by one thread at a time.
class ImaAdpcmFileWriter : public BlockWavFileSink {
 public:
  static constexpr uint32_t kHeaderBytes = 60;

  ImaAdpcmFileWriter(const char* path, int32_t sampleRate);
  ~ImaAdpcmFileWriter() override;

  // Takes `frames` mono samples.
  void Write(const float* in, int64_t frames) override;

  uint32_t GetBlockBytes() const { return blockBytes_; }
  uint32_t GetSamplesPerBlock() const { return samplesPerBlock_; }

 private:
  // Encodes the first `count` pending samples as one block (cut short when `count` is less than a
  // block) and writes it.
  void WriteBlock(int64_t count);
  void WriteHeader(bool final) override;

  ImaAdpcmState encoder_;
  uint32_t blockBytes_;
  uint32_t samplesPerBlock_;
  int16_t pending_[2 * (LImaAdpcmSource::kMaxBlockBytes - 4) + 1] = {};
  int64_t pendingCount_ = 0;
};

// An ImaAdpcmFileWriter as a sink; more than one channel gives a null sink with the error flag set
// (the reader takes mono files only).
LSoundSink CreateImaAdpcmFileWriter(const char* path, int32_t sampleRate, uint32_t channels);
