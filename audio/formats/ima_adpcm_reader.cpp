/*
 * Decodes mono IMA ADPCM blocks from a file into float samples. Read is the centre: it gives
 * silence for positions before 0, calls StartBlock when the current block has no samples left and
 * DecodeCodes for the codes that follow, and fills what it cannot deliver with zeros. These share
 * the predictor state, the file offset, the position and a possible half-used byte, which have to
 * move together. Seek resets them to a block start and reaches its target by calling Read without
 * an output buffer.
 */
#include "audio/formats/ima_adpcm_reader.h"

#include <unistd.h>

#include <cstring>

#include "audio/formats/format_bytes.h"
#include "audio/formats/pcm_format.h"

namespace {

constexpr int32_t kStepTable[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,   21,    23,
    25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,   73,    80,
    88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,  253,   279,
    307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,  876,   963,
    1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749, 3024,  3327,
    3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493, 10442, 11487,
    12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
// Codes with bit 2 clear shrink the step, the others grow it. Bit 3 is only the sign, so both
// halves are alike.
constexpr int32_t kIndexChange[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};
constexpr int32_t kMaxIndex = 88;
constexpr int32_t kMinSample = -32768;
constexpr int32_t kMaxSample = 32767;
constexpr int32_t kSampleScale = 16;
// The largest scaled sample, 32767 * 16 = 524272, comes out just under 1.0.
constexpr double kOutputScale = 524287.0;
constexpr uint32_t kBlockHeaderBytes = 4;
constexpr uint32_t kUnknownDataLength = 0xFFFFFFFFu;
// Codes are read this many bytes at a time.
constexpr uint32_t kReadChunkBytes = 512;
// Samples decoded per step while a seek decodes forward inside the target block.
constexpr int64_t kSeekDecodeSamples = 8192;

float ToFloat(int32_t scaledSample) {
  return float(scaledSample / kOutputScale);
}

}  // namespace

int32_t ImaAdpcmStepSize(int32_t index) {
  return kStepTable[index < 0 ? 0 : index > kMaxIndex ? kMaxIndex : index];
}

int32_t ImaAdpcmDecodeNibble(ImaAdpcmState* state, uint8_t nibble) {
  nibble &= 0x0F;
  int32_t index = state->index < 0 ? 0 : state->index > kMaxIndex ? kMaxIndex : state->index;
  int32_t step = kStepTable[index];
  // Each term is truncated on its own, and merging them would change the output. Code 13 at index
  // 10 has step 19: 2 + 19 + 4 = 25, negated to -25, where a single division, 19 * 11 / 8, would
  // give 26. The index then moves to 14.
  int32_t diff = step / 8;
  if (nibble & 4)
    diff += step;
  if (nibble & 2)
    diff += step / 2;
  if (nibble & 1)
    diff += step / 4;
  if (nibble & 8)
    diff = -diff;
  int32_t sample = state->sample + diff;
  state->sample = sample < kMinSample ? kMinSample : sample > kMaxSample ? kMaxSample : sample;
  index += kIndexChange[nibble];
  state->index = index < 0 ? 0 : index > kMaxIndex ? kMaxIndex : index;
  return state->sample * kSampleScale;
}

LImaAdpcmSource::LImaAdpcmSource(int fd, uint32_t dataLength, int32_t rateHz, uint32_t blockAlign)
    : LSoundSourceBase(rateHz, 1, kIntegerPcmMaxAmplitude), fd_(fd) {
  // A 256-byte block gives 2 * 252 + 1 = 505 samples; the minimum of 4 bytes leaves just the
  // header's sample. The lower limit also keeps the unsigned subtraction below from wrapping.
  blockBytes_ = blockAlign < kMinBlockBytes   ? kMinBlockBytes
                : blockAlign > kMaxBlockBytes ? kMaxBlockBytes
                                              : blockAlign;
  // The header's sample, then two samples per byte after the header.
  samplesPerBlock_ = 2 * (blockBytes_ - kBlockHeaderBytes) + 1;
  dataStart_ = CurrentOffset(fd_);
  if (dataStart_ < 0) {
    status_ = kSourceCannotOpen;
    return;
  }
  fileOffset_ = dataStart_;
  if (dataLength != kUnknownDataLength)
    dataLength_ = dataLength;
  length_ = HeldLength();
}

int64_t LImaAdpcmSource::HeldLength() const {
  // A header may claim more than the file holds (a cut-off copy, a wrong length field).
  int64_t bytes = FileSizeOf(fd_) - dataStart_;
  if (dataLength_ >= 0 && dataLength_ < bytes)
    bytes = dataLength_;
  if (bytes <= 0)
    return 0;
  int64_t samples = bytes / blockBytes_ * samplesPerBlock_;
  int64_t partial = bytes % blockBytes_;
  // A cut block counts once its header is whole: 1 + 2 * (partial - 4) samples, so 10 bytes give
  // 13.
  if (partial >= kBlockHeaderBytes)
    samples += 2 * partial - 7;
  return samples;
}

int64_t LImaAdpcmSource::GetLength() {
  // Read and Seek go by the length stored here, so growth of the file reaches them after this
  // call.
  if (status_ == kSourceUsable)
    length_ = HeldLength();
  return length_;
}

LImaAdpcmSource::~LImaAdpcmSource() {
  if (fd_ >= 0)
    close(fd_);
}

bool LImaAdpcmSource::StartBlock(float* out) {
  uint8_t header[kBlockHeaderBytes];
  if (ReadAt(fd_, fileOffset_, header, kBlockHeaderBytes) != kBlockHeaderBytes)
    return false;
  fileOffset_ += kBlockHeaderBytes;
  state_.sample = int16_t(LoadLE16(header));
  state_.index = header[2] > kMaxIndex ? kMaxIndex : header[2];
  if (out)
    *out = ToFloat(state_.sample * kSampleScale);
  nibblePending_ = false;
  int64_t inBlock = samplesPerBlock_ - 1;
  // The + 1 is the header's sample, which Read adds to position_ after this returns.
  int64_t left = length_ - (position_ + 1);
  samplesLeftInBlock_ = inBlock < left ? inBlock : left;
  return true;
}

int64_t LImaAdpcmSource::DecodeCodes(float* out, int64_t count) {
  int64_t done = 0;
  if (nibblePending_ && count > 0) {
    int32_t value = ImaAdpcmDecodeNibble(&state_, pendingByte_ >> 4);
    if (out)
      out[done] = ToFloat(value);
    ++done;
    nibblePending_ = false;
  }
  uint8_t codes[kReadChunkBytes];
  while (done < count) {
    // Rounded up, as an odd count needs half of its last byte: 3 samples take 2 bytes, and the
    // high code of the second stays pending.
    uint64_t bytes = uint64_t(count - done + 1) / 2;
    if (bytes > kReadChunkBytes)
      bytes = kReadChunkBytes;
    uint64_t got = ReadAt(fd_, fileOffset_, codes, bytes);
    fileOffset_ += int64_t(got);
    for (uint64_t i = 0; i < got; ++i) {
      int32_t low = ImaAdpcmDecodeNibble(&state_, codes[i] & 0x0F);
      if (out)
        out[done] = ToFloat(low);
      ++done;
      if (done == count) {
        // The request ends between the two codes of this byte.
        nibblePending_ = true;
        pendingByte_ = codes[i];
        break;
      }
      int32_t high = ImaAdpcmDecodeNibble(&state_, codes[i] >> 4);
      if (out)
        out[done] = ToFloat(high);
      ++done;
    }
    if (got < bytes)
      break;  // the file ends early
  }
  return done;
}

void LImaAdpcmSource::Read(float* out, int64_t frames) {
  while (frames > 0) {
    if (status_ != kSourceUsable || position_ >= length_)
      break;
    if (position_ < 0) {
      int64_t n = -position_ < frames ? -position_ : frames;
      if (out)
        memset(out, 0, size_t(n) * sizeof(float));
      if (out)
        out += n;
      position_ += n;
      frames -= n;
      continue;
    }
    if (samplesLeftInBlock_ == 0) {
      if (!StartBlock(out))
        break;
      if (out)
        ++out;
      ++position_;
      --frames;
      continue;
    }
    int64_t n = frames < samplesLeftInBlock_ ? frames : samplesLeftInBlock_;
    int64_t got = DecodeCodes(out, n);
    if (out)
      out += got;
    position_ += got;
    samplesLeftInBlock_ -= got;
    frames -= got;
    if (got < n) {
      // Codes missing from a cut-off file: the rest of this block is silence.
      samplesLeftInBlock_ = 0;
      break;
    }
  }
  if (frames > 0) {
    if (out)
      memset(out, 0, size_t(frames) * sizeof(float));
    // The position moves by the full request even when silence was given; the loop in Seek relies
    // on this to end.
    position_ += frames;
  }
}

void LImaAdpcmSource::Seek(int64_t frame) {
  nibblePending_ = false;
  samplesLeftInBlock_ = 0;
  // Decoding has to start at a block header, where the predictor state is stored. Frame 1234 with
  // 505-sample blocks starts at block 2, sample 1010, and decodes 224 samples to drop them.
  if (frame >= 1 && frame <= length_) {
    int64_t block = frame / samplesPerBlock_;
    fileOffset_ = dataStart_ + block * blockBytes_;
    position_ = block * samplesPerBlock_;
    while (position_ < frame) {
      int64_t n = frame - position_;
      Read(nullptr, n < kSeekDecodeSamples ? n : kSeekDecodeSamples);
    }
    return;
  }
  // Targets up to 0 or past the end need no decoding: Read gives silence up to position 0 and then
  // starts with the first block, or gives silence from the end on.
  fileOffset_ = dataStart_;
  position_ = frame;
}

LSoundSource CreateImaAdpcmSource(int fd,
                                  uint32_t dataLength,
                                  int32_t rateHz,
                                  uint32_t channels,
                                  uint32_t blockAlign) {
  if (channels != 1) {
    // No source is created to own fd here, so it is closed at once.
    if (fd >= 0)
      close(fd);
    return LSoundSource(channels == 0 ? kSourceBadFormat : kSourceUnsupportedVariant);
  }
  return MakeSource<LImaAdpcmSource>(fd, dataLength, rateHz, blockAlign);
}
