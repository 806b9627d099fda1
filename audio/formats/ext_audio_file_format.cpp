/*
 * Describes a sound file to be written and picks a bit rate that its encoder accepts. Init fills
 * an ExtAudioFormat from a WAV codec tag, and FileFormatFor turns that value, with any later
 * changes to its fields, into a stream description in which fields the data format does not need
 * keep their defaults. NearestApplicableBitRate works apart from both, on the encoder's ranges
 * alone.
 */
#include "audio/formats/ext_audio_file_format.h"

namespace {

constexpr uint32_t kAacFramesPerPacket = 1024;
constexpr uint32_t kBitsPerByte = 8;

uint32_t LosslessFlagsFor(uint8_t bits) {
  switch (bits) {
    case 16:
      return audiofile::kLosslessFlag16Bit;
    case 20:
      return audiofile::kLosslessFlag20Bit;
    case 24:
      return audiofile::kLosslessFlag24Bit;
    case 32:
      return audiofile::kLosslessFlag32Bit;
    default:
      return 0;
  }
}

}  // namespace

void ExtAudioFormat::Init(uint32_t rateHz, uint8_t channelCount, uint8_t bits, int32_t codec) {
  sampleRate = rateHz;
  channels = channelCount;
  bitsPerSample = bits;
  fileType = audiofile::kFileTypeWave;
  bigEndian = 0;
  switch (codec) {
    case kCodecPcm:
      dataFormat = audiotypes::kFormatLinearPcm;
      isFloat = 0;
      break;
    case kCodecFloat:
      dataFormat = audiotypes::kFormatLinearPcm;
      isFloat = 1;
      break;
    case kCodecALaw:
      dataFormat = audiofile::kFormatALaw;
      break;
    case kCodecMuLaw:
      dataFormat = audiofile::kFormatMuLaw;
      break;
    default:
      break;
  }
}

audiotypes::StreamDescription FileFormatFor(const ExtAudioFormat& format) {
  audiotypes::StreamDescription file;
  file.sampleRate = format.sampleRate;
  file.formatId = format.dataFormat;
  file.channelsPerFrame = format.channels;
  if (format.dataFormat == audiofile::kFormatAac) {
    file.framesPerPacket = kAacFramesPerPacket;
  } else if (format.dataFormat == audiofile::kFormatAppleLossless) {
    if (!format.isFloat)
      file.formatFlags = LosslessFlagsFor(format.bitsPerSample);
  } else if (format.dataFormat == audiotypes::kFormatLinearPcm) {
    file.formatFlags =
        format.isFloat ? audiotypes::kFormatFlagIsFloat | audiotypes::kFormatFlagIsPacked
                       : audiotypes::kFormatFlagIsSignedInteger | audiotypes::kFormatFlagIsPacked;
    if (format.bigEndian)
      file.formatFlags |= audiotypes::kFormatFlagIsBigEndian;
    // 24-bit stereo gives 24 / 8 * 2 = 6 bytes; with one frame a packet, the frame has the same
    // size.
    file.bytesPerPacket = uint32_t(format.bitsPerSample) / kBitsPerByte * format.channels;
    file.bytesPerFrame = file.bytesPerPacket;
    file.framesPerPacket = 1;
    file.bitsPerChannel = format.bitsPerSample;
  }
  return file;
}

uint32_t NearestApplicableBitRate(uint32_t wantedBitsPerSecond,
                                  const audiofile::BitRateRange* ranges,
                                  uint32_t count) {
  if (!ranges || count == 0)
    return wantedBitsPerSecond;
  const double wanted = wantedBitsPerSecond;
  // Relies on ranges in ascending order. With 32000-64000 followed by 96000-96000, a wanted 80000
  // passes the first range and lies below the second, so the result is 96000. A rate above them
  // all leaves the loop and gets the last range's highest value.
  for (uint32_t i = 0; i < count; ++i) {
    if (wanted >= ranges[i].lowest && wanted <= ranges[i].highest)
      return wantedBitsPerSecond;
    if (wanted < ranges[i].lowest)
      return uint32_t(ranges[i].lowest);
  }
  return uint32_t(ranges[count - 1].highest);
}
