#include "audio/formats/moh_decoder.h"

#include "core/files/fd_io.h"

#include <cstddef>

namespace {

constexpr int32_t kWidthBits = 4;
constexpr int32_t kGroupCodes = 8;
constexpr int64_t kPredictorScale = 24;

// The low 16 bits as a signed value.
int16_t Low16(int64_t value) {
  return int16_t(uint16_t(uint64_t(value)));
}

// One code into the predictor; returns the output sample. Products and sums are taken in 64 bits
// and stored back as signed 16-bit values.
int16_t DecodeCode(MohSegmentState* s, int64_t c) {
  const int64_t p0 = s->p0;
  const int64_t p1 = s->p1;
  const int64_t p2 = s->p2;
  const int64_t p3 = s->p3;
  const int64_t d = kPredictorScale * c;
  s->p1 = Low16(p1 + d * p0 / (c * c + p0 * p0 + 1));
  s->p3 = Low16(p3 + d * p2 / (c * c + p2 * p2 + 1));
  s->p2 = int16_t(p0);
  const int64_t q = ((p0 * p1 + (p3 - p1) * p2 + 128) >> 8) + c;
  if (s->mode == kMohFirstMode) {
    s->p0 = int8_t(uint8_t(uint64_t(q)));
    return Low16(int64_t(s->p0) * 128);
  }
  s->p0 = Low16(q);
  return Low16(int64_t(s->p0) * 16);
}

// Takes `n` bits (n <= 16) from the bit buffer, refilling it from the input; false when the input
// is used up first.
bool TakeBits(MohSegmentState* s,
              int32_t n,
              const uint8_t* bytes,
              int64_t count,
              int64_t* used,
              uint32_t* value) {
  while (s->bitCount < n) {
    if (*used >= count)
      return false;
    const uint8_t byte = bytes[(*used)++];
    s->byteSum = (s->byteSum + byte) & 0xFF;
    s->bits = (s->bits << 8 | byte) & 0xFFFFFF;
    s->bitCount += 8;
  }
  s->bitCount -= n;
  *value = (s->bits >> s->bitCount) & ((1u << n) - 1);
  return true;
}

}  // namespace

MohSegmentState::MohSegmentState(int32_t recordCount)
    : mode(recordCount < 0 ? kMohSecondMode : kMohFirstMode),
      samplesLeft(recordCount < 0 ? -int64_t(recordCount) : int64_t(recordCount)) {}

void FlushMohSegment(MohSegmentState* s, int outFd) {
  if (s->outputCount == 0)
    return;
  uint8_t bytes[2 * kMohOutputSamples];
  for (int32_t i = 0; i < s->outputCount; ++i) {
    bytes[2 * i] = uint8_t(uint16_t(s->output[i]));
    bytes[2 * i + 1] = uint8_t(uint16_t(s->output[i]) >> 8);
  }
  if (!WriteFully(outFd, bytes, size_t(2 * s->outputCount)))
    s->writeFailed = true;
  s->outputCount = 0;
}

int64_t DecodeMohSegment(MohSegmentState* s, const uint8_t* bytes, int64_t count, int outFd) {
  int64_t used = 0;
  while (!s->done) {
    if (s->samplesLeft == 0) {
      // The check byte follows the byte that held the last code; the rest of that byte is unused.
      if (used >= count)
        break;
      s->checkFailed = bytes[used++] != s->byteSum;
      s->done = true;
      s->bitCount = 0;
      break;
    }
    // Bytes go into the bit buffer as they are needed, so a code that the input cuts off is
    // completed from the bytes of the next call.
    if (s->groupLeft == 0) {
      uint32_t width;
      if (!TakeBits(s, kWidthBits, bytes, count, &used, &width))
        break;
      s->width = int32_t(width);
      s->groupLeft = kGroupCodes;
    }
    uint32_t u = 0;
    if (s->width > 0 && !TakeBits(s, s->width, bytes, count, &used, &u))
      break;
    const int64_t c = s->width > 0 ? int64_t(u) - (int64_t(1) << (s->width - 1)) : 0;
    s->output[s->outputCount++] = DecodeCode(s, c);
    if (s->outputCount == kMohOutputSamples)
      FlushMohSegment(s, outFd);
    --s->groupLeft;
    --s->samplesLeft;
  }
  return used;
}
