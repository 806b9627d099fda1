/*
 * Packs interleaved float samples into LPCM frames of a fixed size. Write puts them in a ring, and
 * GetPacket takes one frame's worth, converts it to big-endian integers behind the optional header
 * and has the base class stamp it. Finish adds no data; it only lets a last short frame out. A
 * sample size other than 16 or 24 bits sets failed_, after which these three calls return false.
 */
#include "export/encoders/lpcm_frame_encoder.h"

#include <cstring>

#include "audio/codecs/sample_conversions.h"
#include "audio/formats/pcm_format.h"

namespace {

// Header bytes: the frame's sample bytes, then the channel assignment (3, stereo) with the rate
// code, then the sample size with the first frame's mark.
constexpr uint8_t kRate48000 = 0x31;
constexpr uint8_t kRate96000 = 0x34;
constexpr uint8_t kRate192000 = 0x35;
constexpr uint8_t kBits16 = 0x40;
constexpr uint8_t kBits24 = 0xC0;
constexpr uint8_t kFirstFrame = 0x20;

uint8_t RateCode(int32_t rateHz) {
  switch (rateHz) {
    case 48000:
      return kRate48000;
    case 96000:
      return kRate96000;
    case 192000:
      return kRate192000;
    default:
      return 0;
  }
}

}  // namespace

LpcmFrameEncoder::LpcmFrameEncoder(int32_t rateHz,
                                   int channels,
                                   int bitsPerSample,
                                   bool withHeader,
                                   int64_t ringSamples)
    : AudioEncoderStream(rateHz, channels, 0),
      ring_(ringSamples),
      bitsPerSample_(bitsPerSample),
      withHeader_(withHeader) {
  // Counts sample bytes without headers: 2 channels at 48000 Hz and 24 bits give 288000.
  byteRate_ = int64_t(channels) * rateHz * (bitsPerSample / 8);
  failed_ = bitsPerSample != 16 && bitsPerSample != 24;
}

bool LpcmFrameEncoder::Write(const float* samples, int64_t frames) {
  return !failed_ && ring_.Write(samples, frames * channels_);
}

bool LpcmFrameEncoder::Finish() {
  if (failed_)
    return false;
  finished_ = true;
  return true;
}

bool LpcmFrameEncoder::GetPacket(EncodedAudioPacket* packet) {
  const int bytesPerSample = bitsPerSample_ / 8;
  // Single values, not sample frames: 2880 / 3 = 960 at 24 bits, or 480 stereo sample frames; 1440
  // at 16 bits, which is exactly what samples_ holds.
  const int64_t frameValues = int64_t(kFrameBytes) / bytesPerSample;
  const int64_t available = ring_.AvailableSamples();
  if (failed_ || available == 0 || (available < frameValues && !finished_))
    return false;
  const int64_t taken = available < frameValues ? available : frameValues;
  ring_.Read(samples_, taken);

  const size_t headerBytes = withHeader_ ? kHeaderBytes : 0;
  uint8_t* out = packet->Reserve(headerBytes + kFrameBytes);
  if (withHeader_) {
    out[0] = uint8_t(kFrameBytes >> 8);
    out[1] = uint8_t(kFrameBytes & 0xFF);
    out[2] = RateCode(rate_);
    // The first-frame mark depends on bytesDelivered_ still being zero, so the header is built
    // before StampPacket.
    out[3] = uint8_t((bitsPerSample_ == 24 ? kBits24 : kBits16) |
                     (bytesDelivered_ == 0 ? kFirstFrame : 0));
  }
  uint8_t* data = out + headerBytes;
  if (bitsPerSample_ == 24) {
    ConvertFloatToInt24BE(samples_, data, uint64_t(taken));
  } else {
    for (int64_t i = 0; i < taken; ++i) {
      const uint16_t value = uint16_t(ConvertFloatToInt16(samples_[i]));
      data[2 * i] = uint8_t(value >> 8);
      data[2 * i + 1] = uint8_t(value & 0xFF);
    }
  }
  // Zero is silence in signed samples. A full frame leaves nothing to pad.
  memset(data + taken * bytesPerSample, 0, kFrameBytes - size_t(taken * bytesPerSample));
  // Given the bytes without the header, so that times follow the samples alone.
  StampPacket(packet, kFrameBytes);
  packet->size = headerBytes + kFrameBytes;
  return true;
}
