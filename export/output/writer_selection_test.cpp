/*
 * Tables of settings are run through SelectContainerWriter, and the writer type, kind and header
 * reserve are compared with the expected ones. Small builders fill the fields that matter for one
 * container and leave the rest at their defaults. The main table also holds two related questions
 * of the export set-up to the same rows, so a changed rule has to agree with them. The last test
 * follows the default conversion settings from the writer choice to the stream parameters.
 */
#include "export/output/writer_selection.h"

#include <gtest/gtest.h>

#include "export/output/export_components.h"
#include "export/settings/export_codecs.h"
#include "export/settings/output_stream_params.h"
#include "export/settings/rate_tables.h"

namespace {

// For containers whose codecs are in the general fields; Blu-ray, AVI and DVD have builders of
// their own because their choices are kept in separate fields.
ExportSettings General(uint32_t container, uint32_t video, uint32_t audio) {
  ExportSettings settings;
  settings.containerId = container;
  settings.videoCodec = video;
  settings.audioCodec = audio;
  return settings;
}

// The HD flag decides which codec pair the M2TS rule accepts, so the same codecs can give
// different writers.
ExportSettings Bluray(bool hd, uint32_t video, uint32_t audio) {
  ExportSettings settings;
  settings.containerId = kContainerBluray;
  settings.blurayHd = hd ? 1 : 0;
  settings.blurayVideoCodec = video;
  settings.blurayAudioCodec = audio;
  return settings;
}

// The AVI writer needs both values to fit: the H.264 choice and a compressor source of 0.
ExportSettings Avi(uint32_t choice, uint32_t compressorSource) {
  ExportSettings settings;
  settings.containerId = kContainerAvi;
  settings.aviVideoChoice = choice;
  settings.aviCompressorSource = compressorSource;
  return settings;
}

ExportSettings Dvd(uint32_t video) {
  ExportSettings settings;
  settings.containerId = kContainerDvd;
  settings.dvdVideoCodec = video;
  return settings;
}

// The last field is independent of the writer type: MOV with MPEG-4 has a writer and needs FFmpeg,
// while uncompressed AVI has no writer and does not need it.
struct SelectionCase {
  const char* what;
  ExportSettings settings;
  WriterType type;
  int32_t kind;
  bool needsFfmpeg;  // the own-writer path still needs the FFmpeg component
};

// The own-writer questions of the export set-up answer from the same table.
TEST(SelectContainerWriter, FirstMatchingRuleDecides) {
  // Several rows miss a rule by one value to show where they land. MP4 with AC-3 sound goes to the
  // FFmpeg muxer writer when the video is H.264, but to none when it is HEVC, since the later
  // general rule takes H.264 alone.
  const SelectionCase cases[] = {
      {"Blu-ray SD MPEG-2 AC-3", Bluray(false, kCodecMpeg2Video, kCodecAc3), WriterType::kM2ts,
       kWriterKindM2ts, true},
      {"Blu-ray HD H.264 PCM", Bluray(true, kCodecH264, kCodecPcmBluray), WriterType::kM2ts,
       kWriterKindM2ts, true},
      {"Blu-ray HD H.264 AC-3", Bluray(true, kCodecH264, kCodecAc3), WriterType::kFfmpegMuxer,
       kWriterKindMp4Family, true},
      {"Blu-ray SD H.264 PCM", Bluray(false, kCodecH264, kCodecPcmBluray), WriterType::kFfmpegMuxer,
       kWriterKindMp4Family, true},
      {"Blu-ray HD MPEG-2 AC-3", Bluray(true, kCodecMpeg2Video, kCodecAc3), WriterType::kNone,
       kWriterKindNone, true},
      {"AVI H.264", Avi(kAviVideoH264, 0), WriterType::kAvi, kWriterKindAvi, false},
      {"AVI MPEG-4", Avi(kAviVideoMpeg4, 0), WriterType::kNone, kWriterKindNone, true},
      {"uncompressed AVI", Avi(kAviVideoH264, 1), WriterType::kNone, kWriterKindNone, false},
      {"MP4 H.264 AAC", General(kContainerMp4, kCodecH264, kCodecAac), WriterType::kMp4,
       kWriterKindMp4Family, false},
      {"MP4 HEVC MP3", General(kContainerMp4, kCodecHevc, kCodecMp3), WriterType::kMp4,
       kWriterKindMp4Family, false},
      {"MP4 H.264 AC-3", General(kContainerMp4, kCodecH264, kCodecAc3), WriterType::kFfmpegMuxer,
       kWriterKindMp4Family, true},
      {"MP4 MPEG-4 AAC", General(kContainerMp4, kCodecMpeg4, kCodecAac), WriterType::kNone,
       kWriterKindNone, true},
      {"MP4 HEVC AC-3", General(kContainerMp4, kCodecHevc, kCodecAc3), WriterType::kNone,
       kWriterKindNone, true},
      {"MOV MPEG-4 AAC", General(kContainerMov, kCodecMpeg4, kCodecAac), WriterType::kMov,
       kWriterKindMp4Family, true},
      {"MOV HEVC MP3", General(kContainerMov, kCodecHevc, kCodecMp3), WriterType::kMov,
       kWriterKindMp4Family, false},
      {"MOV H.264 Vorbis", General(kContainerMov, kCodecH264, kCodecVorbis),
       WriterType::kFfmpegMuxer, kWriterKindMp4Family, true},
      {"Matroska H.264", General(kContainerMatroska, kCodecH264, kCodecVorbis),
       WriterType::kFfmpegMuxer, kWriterKindMp4Family, true},
      {"iPod H.264 AAC", General(kContainerIpod, kCodecH264, kCodecAac), WriterType::kFfmpegMuxer,
       kWriterKindMp4Family, true},
      {"WebM VP9", General(kContainerWebm, kCodecVp9, kCodecVorbis), WriterType::kNone,
       kWriterKindNone, true},
      {"DVD MPEG-2", Dvd(kCodecMpeg2Video), WriterType::kVob, kWriterKindVob, true},
      {"DVD MPEG-1", Dvd(kCodecMpeg1Video), WriterType::kNone, kWriterKindNone, true},
      {"container 8", General(8, kCodecH264, kCodecAac), WriterType::kNone, kWriterKindNone, false},
      {"container 22", General(22, kCodecH264, kCodecAac), WriterType::kNone, kWriterKindNone,
       false},
  };
  for (const SelectionCase& c : cases) {
    const WriterSelection selection = SelectContainerWriter(c.settings);
    EXPECT_EQ(selection.type, c.type) << c.what;
    EXPECT_EQ(selection.kind, c.kind) << c.what;
    // The FFmpeg muxer writer counts as an own writer here, so any type but none has to answer
    // true.
    EXPECT_EQ(CanUseOwnWriters(c.settings), c.type != WriterType::kNone) << c.what;
    EXPECT_EQ(NeedsFfmpegComponent(c.settings), c.needsFfmpeg) << c.what;
  }
}

TEST(SelectContainerWriter, MoovReserveOnlyForMp4AndMovWithExpectedFrames) {
  struct Case {
    ExportSettings settings;
    uint32_t frames;
    uint32_t reserve;
  };
  // The reserve is 36 bytes per frame plus 2000: 100 frames give 5600 and one frame gives 2036.
  // Zero frames give 0 and not 2000. Matroska and AVI stay at 0 with 100 frames because the
  // selection sets a reserve just for the MP4 and MOV writers.
  const Case cases[] = {
      {General(kContainerMp4, kCodecH264, kCodecAac), 0, 0},
      {General(kContainerMp4, kCodecH264, kCodecAac), 100, 5600},
      {General(kContainerMov, kCodecMpeg4, kCodecMp3), 1, 2036},
      {General(kContainerMatroska, kCodecH264, kCodecAac), 100, 0},
      {Avi(kAviVideoH264, 0), 100, 0},
      // 36 x frames + 2000 past 32 bits keeps the largest reserve rather than wrapping.
      {General(kContainerMp4, kCodecH264, kCodecAac), 0xFFFFFFFF, 0xFFFFFFFF},
  };
  // Taken by value, since the frame count is written into the settings and the table is const.
  for (Case c : cases) {
    c.settings.expectedFrameCount = c.frames;
    EXPECT_EQ(SelectContainerWriter(c.settings).moovReserve, c.reserve)
        << c.settings.containerId << " " << c.frames;
  }
}

TEST(SelectContainerWriter, TheProgramsConversionsGoToTheMp4Writer) {
  const ExportSettings settings = DefaultConversionSettings();
  const WriterSelection selection = SelectContainerWriter(settings);
  EXPECT_EQ(selection.type, WriterType::kMp4);
  // Follows from the expected frame count of 0 that is checked further down.
  EXPECT_EQ(selection.moovReserve, 0u);
  OutputStreamParams params;
  // Stops the test on failure, because the checks below would then read parameters that were not
  // filled in.
  ASSERT_TRUE(GetOutputStreamParams(settings, &params));
  EXPECT_EQ(params.videoCodec, kCodecH264);
  EXPECT_EQ(params.audioCodec, kCodecAac);
  EXPECT_TRUE(params.videoRate.useQuality);
  // The quality level is not the encoder's number itself; the lookup for the codec turns it into
  // 23 for H.264.
  EXPECT_EQ(GetQualityForCodec(params.videoCodec, params.videoRate.qualityLevel), 23u);
  // Sound goes by bit rate where video goes by quality, so the 128 below is the value in force.
  EXPECT_FALSE(params.audioRate.useQuality);
  EXPECT_EQ(params.audioRate.bitRateKbps, 128u);
  // The source's channels and sample rate, and its frame rate.
  EXPECT_EQ(params.channels, 0);
  EXPECT_EQ(params.channelLimit, 0);
  EXPECT_EQ(params.sampleRate, 0u);
  EXPECT_EQ(params.videoRate.frameRate, 0.0);
  EXPECT_EQ(settings.useRateConversion, 0);
  EXPECT_EQ(settings.expectedFrameCount, 0u);
  EXPECT_TRUE(IsH264Export(settings));
}

}  // namespace
