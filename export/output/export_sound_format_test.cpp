/*
 * Checks the AAC rate snapping by itself, then the whole path from export settings to sound format
 * for an MP4 with H.264 and AAC. FormatFor presets the parameters, lets GetOutputStreamParams fill
 * them from the settings and then computes, so these tests depend on that function too.
 */
#include "export/output/export_sound_format.h"

#include <gtest/gtest.h>

#include "export/settings/export_codecs.h"

namespace {

ExportSettings Mp4Aac() {
  ExportSettings settings;
  settings.containerId = kContainerMp4;
  settings.videoCodec = kCodecH264;
  settings.audioCodec = kCodecAac;
  return settings;
}

ExportSoundFormat FormatFor(const ExportSettings& settings, int32_t rateHz, int32_t channels) {
  OutputStreamParams params = PresetOutputStreamParams();
  EXPECT_TRUE(GetOutputStreamParams(settings, &params));
  return ComputeExportSoundFormat(settings, params, rateHz, channels);
}

TEST(ExportSoundFormat, AacRatesSnapToTheNearestWithTheHigherOnATie) {
  // 46050 lies exactly midway between two rates and 46049 just below the middle; 7000 and 200000
  // lie outside the table and take its ends.
  const struct {
    int32_t in;
    int32_t out;
  } cases[] = {{50000, 48000},  {46050, 48000}, {46049, 44100}, {44100, 44100}, {7000, 8000},
               {200000, 96000}, {11500, 11025}, {92000, 88200}, {92100, 96000}};
  for (const auto& c : cases)
    EXPECT_EQ(SnapAacSampleRate(c.in), c.out) << c.in;
}

TEST(ExportSoundFormat, AacChannelsRateAndBitRate) {
  ExportSettings settings = Mp4Aac();
  settings.audioRate.useQuality = 0;
  settings.audioRate.bitRateKbps = 128;

  // 128 / 2 * 6 gives 384, well under the cap of 1296 for six channels at 48000 Hz.
  ExportSoundFormat format = FormatFor(settings, 50000, 8);
  EXPECT_EQ(format.rateHz, 48000);
  EXPECT_EQ(format.channels, 6);
  EXPECT_EQ(format.kbps, 384);  // per pair of channels

  settings.audioRate.bitRateKbps = 512;
  format = FormatFor(settings, 48000, 2);
  EXPECT_EQ(format.kbps, 432);  // at most 4.5 bits a sample

  // The quality table of the general block: level 3 is 192 kbit/s a pair.
  settings.audioRate.useQuality = 1;
  settings.audioRate.qualityLevel = 3;
  // An odd channel count: 192 / 2 * 3 is 288, below the cap of 648.
  format = FormatFor(settings, 48000, 3);
  EXPECT_EQ(format.kbps, 288);
}

TEST(ExportSoundFormat, ChannelsComeFromTheParametersOrTheLimitedSource) {
  ExportSettings settings = Mp4Aac();
  settings.audioRate.useQuality = 1;
  settings.channelLimit = kChannelLimitStereo;
  EXPECT_EQ(FormatFor(settings, 44100, 5).channels, 2);
  EXPECT_EQ(FormatFor(settings, 44100, 1).channels, 1);  // the limit is above the source's
  // An explicit count and rate win over the source's, although the stereo limit is still set.
  settings.audioFormat.channels = 1;
  settings.audioFormat.sampleRate = 22050;
  const ExportSoundFormat format = FormatFor(settings, 44100, 5);
  EXPECT_EQ(format.channels, 1);
  EXPECT_EQ(format.rateHz, 22050);
}

}  // namespace
