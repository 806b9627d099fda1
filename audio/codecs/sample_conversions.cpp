#include "audio/codecs/sample_conversions.h"

#include <bit>
#include <cstring>

#include "audio/formats/pcm_format.h"
#include "core/system/vector_clones.h"

// Integer samples are stored by copying them in the machine's order.
static_assert(std::endian::native == std::endian::little);

namespace {

constexpr float kUnsigned8Scale = 127.0f;
constexpr float kUnsigned8Zero = 128.0f;
constexpr float kInt16Scale = 32767.0f;
constexpr double kInt32Scale = 2147483647.0;
// The largest multiple of 256 that fits in 32 bits, and half a 24-bit step.
constexpr int32_t kMaxInt24Word = INT32_MAX & ~255;
constexpr int32_t kHalfInt24Step = 128;
// Samples converted into a word buffer at a time before they are packed as three bytes.
constexpr uint64_t kPackChunk = 256;

// FloatToInt32Sample rounded to the nearest multiple of 256 (saturated), so that a float read
// from a 24-bit sample gives that sample back: dropping the low byte instead would turn a value
// a hair below the step into the step below.
inline int32_t FloatToInt24Word(float x) {
  const int32_t v = FloatToInt32Sample(x);
  return v > kMaxInt24Word ? kMaxInt24Word : int32_t(uint32_t(v) + kHalfInt24Step) & ~255;
}

TARVEL_EXACT_VECTOR_CLONES void FloatToInt24Words(const float* in, int32_t* out, uint64_t count) {
  for (uint64_t i = 0; i < count; ++i)
    out[i] = FloatToInt24Word(in[i]);
}

// Stores the three high bytes of each word, low byte first or high byte first.
template <bool kBigEndian>
void ConvertFloatToInt24(const float* in, uint8_t* out, uint64_t count) {
  int32_t words[kPackChunk];
  for (uint64_t done = 0; done < count; done += kPackChunk) {
    const uint64_t n = count - done < kPackChunk ? count - done : kPackChunk;
    FloatToInt24Words(in + done, words, n);
    uint8_t* bytes = out + 3 * done;
    for (uint64_t i = 0; i < n; ++i) {
      const uint32_t v = uint32_t(words[i]);
      bytes[3 * i] = uint8_t(v >> (kBigEndian ? 24 : 8));
      bytes[3 * i + 1] = uint8_t(v >> 16);
      bytes[3 * i + 2] = uint8_t(v >> (kBigEndian ? 8 : 24));
    }
  }
}

}  // namespace

TARVEL_EXACT_VECTOR_CLONES void ConvertFloatToInt16LE(const float* in,
                                                      uint8_t* out,
                                                      uint64_t count) {
  for (uint64_t i = 0; i < count; ++i) {
    const int16_t v = ConvertFloatToInt16(in[i]);
    memcpy(out + 2 * i, &v, sizeof v);
  }
}

TARVEL_EXACT_VECTOR_CLONES void ConvertFloatToInt32(const float* in, uint8_t* out, uint64_t count) {
  for (uint64_t i = 0; i < count; ++i) {
    const int32_t v = FloatToInt32Sample(in[i]);
    memcpy(out + 4 * i, &v, sizeof v);
  }
}

void ConvertFloatToInt24LE(const float* in, uint8_t* out, uint64_t count) {
  ConvertFloatToInt24<false>(in, out, count);
}

void ConvertFloatToInt24BE(const float* in, uint8_t* out, uint64_t count) {
  ConvertFloatToInt24<true>(in, out, count);
}

TARVEL_EXACT_VECTOR_CLONES void FloatToUnsigned8Pcm(const float* in, uint8_t* out, uint64_t count) {
  for (uint64_t i = 0; i < count; ++i)
    out[i] = FloatToUnsigned8Sample(in[i]);
}

TARVEL_EXACT_VECTOR_CLONES void ConvertS16ToFloat(const int16_t* in, float* out, uint64_t count) {
  for (uint64_t i = 0; i < count; ++i)
    out[i] = float(in[i]) / kInt16Scale;
}

TARVEL_EXACT_VECTOR_CLONES void ConvertU8ToFloat(const uint8_t* in, float* out, uint64_t count) {
  for (uint64_t i = 0; i < count; ++i)
    out[i] = (float(in[i]) - kUnsigned8Zero) / kUnsigned8Scale;
}

TARVEL_EXACT_VECTOR_CLONES void ConvertInt32ToFloat(const uint8_t* in, float* out, uint64_t count) {
  for (uint64_t i = 0; i < count; ++i) {
    int32_t x;
    memcpy(&x, in + 4 * i, sizeof x);
    out[i] = float(double(x) / kInt32Scale);
  }
}

TARVEL_EXACT_VECTOR_CLONES void ConvertInt32BEToFloat(const uint8_t* in,
                                                      float* out,
                                                      uint64_t count) {
  for (uint64_t i = 0; i < count; ++i) {
    uint32_t x;
    memcpy(&x, in + 4 * i, sizeof x);
    out[i] = float(double(int32_t(__builtin_bswap32(x))) / kInt32Scale);
  }
}
