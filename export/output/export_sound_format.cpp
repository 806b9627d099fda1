/*
 * Works out the format an export's sound encoder is opened with, holding no state.
 * PresetOutputStreamParams supplies the starting values; ComputeExportSoundFormat then combines
 * the filled parameters with the source's rate and channel count. Channels and rate are settled
 * first, because the bit rate and its AAC cap are computed from both.
 */
#include "export/output/export_sound_format.h"

#include <cstdlib>

#include "export/settings/export_codecs.h"

namespace {

constexpr int32_t kAacRates[] = {96000, 88200, 64000, 48000, 44100, 32000,
                                 24000, 22050, 16000, 12000, 11025, 8000};
constexpr int32_t kMaxAacChannels = 6;
// kbit/s per pair of channels of the general block's quality levels 0 to 4.
constexpr uint32_t kQualityKbps[] = {64, 128, 160, 192, 320};
constexpr uint32_t kPresetQualityLevel = 3;
constexpr double kPresetFrameRate = 10.0;
constexpr uint32_t kPresetAudioKbps = 192;
// AAC carries at most this many bits per sample of each channel.
constexpr double kAacMaxBitsPerSample = 4.5;

void PresetRate(ExportRateBlock* block) {
  block->useQuality = 1;
  block->qualityLevel = kPresetQualityLevel;
  block->frameRate = kPresetFrameRate;
}

}  // namespace

OutputStreamParams PresetOutputStreamParams() {
  OutputStreamParams params;
  PresetRate(&params.videoRate);
  PresetRate(&params.audioRate);
  params.audioBitRate = kPresetAudioKbps;
  return params;
}

int32_t SnapAacSampleRate(int32_t rateHz) {
  int32_t best = kAacRates[0];
  for (int32_t rate : kAacRates) {
    // The 64-bit operands keep the subtraction from overflowing. The table descends and the
    // comparison is strict, so a tie keeps the higher rate: 46050 is 1950 away from both 48000 and
    // 44100, and 48000 stays.
    if (std::abs(int64_t(rate) - rateHz) < std::abs(int64_t(best) - rateHz))
      best = rate;
  }
  return best;
}

ExportSoundFormat ComputeExportSoundFormat(const ExportSettings& settings,
                                           const OutputStreamParams& params,
                                           int32_t sourceRateHz,
                                           int32_t sourceChannels) {
  ExportSoundFormat format;
  format.rateHz = params.sampleRate >= 1 ? int32_t(params.sampleRate) : sourceRateHz;
  if (params.channels != 0) {
    format.channels = params.channels;
  } else {
    format.channels = sourceChannels;
    if (params.channelLimit != 0 && params.channelLimit <= sourceChannels)
      format.channels = params.channelLimit;
  }
  const bool aac = params.audioCodec == kCodecAac;
  if (aac) {
    // A negative count also becomes 6, while 0 passes through and ends in a bit rate of 0.
    if (format.channels < 0 || format.channels > kMaxAacChannels)
      format.channels = kMaxAacChannels;
    format.rateHz = SnapAacSampleRate(format.rateHz);
  }
  uint32_t perPair = params.audioBitRate;
  if (IsGeneralContainer(settings.containerId)) {
    perPair = params.audioRate.useQuality
                  ? kQualityKbps[EffectiveQualityLevel(params.audioRate.qualityLevel)]
                  : params.audioRate.bitRateKbps;
  }
  // Halving comes first and drops an odd kbit/s: 129 for 2 channels gives 128.
  int64_t kbps = int64_t(perPair) / 2 * format.channels;
  if (aac) {
    const double cap = double(format.rateHz) * format.channels * kAacMaxBitsPerSample;
    // For 44100 Hz stereo the cap is 396900 bit/s, and the cast drops the fraction, leaving 396.
    if (double(kbps) * 1000 > cap)
      kbps = int64_t(cap / 1000);
  }
  format.kbps = int32_t(kbps);
  return format;
}
