#pragma once

#include <cstdint>

// Stored sample formats that the PCM sample streams turn into float frames, and the conversions
// between them. Pure functions; any thread.
enum class PcmFormat : uint8_t {
  kUnsigned8,
  kSigned8,
  kSigned16LE,
  kSigned16BE,
  kSigned24LE,
  kSigned24BE,
  kSigned32LE,
  kSigned32BE,
  kFloat32LE,
  kFloat32BE,
  kFloat64LE,
  kFloat64BE,
  kALaw,
  kMuLaw,
};

// Largest sample magnitude of the integer formats as they are scaled here (32767 / 32768).
inline constexpr float kIntegerPcmMaxAmplitude = 32767.0f / 32768.0f;
// Largest sample magnitude declared for the float formats.
inline constexpr float kFloatPcmMaxAmplitude = 16.0f;
// Largest sample magnitude of A-law and u-law.
inline constexpr float kG711MaxAmplitude = 1.0f;

// Bytes one sample of `format` takes in a file.
uint32_t PcmBytesPerSample(PcmFormat format);

// The maximum amplitude a source of `format` declares.
float PcmMaxAmplitude(PcmFormat format);

// Converts `count` stored samples at `in` to floats: unsigned 8-bit (b - 128) / 127, signed 8- and
// 16-bit s / 127 and s / 32767, 24-bit (as the top three bytes of a 32-bit word) and 32-bit
// s / 2147483647 in double precision, floats as they are (64-bit ones narrowed), A-law and u-law
// through their G.711 values. Eight samples per pass, then the rest one by one.
void ConvertPcmToFloat(PcmFormat format, const uint8_t* in, float* out, uint64_t count);

// x * 32767 in single precision, then rounded half away from zero, saturated to -32768..32767 and
// truncated; NaN gives 0. All in single precision, which gives the results of rounding in double
// precision for every float (no product x * 32767 lies where adding 0.5 rounds), with selects
// instead of branches: loops over buffers compile to vectors of four or eight samples.
inline int16_t ConvertFloatToInt16(float x) {
  float scaled = x * 32767.0f;
  scaled += scaled < 0.0f ? -0.5f : 0.5f;
  scaled = scaled == scaled ? scaled : 0.0f;
  scaled = scaled < -32768.0f ? -32768.0f : scaled;
  scaled = scaled > 32767.0f ? 32767.0f : scaled;
  return int16_t(int32_t(scaled));
}
// The same over `count` samples.
void ConvertFloatToInt16(const float* in, int16_t* out, uint64_t count);
