/*
 * Checks how export settings turn into what a container's streams get: codecs, rate blocks, sound
 * figures and header flags, and when the video counts as H.264. GeneralSettings fills the format
 * blocks with differing values, so a result shows which block supplied it. One table-driven test
 * runs through the container ids, and the tests after it change single fields to cover AVI,
 * quality levels and channel limits, and the PSP, FLV and Blu-ray rules. Several reuse one params
 * object across calls, which works because a successful call fills it afresh.
 */
#include "export/settings/output_stream_params.h"

#include <gtest/gtest.h>

#include "export/settings/export_codecs.h"

namespace {

// General-block settings that every container sees; containers that fix their codecs override
// them.
ExportSettings GeneralSettings(uint32_t container) {
  ExportSettings settings;
  settings.containerId = container;
  // VP8 and Vorbis are expected for the general containers alone, so finding them in a result
  // shows that the general block was read.
  settings.videoCodec = kCodecVp8;
  settings.audioCodec = kCodecVorbis;
  settings.audioFormat.bitRateKbps = 96;
  settings.audioFormat.sampleRate = 32000;
  settings.audioFormat.channels = 1;
  // AVI's stereo at 256 kbit/s and 44100 Hz differs from the mono 96 kbit/s and 32000 Hz above, so
  // the two blocks cannot be mistaken for each other. aviVideoChoice keeps its default, for which
  // the table below expects MPEG-4.
  settings.aviSampleRate = 44100;
  settings.aviChannels = 2;
  settings.aviAudioBitRate = 256;
  settings.asfAudioBitRate = 64;
  settings.dvdVideoCodec = kCodecMpeg2Video;
  settings.dvdAudioBitRate = 224;
  settings.mpegVideoCodec = kCodecMpeg1Video;
  settings.mobileVideoCodec = kCodecH263;
  settings.mobileAudioCodec = kCodecAmrNb;
  settings.blurayVideoCodec = kCodecH264;
  settings.blurayAudioCodec = kCodecPcmBluray;
  settings.freeVideoCodec = kCodecTheora;
  settings.freeAudioCodec = kCodecMp2;
  settings.freeSampleRate = 22050;
  return settings;
}

// The result expected for one container id. A sampleRate or channels of 0 leaves the source's own,
// and an audio of 0, as in the GIF row, means no sound codec.
struct ContainerCase {
  uint32_t container;
  uint32_t video;
  uint32_t audio;
  uint32_t audioBitRate;
  uint32_t sampleRate;
  uint8_t channels;
  // Compared with globalHeader and audioGlobalHeader alike; a container that set the two
  // differently would need a second field here.
  uint8_t headerFlags;  // both flags
};

TEST(GetOutputStreamParams, EachContainerGetsItsCodecsRatesAndChannels) {
  // The 48000 Hz of ASF and DVD and the 96000 Hz of Blu-ray match no field that GeneralSettings
  // sets, so these containers do not follow the general 32000. AVI's 256 survives the per-pair
  // count because two channels give 256 / 2 * 2 = 256.
  const ContainerCase cases[] = {
      {kContainerAvi, kCodecMpeg4, kCodecMp3, 256, 44100, 2, 0},
      {kContainerAsf, kCodecWmv2, kCodecWmav2, 64, 48000, 2, 0},
      {kContainerMpegProgram, kCodecMpeg1Video, kCodecMp2, 0, 0, 0, 0},
      {kContainerMobile, kCodecH263, kCodecAmrNb, 0, 0, 0, 0},
      {kContainerMp4, kCodecVp8, kCodecVorbis, 96, 32000, 1, 1},
      {kContainerMov, kCodecVp8, kCodecVorbis, 96, 32000, 1, 1},
      {kContainerFlv, kCodecVp8, kCodecVorbis, 96, 32000, 1, 1},
      {kContainerDvd, kCodecMpeg2Video, kCodecAc3, 224, 48000, 2, 0},
      {kContainerGeneral9, kCodecVp8, kCodecVorbis, 96, 32000, 1, 0},
      {kContainerGeneral10, kCodecVp8, kCodecVorbis, 96, 32000, 1, 0},
      {kContainerAnimatedGif, kCodecGif, 0, 0, 0, 0, 0},
      // DV and AMV get their codecs only; the encode job sets their rates.
      {kContainerDv, kCodecDvVideo, kCodecPcmS16le, 0, 0, 0, 0},
      {kContainerBluray, kCodecH264, kCodecPcmBluray, 0, 96000, 2, 0},
      {kContainerFreeCodecs, kCodecTheora, kCodecMp2, 0, 22050, 0, 0},
      {kContainerMatroska, kCodecVp8, kCodecVorbis, 96, 32000, 1, 1},
      {kContainerOgg, kCodecVp8, kCodecVorbis, 96, 32000, 1, 0},
      {kContainerWebm, kCodecVp8, kCodecVorbis, 96, 32000, 1, 0},
      {kContainerIpod, kCodecVp8, kCodecVorbis, 96, 32000, 1, 1},
      {kContainerDivxAvi, kCodecMpeg4, kCodecAc3, 0, 0, 0, 0},
      {kContainerXvidAvi, kCodecMpeg4, kCodecAc3, 0, 0, 0, 0},
      {kContainerAmv, kCodecAmv, kCodecAdpcmImaAmv, 0, 0, 0, 0},
  };
  for (const ContainerCase& c : cases) {
    SCOPED_TRACE(c.container);
    OutputStreamParams params;
    params.channelLimit = 9;  // filled afresh, not merged
    // A refused container ends the whole test here, since the fields of an unfilled params would
    // tell nothing; the EXPECT lines below let the remaining rows run.
    ASSERT_TRUE(GetOutputStreamParams(GeneralSettings(c.container), &params));
    EXPECT_EQ(params.videoCodec, c.video);
    EXPECT_EQ(params.audioCodec, c.audio);
    EXPECT_EQ(params.audioBitRate, c.audioBitRate);
    EXPECT_EQ(params.sampleRate, c.sampleRate);
    EXPECT_EQ(params.channels, c.channels);
    EXPECT_EQ(params.channelLimit, 0);
    EXPECT_EQ(params.globalHeader, c.headerFlags);
    EXPECT_EQ(params.audioGlobalHeader, c.headerFlags);
  }
  // 8 lies inside the id range yet is refused, 22 is the first id past its end, and 1000 is far
  // outside.
  for (uint32_t container : {8u, 22u, 1000u}) {
    OutputStreamParams params;
    // A marker that differs from the default 0, so that even a reset of params on failure would
    // show.
    params.videoCodec = 77;
    EXPECT_FALSE(GetOutputStreamParams(GeneralSettings(container), &params)) << container;
    EXPECT_EQ(params.videoCodec, 77u) << container;
  }
}

TEST(GetOutputStreamParams, AviFollowsItsBlock) {
  ExportSettings settings = GeneralSettings(kContainerAvi);
  // Two different rates, so that the bit rate in the result tells which of the two AVI rate blocks
  // was copied.
  settings.aviMpeg4Rate.bitRateKbps = 1200;
  settings.aviH264Rate.bitRateKbps = 2400;
  OutputStreamParams params;

  settings.aviVideoChoice = kAviVideoH264;
  ASSERT_TRUE(GetOutputStreamParams(settings, &params));
  EXPECT_EQ(params.videoCodec, kCodecH264);
  EXPECT_EQ(params.videoRate.bitRateKbps, 2400u);
  // HuffYuv takes neither rate block. The 0 expected below also shows that the 2400 of the
  // previous call does not linger in the reused params.
  settings.aviVideoChoice = kAviVideoHuffYuv;
  ASSERT_TRUE(GetOutputStreamParams(settings, &params));
  EXPECT_EQ(params.videoCodec, kCodecHuffYuv);
  EXPECT_EQ(params.videoRate.bitRateKbps, 0u);
  settings.aviVideoChoice = 7;  // unknown choices are MPEG-4
  ASSERT_TRUE(GetOutputStreamParams(settings, &params));
  EXPECT_EQ(params.videoCodec, kCodecMpeg4);
  EXPECT_EQ(params.videoRate.bitRateKbps, 1200u);

  // The bit rate covers all channels; the parameters count it per pair, dividing first.
  settings.aviChannels = 3;
  // 192 / 3 = 64 for one channel, times 2 gives 128 for a pair, while the channel count itself is
  // still reported as 3.
  settings.aviAudioBitRate = 192;
  ASSERT_TRUE(GetOutputStreamParams(settings, &params));
  EXPECT_EQ(params.audioBitRate, 128u);
  EXPECT_EQ(params.channels, 3);
  settings.aviAudioBitRate = 100;  // 100 / 3 * 2, not 200 / 3
  ASSERT_TRUE(GetOutputStreamParams(settings, &params));
  EXPECT_EQ(params.audioBitRate, 66u);
  // With a channel count of 0 there is nothing to divide by, so the bit rate passes through
  // unchanged as 100.
  settings.aviChannels = 0;
  ASSERT_TRUE(GetOutputStreamParams(settings, &params));
  EXPECT_EQ(params.audioBitRate, 100u);

  // A compressor of the user's choice leaves every codec open.
  settings.aviCompressorSource = 1;
  // The call still succeeds: codec 0 is a valid answer here, not a failure. The sample rate is 0
  // as well, although aviSampleRate still holds 44100.
  ASSERT_TRUE(GetOutputStreamParams(settings, &params));
  EXPECT_EQ(params.videoCodec, 0u);
  EXPECT_EQ(params.audioCodec, 0u);
  EXPECT_EQ(params.sampleRate, 0u);
}

TEST(GetOutputStreamParams, GeneralBlocksReadHighQualityLevelsAsThreeAndLimitChannels) {
  ExportSettings settings = GeneralSettings(kContainerMatroska);
  // Both 7 here and 5 for the sound below lie above the last real level, 4, and are read as 3.
  settings.videoRate.qualityLevel = 7;
  settings.videoRate.frameRate = 25;
  settings.audioRate.qualityLevel = 5;
  settings.channelLimit = kChannelLimitMono;
  OutputStreamParams params;
  ASSERT_TRUE(GetOutputStreamParams(settings, &params));
  EXPECT_EQ(params.videoRate.qualityLevel, 3u);
  EXPECT_EQ(params.videoRate.frameRate, 25.0);
  EXPECT_EQ(params.audioRate.qualityLevel, 3u);
  EXPECT_EQ(params.channelLimit, kChannelLimitMono);
  // 4 is the highest level that passes unchanged, so this pins the boundary next to the 5 tested
  // above.
  settings.videoRate.qualityLevel = 4;
  // channelLimit is still set to mono, so the 0 expected below shows that keeping the source's
  // channels outranks the limit.
  settings.keepSourceChannels = 1;
  ASSERT_TRUE(GetOutputStreamParams(settings, &params));
  EXPECT_EQ(params.videoRate.qualityLevel, 4u);
  EXPECT_EQ(params.channelLimit, 0);

  // Outside the general containers the levels and the limit are not the general block's.
  settings.containerId = kContainerAvi;
  // The AVI block's level is copied as it stands: 7 stays 7, where the general block's 7 became 3.
  settings.aviMpeg4Rate.qualityLevel = 7;
  ASSERT_TRUE(GetOutputStreamParams(settings, &params));
  EXPECT_EQ(params.videoRate.qualityLevel, 7u);
  EXPECT_EQ(params.channelLimit, 0);
}

TEST(GetOutputStreamParams, PspFlvAndBlurayVariants) {
  OutputStreamParams params;
  // PSP halves the sound rate unless the video is H.264; each container has its own flag.
  for (uint32_t container : {kContainerMp4, kContainerIpod}) {
    ExportSettings settings = GeneralSettings(container);
    // Replaces the VP8 of GeneralSettings with a codec that the PSP rule applies to.
    settings.videoCodec = kCodecMpeg4;
    (container == kContainerMp4 ? settings.mp4Psp : settings.ipodPsp) = 1;
    ASSERT_TRUE(GetOutputStreamParams(settings, &params));
    // 24000 Hz takes the place of the 32000 Hz in the general block; the H.264 case below keeps
    // the 32000.
    EXPECT_EQ(params.sampleRate, 24000u) << container;
    settings.videoCodec = kCodecH264;
    ASSERT_TRUE(GetOutputStreamParams(settings, &params));
    EXPECT_EQ(params.sampleRate, 32000u) << container;
    // Back to MPEG-4, so that the flag is the one difference from the first check of this loop.
    // With just the other container's flag set, the general 32000 Hz must come through.
    settings.videoCodec = kCodecMpeg4;
    settings.mp4Psp = settings.ipodPsp = 0;
    (container == kContainerMp4 ? settings.ipodPsp : settings.mp4Psp) = 1;
    ASSERT_TRUE(GetOutputStreamParams(settings, &params));
    EXPECT_EQ(params.sampleRate, 32000u) << container;
  }

  ExportSettings flv = GeneralSettings(kContainerFlv);
  // Stereo instead of the mono of GeneralSettings; otherwise the single channel expected for FLV1
  // below would prove nothing.
  flv.audioFormat.channels = 2;
  flv.videoCodec = kCodecH264;
  ASSERT_TRUE(GetOutputStreamParams(flv, &params));
  EXPECT_EQ(params.sampleRate, 44100u);
  EXPECT_EQ(params.channels, 2);
  // H.264 and FLV1 bring sample rates of their own, 44100 and 22050, in place of the general
  // 32000. FLV1 also forces mono, while H.264 keeps the two channels.
  flv.videoCodec = kCodecFlv1;
  ASSERT_TRUE(GetOutputStreamParams(flv, &params));
  EXPECT_EQ(params.sampleRate, 22050u);
  EXPECT_EQ(params.channels, 1);

  ExportSettings bluray = GeneralSettings(kContainerBluray);
  bluray.blurayRate.bitRateKbps = 18000;
  // A decoy in the general rate block: a result of 1 instead of 18000 would mean that the wrong
  // block was read.
  bluray.videoRate.bitRateKbps = 1;
  ASSERT_TRUE(GetOutputStreamParams(bluray, &params));
  EXPECT_EQ(params.videoRate.bitRateKbps, 18000u);
}

// Tests the container's part in the decision: the first pass names H.264 in every codec field set
// below, the second takes it away where it counted.
TEST(IsH264Export, FollowsEachContainersVideoChoice) {
  struct Case {
    uint32_t container;
    bool expected;
  };
  // Every setting names H.264 where it can; the container decides which one counts.
  const Case cases[] = {
      {kContainerAvi, true},       {kContainerAsf, false},       {kContainerMpegProgram, false},
      {kContainerMobile, false},   {kContainerMp4, true},        {kContainerMov, true},
      {kContainerFlv, true},       {kContainerDvd, false},       {8, false},
      {kContainerGeneral9, false}, {kContainerGeneral10, false}, {kContainerAnimatedGif, false},
      {kContainerDv, false},       {kContainerBluray, true},     {kContainerFreeCodecs, false},
      {kContainerMatroska, true},  {kContainerOgg, false},       {kContainerWebm, false},
      {kContainerIpod, true},      {kContainerDivxAvi, false},   {kContainerXvidAvi, false},
      {kContainerAmv, false},
  };
  for (const Case& c : cases) {
    // Built anew for each container, because the end of the loop body overwrites the codec fields.
    ExportSettings settings;
    settings.containerId = c.container;
    settings.videoCodec = kCodecH264;
    settings.blurayVideoCodec = kCodecH264;
    settings.mpegVideoCodec = kCodecH264;
    settings.mobileVideoCodec = kCodecH264;
    settings.dvdVideoCodec = kCodecH264;
    settings.freeVideoCodec = kCodecH264;
    settings.aviVideoChoice = kAviVideoH264;
    EXPECT_EQ(IsH264Export(settings), c.expected) << c.container;
    // Changes just the three fields that can make the answer true. The MPEG, mobile, DVD and
    // free-codec fields still name H.264, so their containers must keep answering false
    // regardless.
    settings.videoCodec = settings.blurayVideoCodec = kCodecHevc;
    settings.aviVideoChoice = kAviVideoMpeg4;
    EXPECT_FALSE(IsH264Export(settings)) << c.container;
  }
  ExportSettings avi;
  avi.aviVideoChoice = kAviVideoH264;
  // The table above leaves this field alone. Set to 1, it outweighs the H.264 choice made on the
  // line before.
  avi.aviCompressorSource = 1;
  EXPECT_FALSE(IsH264Export(avi));
}

}  // namespace
