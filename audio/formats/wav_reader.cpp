/*
 * Turns a WAV file into a playable source, choosing the decoder by the format tag that the header
 * walk found. One descriptor runs through the whole open: a rejected header or value closes it and
 * yields a source with only a status, an accepted one hands it to a stream or codec creator. The
 * range checks come before the switch, so the narrowing casts lose nothing.
 */
#include "audio/formats/wav_reader.h"

#include <unistd.h>

#include "audio/formats/codec_handoffs.h"
#include "audio/formats/format_bytes.h"
#include "audio/formats/pcm_sample_stream.h"
#include "audio/formats/wav_header.h"

namespace {

constexpr uint32_t kWavMaxChannels = 255;
constexpr uint32_t kMaxRateHz = 196000;
constexpr uint16_t kMaxBits8 = 8;
constexpr uint16_t kMaxBits16 = 16;
constexpr uint16_t kMaxBits24 = 24;
constexpr uint16_t kFloat32Bits = 32;
constexpr uint16_t kFloat64Bits = 64;

LSoundSource FailWavFile(int fd, SourceStatus status) {
  close(fd);
  return LSoundSource(status);
}

}  // namespace

LSoundSource OpenWavFile(const char* path) {
  int fd = OpenForReading(path);
  if (fd < 0)
    return LSoundSource(kSourceCannotOpen);
  WaveHeader header;
  SourceStatus status = ReadWaveHeader(fd, &header);
  if (status != kSourceUsable)
    return FailWavFile(fd, status);
  const WaveFormatRecord& format = header.format;
  if (format.channels < 1 || format.channels > kWavMaxChannels || format.sampleRate < 1 ||
      format.sampleRate > kMaxRateHz)
    return FailWavFile(fd, kSourceBadFormat);
  // The header walk leaves the offset alone, so this seek is what puts the descriptor on the first
  // sample byte before a creator gets it.
  if (lseek(fd, off_t(header.dataStart), SEEK_SET) < 0)
    return FailWavFile(fd, kSourceBadFormat);

  // An extensible header too short to name its sub-format is malformed (one naming an unknown
  // sub-format keeps its tag and asks for a codec below).
  if (format.formatTag == kWaveTagExtensible && format.extraSize < kMinExtensibleExtraSize)
    return FailWavFile(fd, kSourceBadFormat);
  const int32_t rateHz = int32_t(format.sampleRate);
  // Fits because 255 is the highest count let through above; 256 would wrap to 0.
  const uint8_t channels = uint8_t(format.channels);
  switch (format.formatTag) {
    case kWaveTagPcm: {
      uint16_t bits = format.bitsPerSample;
      if (bits == 0)
        return FailWavFile(fd, kSourceBadFormat);  // no sample size at all
      // Rounds the size up to whole bytes: 12 bits read as 16-bit, 20 as 24-bit, and anything
      // above 24 as 32-bit.
      PcmFormat pcm = bits <= kMaxBits8    ? PcmFormat::kUnsigned8
                      : bits <= kMaxBits16 ? PcmFormat::kSigned16LE
                      : bits <= kMaxBits24 ? PcmFormat::kSigned24LE
                                           : PcmFormat::kSigned32LE;
      return CreateWavDataStream(fd, pcm, rateHz, channels, header.dataBytes);
    }
    case kWaveTagFloat:
      if (format.bitsPerSample == kFloat32Bits)
        return CreateWavDataStream(fd, PcmFormat::kFloat32LE, rateHz, channels, header.dataBytes);
      if (format.bitsPerSample == kFloat64Bits)
        return CreateWavDataStream(fd, PcmFormat::kFloat64LE, rateHz, channels, header.dataBytes);
      // Floats have only these two sizes: the header is malformed, no codec is missing.
      return FailWavFile(fd, kSourceBadFormat);
    case kWaveTagALaw:
      return CreatePcmSampleStream(fd, PcmFormat::kALaw, rateHz, channels, header.dataBytes);
    case kWaveTagMuLaw:
      return CreatePcmSampleStream(fd, PcmFormat::kMuLaw, rateHz, channels, header.dataBytes);
    default:
      // An extensible tag whose sub-format was not recognised also ends up here.
      return OpenWavCodec(fd, format, header.dataBytes);
  }
}
