/*
 * Gathers float samples as 16-bit values in pending_ and turns each full block of them into a
 * 4-byte header and 4-bit codes. One encoder state runs through the whole file, so blocks have to
 * be encoded in order. The constructor writes a provisional header once the file is open. The
 * destructor encodes the partial block before it finishes the file, so those bytes are part of the
 * final data size.
 */
#include "audio/formats/ima_adpcm_writer.h"

#include <cstring>

#include "audio/formats/format_bytes.h"
#include "audio/formats/pcm_format.h"
#include "audio/formats/wav_header.h"

namespace {

constexpr uint16_t kBitsPerCode = 4;
constexpr uint32_t kFmtChunkBytes = 20;
constexpr uint16_t kExtraBytes = 2;
constexpr uint32_t kFactChunkBytes = 4;
constexpr uint32_t kImaBlockHeaderBytes = 4;
constexpr uint32_t kRiffSizeBeyondData = ImaAdpcmFileWriter::kHeaderBytes - 8;
constexpr uint32_t kProvisionalRiffSize = 0xFFFFFFFFu;

uint32_t BlockBytesForRate(int32_t rateHz) {
  return rateHz <= 11025 ? 256 : rateHz <= 22050 ? 512 : 1024;
}

}  // namespace

// Takes the difference apart into sign, step, half step and quarter step. With a step of 16 and a
// difference of -21 the code starts at 8, gains 4 and leaves 5; 5 is below 8 but not below 4, so
// the code is 13.
uint8_t ImaAdpcmEncodeSample(ImaAdpcmState* state, int16_t sample) {
  int32_t diff = int32_t(sample) - state->sample;
  uint8_t code = 0;
  if (diff < 0) {
    code = 8;
    diff = -diff;
  }
  const int32_t step = ImaAdpcmStepSize(state->index);
  if (diff >= step) {
    code |= 4;
    diff -= step;
  }
  if (diff >= step / 2) {
    code |= 2;
    diff -= step / 2;
  }
  if (diff >= step / 4)
    code |= 1;
  // The state takes the decoded value, not the input, so the next difference also covers the error
  // of this code.
  ImaAdpcmDecodeNibble(state, code);
  return code;
}

// A 256-byte block holds 2 * 252 + 1 = 505 samples. Members are initialized in declaration order,
// so blockBytes_ must stay declared before samplesPerBlock_.
ImaAdpcmFileWriter::ImaAdpcmFileWriter(const char* path, int32_t sampleRate)
    : BlockWavFileSink(path, sampleRate),
      blockBytes_(BlockBytesForRate(sampleRate)),
      samplesPerBlock_(2 * (blockBytes_ - kImaBlockHeaderBytes) + 1) {
  if (IsOpen())
    WriteHeader(false);
}

ImaAdpcmFileWriter::~ImaAdpcmFileWriter() {
  if (pendingCount_ > 0)
    WriteBlock(pendingCount_);
  FinishFile();
}

void ImaAdpcmFileWriter::Write(const float* in, int64_t frames) {
  while (frames > 0) {
    const int64_t room = samplesPerBlock_ - pendingCount_;
    const int64_t n = frames < room ? frames : room;
    ConvertFloatToInt16(in, pending_ + pendingCount_, uint64_t(n));
    pendingCount_ += n;
    framesWritten_ += n;
    in += n;
    frames -= n;
    if (pendingCount_ == samplesPerBlock_) {
      WriteBlock(pendingCount_);
      pendingCount_ = 0;
    }
  }
}

void ImaAdpcmFileWriter::WriteBlock(int64_t count) {
  // The block header holds the first sample as it is; the step index runs on from the last block.
  const uint64_t bytes = kImaBlockHeaderBytes + uint64_t(count) / 2;  // count - 1 codes, rounded up
  uint8_t block[LImaAdpcmSource::kMaxBlockBytes];
  // Codes are ORed in below, and an unused last nibble has to be 0.
  memset(block, 0, bytes);
  encoder_.sample = pending_[0];
  StoreLE16(block, uint16_t(encoder_.sample));
  block[2] = uint8_t(encoder_.index);
  uint8_t* codes = block + kImaBlockHeaderBytes;
  for (int64_t i = 1; i < count; ++i) {
    const uint8_t code = ImaAdpcmEncodeSample(&encoder_, pending_[i]);
    codes[(i - 1) / 2] |= (i - 1) % 2 == 0 ? code : uint8_t(code << 4);
  }
  StoreData(block, bytes);
}

void ImaAdpcmFileWriter::WriteHeader(bool final) {
  const uint32_t riffSize =
      final ? uint32_t(DataBytes() + kRiffSizeBeyondData) : kProvisionalRiffSize;
  uint8_t h[kHeaderBytes];
  memcpy(h, "RIFF", 4);
  StoreLE32(h + 4, riffSize);
  memcpy(h + 8, "WAVEfmt ", 8);
  StoreLE32(h + 16, kFmtChunkBytes);
  StoreLE16(h + 20, kWaveTagImaAdpcm);
  StoreLE16(h + 22, channels_);
  StoreLE32(h + 24, uint32_t(rate_));
  // Average bytes per second, rounded down: 8000 * 256 / 505 gives 4055.
  StoreLE32(h + 28, uint32_t(int64_t(rate_) * blockBytes_ / samplesPerBlock_));
  StoreLE16(h + 32, blockBytes_);
  StoreLE16(h + 34, kBitsPerCode);
  StoreLE16(h + 36, kExtraBytes);
  StoreLE16(h + 38, samplesPerBlock_);
  memcpy(h + 40, "fact", 4);
  StoreLE32(h + 44, kFactChunkBytes);
  StoreLE32(h + 48, final ? uint32_t(framesWritten_) : 0);
  memcpy(h + 52, "data", 4);
  // Gives DataBytes() in the final header.
  StoreLE32(h + 56, riffSize - kRiffSizeBeyondData);
  (void)Store(h, sizeof h);  // a failure sets the error flag
}

LSoundSink CreateImaAdpcmFileWriter(const char* path, int32_t sampleRate, uint32_t channels) {
  if (channels != 1)
    return LSoundSink();  // a failed null sink
  return MakeSink<ImaAdpcmFileWriter>(path, sampleRate);
}
