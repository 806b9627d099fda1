#include "audio/codecs/sample_conversions.h"

#include <cmath>

namespace {

constexpr double kInt32Scale = 2147483647.0;
constexpr float kUnsigned8Scale = 127.0f;
constexpr float kUnsigned8Zero = 128.0f;
constexpr float kInt16Scale = 32767.0f;
constexpr int kStep = 8;

// Runs `one` for each index, eight indices per pass and then the rest.
template <typename One>
void ForEachSample(uint64_t count, One one) {
  uint64_t i = 0;
  for (; i + kStep <= count; i += kStep) {
    for (int k = 0; k < kStep; ++k)
      one(i + k);
  }
  for (; i < count; ++i)
    one(i);
}

}  // namespace

int32_t FloatToInt32Sample(float x) {
  double scaled = double(x) * kInt32Scale;
  scaled += scaled < 0 ? -0.5 : 0.5;
  if (!(scaled == scaled))
    return 0;
  if (scaled >= 2147483647.0)
    return INT32_MAX;
  if (scaled <= -2147483648.0)
    return INT32_MIN;
  return int32_t(scaled);  // truncates toward zero
}

uint8_t FloatToUnsigned8Sample(float x) {
  const float scaled = x * kUnsigned8Scale + kUnsigned8Zero;
  if (!(scaled == scaled))
    return uint8_t(kUnsigned8Zero);
  if (scaled >= 255.0f)
    return 255;
  if (scaled <= 0.0f)
    return 0;
  return uint8_t(scaled);
}

void ConvertFloatToInt32(const float* in, uint8_t* out, uint64_t count) {
  ForEachSample(count, [&](uint64_t i) {
    const uint32_t v = uint32_t(FloatToInt32Sample(in[i]));
    out[4 * i] = uint8_t(v);
    out[4 * i + 1] = uint8_t(v >> 8);
    out[4 * i + 2] = uint8_t(v >> 16);
    out[4 * i + 3] = uint8_t(v >> 24);
  });
}

namespace {

// FloatToInt32Sample rounded to the nearest multiple of 256 (saturated), so that a float read
// from a 24-bit sample gives that sample back: dropping the low byte instead would turn a value
// a hair below the step into the step below.
uint32_t FloatToInt24Word(float x) {
  const int64_t rounded = (int64_t(FloatToInt32Sample(x)) + 128) & ~int64_t(255);
  return uint32_t(int32_t(rounded > INT32_MAX ? INT32_MAX & ~255 : rounded));
}

}  // namespace

void ConvertFloatToInt24LE(const float* in, uint8_t* out, uint64_t count) {
  ForEachSample(count, [&](uint64_t i) {
    const uint32_t v = FloatToInt24Word(in[i]);
    out[3 * i] = uint8_t(v >> 8);
    out[3 * i + 1] = uint8_t(v >> 16);
    out[3 * i + 2] = uint8_t(v >> 24);
  });
}

void ConvertFloatToInt24BE(const float* in, uint8_t* out, uint64_t count) {
  ForEachSample(count, [&](uint64_t i) {
    const uint32_t v = FloatToInt24Word(in[i]);
    out[3 * i] = uint8_t(v >> 24);
    out[3 * i + 1] = uint8_t(v >> 16);
    out[3 * i + 2] = uint8_t(v >> 8);
  });
}

void FloatToUnsigned8Pcm(const float* in, uint8_t* out, uint64_t count) {
  ForEachSample(count, [&](uint64_t i) { out[i] = FloatToUnsigned8Sample(in[i]); });
}

void ConvertS16ToFloat(const int16_t* in, float* out, uint64_t count) {
  ForEachSample(count, [&](uint64_t i) { out[i] = float(in[i]) / kInt16Scale; });
}

void ConvertU8ToFloat(const uint8_t* in, float* out, uint64_t count) {
  ForEachSample(count,
                [&](uint64_t i) { out[i] = (float(in[i]) - kUnsigned8Zero) / kUnsigned8Scale; });
}

void ConvertInt32ToFloat(const uint8_t* in, float* out, uint64_t count) {
  ForEachSample(count, [&](uint64_t i) {
    const uint8_t* b = in + i * 4;
    const int32_t x =
        int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
    out[i] = float(double(x) / 2147483647.0);
  });
}

void ConvertInt32BEToFloat(const uint8_t* in, float* out, uint64_t count) {
  ForEachSample(count, [&](uint64_t i) {
    const uint8_t* b = in + i * 4;
    const int32_t x =
        int32_t(uint32_t(b[3]) | uint32_t(b[2]) << 8 | uint32_t(b[1]) << 16 | uint32_t(b[0]) << 24);
    out[i] = float(double(x) / 2147483647.0);
  });
}
