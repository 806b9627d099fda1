// The subtitle encoder: which items become packets when, and a DVD export through the output
// set-up whose sub-pictures ffprobe lists and libavcodec's decoder shows at their times.

#include "export/subtitles/subtitle_encoder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/settings/settings_registry.h"
#include "core/threads/default_wait.h"
#include "export/output/export_output.h"
#include "export/output/stream_openers.h"
#include "export/settings/export_codecs.h"
#include "export/subtitles/sub_picture_decoder_for_testing.h"
#include "export/vob/dvd_settings_for_testing.h"
#include "image/format/pixel_formats.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/temp_home.h"
#include "tests/support/yuv_frames_for_testing.h"
#include "video/ffmpeg/ffmpeg_library.h"

namespace {

using tarvel::test::PaintMovingYuvFrame;
using tarvel::test::RunTool;
using tarvel::test::TempPath;

constexpr int32_t kWidth = 720;
constexpr int32_t kHeight = 576;

// {x, y, width, height} of a patch of ink.
using Box = std::array<int, 4>;

// A bitmap item of the frame's size, clear but for `ink` drawn in values 1-3.
ExportSubtitleItem BitmapItem(int64_t startMs, int64_t endMs, const Box& ink) {
  ExportSubtitleItem item;
  item.startMs = startMs;
  item.endMs = endMs;
  item.hasBitmap = true;
  item.bitmap = std::make_unique<LImageBuffer>();
  EXPECT_TRUE(
      item.bitmap->AllocateStore(LImageFormat::Make(kImageFormat8Bit, kWidth, kHeight), 0, 0, 0));
  uint8_t* pixels = item.bitmap->GetWritablePlane();
  const uint64_t pitch = item.bitmap->GetFormat().rowStride;
  for (int y = 0; y < kHeight; ++y)
    memset(pixels + y * pitch, 0, size_t(kWidth));
  for (int y = ink[1]; y < ink[1] + ink[3]; ++y)
    for (int x = ink[0]; x < ink[0] + ink[2]; ++x)
      pixels[y * pitch + uint64_t(x)] = uint8_t(1 + (x + y) % 3);
  return item;
}

ExportSubtitleItem TextItem(int64_t startMs, int64_t endMs, const char* text) {
  ExportSubtitleItem item;
  item.startMs = startMs;
  item.endMs = endMs;
  item.text = text;
  return item;
}

DecodedSubPicture DecodePacket(const EncodedPacket& packet) {
  return DecodeSubPictureForTesting(std::vector<uint8_t>(packet.data, packet.data + packet.size));
}

class SubtitleEncoderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!FfmpegLibrary::Instance()->api.avcodec_open2)
      GTEST_SKIP() << "no FFmpeg";
    ExportSubtitleTrack bitmaps;
    bitmaps.kind = kSubtitleBitmap;
    bitmaps.items.push_back(BitmapItem(100, 900, {100, 500, 200, 30}));
    bitmaps.items.push_back(TextItem(1000, 1100, "no picture"));  // no bitmap: passed over
    bitmaps.items.push_back(BitmapItem(1200, 2000, {300, 520, 50, 10}));
    source.tracks.push_back(std::move(bitmaps));
    ExportSubtitleTrack words;
    words.kind = kSubtitleText;
    words.items.push_back(TextItem(0, 500, "Hello"));
    source.tracks.push_back(std::move(words));
  }

  ExportSubtitleSource source;
};

TEST_F(SubtitleEncoderTest, ItemsBecomePacketsOnceTheyAreDue) {
  const int32_t codecsBefore = GetFfmpegOpenCodecCount();
  {
    SubtitleEncoder encoder(&source);
    ASSERT_TRUE(OpenSubtitleMuxer(kWidth, kHeight, &encoder));
    EXPECT_EQ(encoder.GetTrackCount(), 2u);
    EXPECT_EQ(GetFfmpegOpenCodecCount(), codecsBefore + 2);

    EncodedPacket packet;
    // Not started yet: nothing, and the item stays pending.
    EXPECT_FALSE(encoder.EncodeAt(0, 99, &packet));
    ASSERT_TRUE(encoder.EncodeAt(0, 100, &packet));
    EXPECT_EQ(packet.timeBaseNum, 1);
    EXPECT_EQ(packet.timeBaseDen, 90000);
    EXPECT_EQ(packet.presentationTime, 9000);
    EXPECT_EQ(packet.flags, kPacketKeyFrame);
    const DecodedSubPicture first = DecodePacket(packet);
    EXPECT_EQ(VisibleSubPictureBox(first), (Box{100, 500, 200, 30}));
    // Shown for the item's 800 ms, to the sequence clock's next tick.
    EXPECT_EQ(first.endMs, 807u);
    // Done: the same time gives nothing more.
    EXPECT_FALSE(encoder.EncodeAt(0, 100, &packet));
    // The done item and the item without a bitmap are passed over to the track's third item.
    ASSERT_TRUE(encoder.EncodeAt(0, 1300, &packet));
    EXPECT_EQ(packet.presentationTime, 1200 * 90);
    EXPECT_EQ(VisibleSubPictureBox(DecodePacket(packet)), (Box{300, 520, 50, 10}));
    EXPECT_FALSE(encoder.EncodeAt(0, 5000, &packet));
    // Text items give no packet; tracks beyond the source give none either.
    EXPECT_FALSE(encoder.EncodeAt(1, 600, &packet));
    EXPECT_FALSE(encoder.EncodeAt(2, 600, &packet));
  }
  EXPECT_EQ(GetFfmpegOpenCodecCount(), codecsBefore);
}

// The band of the frame that sub-pictures cover comes from the user's settings; ink outside it
// is cut off.
TEST_F(SubtitleEncoderTest, TheSettingsChooseTheBand) {
  SettingsRegistry::SetUserInt("VideoOutput", "SubtitleStartY", 510);
  SettingsRegistry::SetUserInt("VideoOutput", "SubtitleEndY", 560);
  SubtitleEncoder encoder(&source);
  ASSERT_TRUE(OpenSubtitleMuxer(kWidth, kHeight, &encoder));
  EncodedPacket packet;
  ASSERT_TRUE(encoder.EncodeAt(0, 100, &packet));
  const DecodedSubPicture decoded = DecodePacket(packet);
  EXPECT_EQ((Box{decoded.x, decoded.y, decoded.width, decoded.height}), (Box{0, 510, kWidth, 50}));
  EXPECT_EQ(VisibleSubPictureBox(decoded), (Box{100, 510, 200, 20}));
}

// A DVD export of 3 s with a bitmap track: the file carries a DVD subtitle stream whose units
// show each item's ink from the item's start (to within a frame of the video's clock).
TEST_F(SubtitleEncoderTest, ADvdExportCarriesTheSubPictures) {
  const std::string folder = TempPath("dvd");
  mkdir(folder.c_str(), 0700);
  const std::string path = folder + "/VTS_01_1.VOB";
  VideoFrameDescription format;
  format.format = LImageFormat::Make(kImageFormatYuv420, kWidth, kHeight);
  format.frameRate = 25;
  LDefaultWait wait;
  LVideoSink video{kSinkFailed};
  LSoundSink sound;
  const ExportSettings settings = DvdSettingsForTesting();
  CreateEncoderOutput(&wait, path.c_str(), format, 48000, 2, settings, &video, &sound, nullptr,
                      &source);
  ASSERT_FALSE(video.Get()->HasError());
  ASSERT_FALSE(sound->HasError());
  LImageBuffer frame;
  std::vector<float> block(1920 * 2, 0.0f);
  for (int i = 0; i < 75; ++i) {
    ASSERT_TRUE(PaintMovingYuvFrame(frame, kWidth, kHeight, i));
    ASSERT_TRUE(video.WriteFrame(frame, i * 40));
    sound->Write(block.data(), 1920);
  }
  EXPECT_TRUE(video.Get()->Finish());
  EXPECT_TRUE(FinishSink(sound));
  video.Reset();
  sound.Reset();

  std::string out;
  ASSERT_EQ(RunTool({"ffprobe", "-v", "error", "-show_entries", "stream=codec_name,id,start_time",
                     "-of", "csv=p=0", path},
                    &out),
            0);
  double videoStart = -1;
  int subtitleStreams = 0;
  std::istringstream streams(out);
  for (std::string line; std::getline(streams, line);) {
    if (line.rfind("mpeg2video,", 0) == 0)
      videoStart = atof(line.c_str() + line.find(',', strlen("mpeg2video,")) + 1);
    // Sub-pictures ride in private stream 1 as its sub-stream 0x20.
    subtitleStreams += line.rfind("dvd_subtitle,0x20,", 0) == 0 ? 1 : 0;
  }
  ASSERT_EQ(subtitleStreams, 1) << out;
  ASSERT_GE(videoStart, 0) << out;

  out.clear();
  ASSERT_EQ(RunTool({"ffprobe", "-v", "error", "-select_streams", "s", "-show_entries",
                     "packet=pts_time", "-of", "csv=p=0", path},
                    &out),
            0);
  std::vector<double> times;
  std::istringstream packets(out);
  for (std::string line; std::getline(packets, line);)
    times.push_back(atof(line.c_str()) - videoStart);
  ASSERT_EQ(times.size(), 2u) << out;
  // The writer stamps a unit with the clock of the video written so far, which the encoder's delay
  // keeps up to two frames behind the frame that brought the item.
  EXPECT_NEAR(times[0], 0.1, 0.081) << out;
  EXPECT_NEAR(times[1], 1.2, 0.081) << out;

  // The stream's units back to back, each opening with its own length.
  std::string units;
  ASSERT_EQ(RunTool({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-map", "0:s", "-c", "copy",
                     "-f", "data", "-"},
                    &units),
            0);
  std::vector<Box> boxes;
  std::vector<uint32_t> ends;
  for (size_t at = 0; at + 2 <= units.size();) {
    const size_t length = size_t(uint8_t(units[at])) << 8 | uint8_t(units[at + 1]);
    ASSERT_GT(length, 0u);
    ASSERT_LE(at + length, units.size());
    const DecodedSubPicture decoded = DecodeSubPictureForTesting(
        std::vector<uint8_t>(units.begin() + long(at), units.begin() + long(at + length)));
    boxes.push_back(VisibleSubPictureBox(decoded));
    ends.push_back(decoded.endMs);
    at += length;
  }
  EXPECT_EQ(boxes, (std::vector<Box>{{100, 500, 200, 30}, {300, 520, 50, 10}}));
  // Each shows for its item's 800 ms.
  EXPECT_EQ(ends, (std::vector<uint32_t>{807, 807}));
}

// A container the program's own writers do not make: the encode job takes the tracks over.
TEST_F(SubtitleEncoderTest, TheEncodeJobTakesTheTracksOver) {
  const std::string path = TempPath("titled.mkv");
  VideoFrameDescription format;
  format.format = LImageFormat::Make(kImageFormatYuv420, kWidth, kHeight);
  format.frameRate = 25;
  ExportSettings settings;
  settings.containerId = kContainerMatroska;
  settings.videoCodec = kCodecMpeg4;
  settings.audioCodec = kCodecNone;
  settings.videoRate.useQuality = 1;
  settings.videoRate.qualityLevel = 2;
  LDefaultWait wait;
  LVideoSink video{kSinkFailed};
  LSoundSink sound;
  CreateEncoderOutput(&wait, path.c_str(), format, 48000, 2, settings, &video, &sound, nullptr,
                      &source);
  ASSERT_FALSE(video.Get()->HasError());
  LImageBuffer frame;
  for (int i = 0; i < 40; ++i) {
    ASSERT_TRUE(PaintMovingYuvFrame(frame, kWidth, kHeight, i));
    ASSERT_TRUE(video.WriteFrame(frame, i * 40));
  }
  EXPECT_TRUE(video.Get()->Finish());
  (void)FinishSink(sound);  // a sound stream the settings leave out, when there is one
  video.Reset();
  sound.Reset();
  std::string out;
  RunTool({"ffprobe", "-v", "error", "-count_packets", "-select_streams", "s", "-show_entries",
           "stream=codec_name,nb_read_packets", "-of", "csv=p=0", path},
          &out);
  EXPECT_EQ(out, "dvd_subtitle,2\nsubrip,1\n");
}

}  // namespace
