#pragma once

#include <cstdint>

#include "audio/formats/voc_adpcm.h"
#include "audio/stream/sound_source_base.h"
#include "core/text/containers.h"

// Codec numbers of Creative Voice sound blocks.
inline constexpr int32_t kVocCodecUnsigned8 = 0;
inline constexpr int32_t kVocCodecAdpcm4 = 1;
inline constexpr int32_t kVocCodecAdpcm26 = 2;
inline constexpr int32_t kVocCodecAdpcm2 = 3;
inline constexpr int32_t kVocCodecSigned16 = 4;
inline constexpr int32_t kVocCodecALaw = 6;
inline constexpr int32_t kVocCodecMuLaw = 7;
inline constexpr int32_t kVocCodecAdpcm16 = 0x2000;
inline constexpr int32_t kVocNoCodec = -1;

// One data block of a Creative Voice file: samples (all channels interleaved) stored at `offset`,
// or silence.
struct VocEntry {
  int64_t offset = 0;
  int64_t bytes = 0;
  int64_t samples = 0;
  int64_t repeat = 0;  // extra times the block plays
  bool silence = false;
};

// Samples that `bytes` bytes of `codec` hold.
int64_t VocSamplesForBytes(int32_t codec, int64_t bytes);

// Plays the data blocks of a Creative Voice file in order, each as often as its repeat count says,
// decoding on demand: PCM codecs straight from their place, the ADPCM codecs forward from the start
// of their block (a seek into one decodes up to the place). Codec 5 and codecs not listed read as
// zeros. Owns its file descriptor. Owned through LSoundSource handles; read by one thread at a
// time.
class LVocSource : public LSoundSourceBase {
 public:
  // Takes over `fd` and `entries` (at least one).
  LVocSource(int fd,
             LVector<VocEntry>&& entries,
             int32_t codec,
             int32_t rateHz,
             uint8_t channels,
             float maxAmplitude);
  ~LVocSource() override;

  void Read(float* out, int64_t frames) override;
  int64_t GetPosition() override { return position_; }
  int64_t GetLength() override { return length_; }
  void Seek(int64_t frame) override;

 private:
  static constexpr int64_t kBufferBytes = 4096;

  bool IsAdpcm() const;
  // Makes `entry` current at the start of its pass `pass`, with fresh decoder state.
  void EnterEntry(uint64_t entry, int64_t pass);
  // Moves past the current block, repeating it while passes are left.
  void FinishEntry();
  // Fills `count` samples of the current entry from its place on into `out` (null: decode and
  // drop); data the file lacks reads as zeros.
  void DecodeSamples(float* out, int64_t count);
  void DecodePcm(float* out, int64_t count);
  void DecodeAdpcm(float* out, int64_t count);
  // The next byte of the current entry; false at its end.
  bool NextByte(uint8_t* byte);

  int fd_;
  LVector<VocEntry> entries_;
  int32_t codec_;
  int64_t length_ = 0;
  int64_t position_ = 0;
  // Where reading stands: the entry, its pass and the sample within it.
  uint64_t entry_ = 0;
  int64_t pass_ = 0;
  int64_t place_ = 0;
  // ADPCM decoding state of the current entry.
  int64_t nextByte_ = 0;  // offset in the entry
  bool started_ = false;  // the start values have been read
  uint32_t codeByte_ = 0;
  int32_t codesLeft_ = 0;  // codes of codeByte_ not yet used
  VocCreativeAdpcmState creative_[256];
  Voc16AdpcmState adpcm16_[256];
  LArray<uint8_t> buffer_;
  int64_t bufferStart_ = -1;  // entry offset of buffer_[0]
  int64_t bufferBytes_ = 0;
};
