/*
 * Supplies the part of WAV writing that depends on the sample format. Each constructor gives
 * WavFileSink a sample width and a format tag, and the matching Write passes a conversion function
 * to WriteConverted, which does the blocking and the file output. Width and conversion must agree,
 * because the base sizes its buffer and its file positions from the width. The factories at the
 * end choose the class.
 */
#include "audio/codecs/wav_writers.h"

#include <cstring>

#include "audio/codecs/sample_conversions.h"

namespace {

// Here count means single floats, not frames: a full block of 8192 stereo frames takes 16384 of
// them and fills 65536 bytes.
void CopyFloatBits(const float* in, uint8_t* out, uint64_t count) {
  // Floats are stored in the machine's order, which is little-endian on every target we build.
  memcpy(out, in, count * sizeof(float));
}

}  // namespace

WavWriter8::WavWriter8(const char* path, int32_t rateHz, uint8_t channels, int64_t startFrames)
    : WavFileSink(path, rateHz, channels, 1, kWavTagPcm, startFrames) {}

void WavWriter8::Write(const float* in, int64_t frames) {
  WriteConverted(in, frames, &FloatToUnsigned8Pcm);
}

WavWriter16::WavWriter16(const char* path, int32_t rateHz, uint8_t channels, int64_t startFrames)
    : WavFileSink(path, rateHz, channels, 2, kWavTagPcm, startFrames) {}

void WavWriter16::Write(const float* in, int64_t frames) {
  WriteConverted(in, frames, &ConvertFloatToInt16LE);
}

WavWriter24::WavWriter24(const char* path, int32_t rateHz, uint8_t channels, int64_t startFrames)
    : WavFileSink(path, rateHz, channels, 3, kWavTagPcm, startFrames) {}

void WavWriter24::Write(const float* in, int64_t frames) {
  WriteConverted(in, frames, &ConvertFloatToInt24LE);
}

WavWriter32::WavWriter32(const char* path, int32_t rateHz, uint8_t channels, int64_t startFrames)
    : WavFileSink(path, rateHz, channels, 4, kWavTagPcm, startFrames) {}

void WavWriter32::Write(const float* in, int64_t frames) {
  WriteConverted(in, frames, &ConvertFloatToInt32);
}

// The width equals that of WavWriter32, so only the format tag tells a reader that the four bytes
// are a float.
WavWriterFloat::WavWriterFloat(const char* path,
                               int32_t rateHz,
                               uint8_t channels,
                               int64_t startFrames)
    : WavFileSink(path, rateHz, channels, 4, kWavTagFloat, startFrames) {}

void WavWriterFloat::Write(const float* in, int64_t frames) {
  WriteConverted(in, frames, &CopyFloatBits);
}

LSoundSink CreateWavWriter(const char* path,
                           int32_t rateHz,
                           uint8_t channels,
                           int32_t bits,
                           int64_t startFrames) {
  // Without this check zero and negative depths would fall into the 8-bit branch.
  if (bits < 1)
    return LSoundSink();  // a failed null sink
  // The limits rise, so each test needs only its upper bound: 12 fails the first and stops at 16
  // bits.
  if (bits <= 8)
    return MakeSink<WavWriter8>(path, rateHz, channels, startFrames);
  if (bits <= 16)
    return MakeSink<WavWriter16>(path, rateHz, channels, startFrames);
  if (bits <= 24)
    return MakeSink<WavWriter24>(path, rateHz, channels, startFrames);
  return MakeSink<WavWriter32>(path, rateHz, channels, startFrames);
}

LSoundSink CreateFloatWavWriter(const char* path,
                                int32_t rateHz,
                                uint8_t channels,
                                int64_t startFrames) {
  return MakeSink<WavWriterFloat>(path, rateHz, channels, startFrames);
}
