#pragma once

#include <cstdint>

// Conversions between float samples and the integer sample formats that the writers store. A float
// of -1..1 maps onto the full integer range; values beyond it saturate at the range's ends, and
// NaN gives silence. The single-sample rules are inline and free of branches; each buffer
// function converts `count` samples with them in one loop that the compiler vectorises (with a
// copy for AVX2 processors). Pure functions; any thread.

// x x 2147483647 rounded half away from zero (in double precision) and saturated to 32 bits.
inline int32_t FloatToInt32Sample(float x) {
  double scaled = double(x) * 2147483647.0;
  scaled += scaled < 0.0 ? -0.5 : 0.5;
  scaled = scaled == scaled ? scaled : 0.0;
  scaled = scaled < -2147483648.0 ? -2147483648.0 : scaled;
  scaled = scaled > 2147483647.0 ? 2147483647.0 : scaled;
  return int32_t(scaled);  // truncates toward zero
}

// x x 127 + 128 in single precision, truncated and saturated to 0..255.
inline uint8_t FloatToUnsigned8Sample(float x) {
  float scaled = x * 127.0f + 128.0f;
  scaled = scaled == scaled ? scaled : 128.0f;
  scaled = scaled > 255.0f ? 255.0f : scaled;
  scaled = scaled < 0.0f ? 0.0f : scaled;
  return uint8_t(int32_t(scaled));
}

// ConvertFloatToInt16 of each sample, stored little-endian (2 bytes a sample).
void ConvertFloatToInt16LE(const float* in, uint8_t* out, uint64_t count);

// FloatToInt32Sample of each sample, stored little-endian (4 bytes a sample).
void ConvertFloatToInt32(const float* in, uint8_t* out, uint64_t count);
// The three high bytes (bits 8-15, 16-23, 24-31, in that order) of FloatToInt32Sample rounded to
// the nearest multiple of 256 and saturated, so that a 24-bit sample read as float comes back
// bit for bit.
void ConvertFloatToInt24LE(const float* in, uint8_t* out, uint64_t count);
// The same three bytes the other way round (bits 24-31, 16-23, 8-15).
void ConvertFloatToInt24BE(const float* in, uint8_t* out, uint64_t count);
// FloatToUnsigned8Sample of each sample.
void FloatToUnsigned8Pcm(const float* in, uint8_t* out, uint64_t count);

// s / 32767 for signed 16-bit samples, in single precision.
void ConvertS16ToFloat(const int16_t* in, float* out, uint64_t count);
// (u - 128) / 127 for unsigned 8-bit samples, in single precision.
void ConvertU8ToFloat(const uint8_t* in, float* out, uint64_t count);
// x / 2147483647 for signed 32-bit samples stored little-endian (4 bytes a sample).
void ConvertInt32ToFloat(const uint8_t* in, float* out, uint64_t count);
// The same for samples stored big-endian.
void ConvertInt32BEToFloat(const uint8_t* in, float* out, uint64_t count);
