// The FFmpeg input file's video side over files made by ffmpeg: protected content, the conversion
// step, the first frame's format, decoded frame times, and SWF durations.
#include "video/media/ffmpeg_input_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/settings/settings_registry.h"
#include "image/buffer/image_buffer.h"
#include "image/format/image_format.h"
#include "image/format/pixel_formats.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/temp_home.h"
#include "video/media/ffmpeg_decoder_setup.h"
#include "video/media/ffmpeg_frame_reader.h"
#include "video/media/ffmpeg_media_file.h"
#include "video/media/media_fixtures_for_testing.h"
#include "video/source/video_frame.h"

namespace {

using tarvel::test::ReadFileBytes;
using tarvel::test::RunFfmpeg;
using tarvel::test::TempPath;
using tarvel::test::WriteFileBytes;

// `frames` frames of ffmpeg's test picture at 32x24 and 25 fps, encoded with `codecArgs`.
std::string MakeVideo(const std::string& name,
                      const std::vector<std::string>& codecArgs,
                      int frames = 10) {
  const std::string path = TempPath(name);
  std::vector<std::string> args = {
      "-f", "lavfi", "-i", "testsrc=size=32x24:rate=25", "-frames:v", std::to_string(frames)};
  args.insert(args.end(), codecArgs.begin(), codecArgs.end());
  args.push_back(path);
  EXPECT_TRUE(RunFfmpeg(args)) << name;
  return path;
}

// The first frame of `path` as ffmpeg converts it to `pixelFormat` with fast bilinear scaling.
std::vector<uint8_t> FfmpegFirstFrame(const std::string& path, const std::string& pixelFormat) {
  const std::string out = TempPath("first.raw");
  EXPECT_TRUE(RunFfmpeg({"-i", path, "-frames:v", "1", "-sws_flags", "fast_bilinear", "-f",
                         "rawvideo", "-pix_fmt", pixelFormat, out}));
  return ReadFileBytes(out);
}

// The rows of the picture's main plane, `rowBytes` of each.
std::vector<uint8_t> MainPlane(const LImageBuffer& image, size_t rowBytes) {
  std::vector<uint8_t> bytes;
  const LImageFormat& format = image.GetFormat();
  for (int y = 0; y < format.height; ++y) {
    const uint8_t* row = image.GetPlane() + uint64_t(y) * format.rowStride;
    bytes.insert(bytes.end(), row, row + rowBytes);
  }
  return bytes;
}

// "red", "blue" or "other": the colour of the BGRA picture's pixel at (`x`, `y`).
std::string ColourAt(const LImageBuffer& bgra, int x, int y) {
  const uint8_t* pixel =
      bgra.GetPlane() + uint64_t(y) * bgra.GetFormat().rowStride + uint64_t(x) * 4;
  if (pixel[2] > 200 && pixel[0] < 60)
    return "red";
  if (pixel[0] > 200 && pixel[2] < 60)
    return "blue";
  return "other";
}

TEST(FfmpegInputFile, ProtectedSampleEntryGivesErrorCode10) {
  const std::string path = MakeVideo("clip.mp4", {"-c:v", "libx264", "-pix_fmt", "yuv420p"});
  std::vector<uint8_t> bytes = ReadFileBytes(path);
  // The sample entry inside the sample description ("avc1" is also a brand of the file type).
  const std::string stsd = "stsd", avc1 = "avc1";
  auto at = std::search(bytes.begin(), bytes.end(), stsd.begin(), stsd.end());
  at = std::search(at, bytes.end(), avc1.begin(), avc1.end());
  ASSERT_NE(at, bytes.end());
  std::copy_n("drmi", 4, at);
  const std::string protectedPath = TempPath("protected.mp4");
  ASSERT_TRUE(WriteFileBytes(protectedPath, bytes));

  auto file = MakeCounted<FfmpegMediaFile>();
  ASSERT_TRUE(file->Open(protectedPath.c_str()));
  LVideoSource video = file->OpenVideoStream();
  EXPECT_TRUE(video.HasError());
  EXPECT_EQ(video.Get()->GetError(), 10);
  EXPECT_EQ(video.Get()->GetFormat().formatId, kImageFormatNone);
  EXPECT_EQ(file->GetVideoContext(), nullptr);

  // The same file unpatched opens its decoder.
  auto plain = MakeCounted<FfmpegMediaFile>();
  ASSERT_TRUE(plain->Open(path.c_str()));
  EXPECT_FALSE(plain->OpenVideoStream().HasError());
  EXPECT_EQ(plain->GetOutputFormat().formatId, kImageFormatYuv420);
  EXPECT_FALSE(plain->ConvertsPictures());
}

TEST(FfmpegInputFile, OpenRefusesWhatFfmpegShouldNotSee) {
  auto file = MakeCounted<FfmpegMediaFile>();
  EXPECT_FALSE(file->Open(TempPath("missing.mp4").c_str()));
  EXPECT_FALSE(file->Open(MakeVideo("image.tif", {"-c:v", "tiff"}, 1).c_str()));
  const std::string path = MakeVideo("twice.mkv", {"-c:v", "mpeg4"});
  ASSERT_TRUE(file->Open(path.c_str()));
  EXPECT_FALSE(file->Open(path.c_str()));  // already open
}

TEST(FfmpegInputFile, RawVideoAlwaysGoesThroughTheConversion) {
  struct Case {
    const char* pixelFormat;  // of the raw file
    int32_t outputFormat;
    const char* oraclePixelFormat;
    size_t bytesPerPixel;
  } cases[] = {
      {"yuv420p", kImageFormatYuv420, "yuv420p", 1},  // mapped directly, still converted
      {"bgr24", kImageFormatBgr24, "bgr24", 3},
      {"yuv420p10le", kImageFormatBgra32, "bgra", 4},  // no image format of its own
  };
  for (const Case& c : cases) {
    SettingsRegistry::DeleteValue(kSettingsCurrentUser, "UsageStatsChoice", "FMTP10LE");
    const std::string path = MakeVideo(std::string("raw_") + c.pixelFormat + ".nut",
                                       {"-c:v", "rawvideo", "-pix_fmt", c.pixelFormat}, 3);
    auto reader = MakeCounted<FfmpegFrameReader>();
    ASSERT_TRUE(reader->Open(path.c_str())) << c.pixelFormat;
    LVideoSource video = reader->OpenVideoStream();
    ASSERT_FALSE(video.HasError()) << c.pixelFormat;
    EXPECT_TRUE(reader->ConvertsPictures()) << c.pixelFormat;
    ASSERT_TRUE(reader->PrimeDecoder()) << c.pixelFormat;
    const LImageFormat& format = reader->GetOutputFormat();
    EXPECT_EQ(format.formatId, c.outputFormat) << c.pixelFormat;
    EXPECT_TRUE(format.IsValid()) << c.pixelFormat;
    EXPECT_EQ(format.width, 32);
    EXPECT_EQ(format.height, 24);
    EXPECT_EQ(video.Get()->GetFormat(), format) << "priming hands the format to the source";

    // The first picture, read by a reader that is not primed, is ffmpeg's conversion of it.
    auto first = MakeCounted<FfmpegFrameReader>();
    ASSERT_TRUE(first->Open(path.c_str()));
    ASSERT_FALSE(first->OpenVideoStream().HasError());
    VideoFrame frame;
    ASSERT_TRUE(first->ReadFrame(&frame)) << c.pixelFormat;
    EXPECT_EQ(frame.time, 0);
    const std::vector<uint8_t> expected = FfmpegFirstFrame(path, c.oraclePixelFormat);
    const std::vector<uint8_t> actual = MainPlane(frame.image, 32 * c.bytesPerPixel);
    ASSERT_EQ(actual.size(), size_t(32 * 24) * c.bytesPerPixel);
    ASSERT_GE(expected.size(), actual.size());
    int worst = 0;
    for (size_t i = 0; i < actual.size(); ++i)
      worst = std::max(worst, std::abs(int(actual[i]) - int(expected[i])));
    EXPECT_LE(worst, 2) << c.pixelFormat;

    char counted[SettingsRegistry::kValueSize];
    const bool recorded = SettingsRegistry::GetString(kSettingsCurrentUser, "UsageStatsChoice",
                                                      "FMTP10LE", "", counted);
    EXPECT_EQ(recorded, c.outputFormat == kImageFormatBgra32) << c.pixelFormat;
    if (recorded) {
      EXPECT_STREQ(counted, "1");
    }
  }
}

TEST(FfmpegFrameReader, DeliversEveryFrameWithItsTimeThenEnds) {
  // B-frames where the container keeps presentation times; AVI keeps decoding order only.
  const std::pair<const char*, const char*> files[] = {
      {"frames.mp4", "2"}, {"frames.mkv", "2"}, {"frames.avi", "0"}};
  for (const auto& [name, bFrames] : files) {
    const std::string path = MakeVideo(name, {"-c:v", "mpeg4", "-bf", bFrames, "-g", "5"});
    auto reader = MakeCounted<FfmpegFrameReader>();
    ASSERT_TRUE(reader->Open(path.c_str())) << name;
    ASSERT_FALSE(reader->OpenVideoStream().HasError()) << name;
    EXPECT_EQ(reader->GetFrameRate(), 25.0) << name;
    EXPECT_EQ(reader->GetDurationMs(), 400) << name;
    std::vector<int64_t> times;
    VideoFrame frame;
    while (reader->ReadFrame(&frame)) {
      times.push_back(frame.time);
      EXPECT_TRUE(frame.image.IsValid());
    }
    EXPECT_EQ(times, (std::vector<int64_t>{0, 40, 80, 120, 160, 200, 240, 280, 320, 360})) << name;
  }
}

// A stream whose pictures shrink part way (two MJPEG clips joined; 4:4:4 JPEG goes through the
// conversion): the smaller pictures are converted whole and scaled up to the stream's size, as
// ffmpeg scales them, instead of being read as if they had the first pictures' size.
TEST(FfmpegFrameReader, PicturesThatChangeSizeAreScaledToTheStreamsSize) {
  const std::string big = MakeVideo("big.mkv", {"-c:v", "mjpeg", "-pix_fmt", "yuvj444p"}, 3);
  const std::string small = TempPath("small.mkv");
  ASSERT_TRUE(RunFfmpeg({"-f", "lavfi", "-i", "testsrc=size=16x12:rate=25", "-frames:v", "3",
                         "-c:v", "mjpeg", "-pix_fmt", "yuvj444p", small}));
  const std::string list = TempPath("joined.txt");
  const std::string listText = "file '" + big + "'\nfile '" + small + "'\n";
  ASSERT_TRUE(WriteFileBytes(list, std::vector<uint8_t>(listText.begin(), listText.end())));
  const std::string joined = TempPath("joined.mkv");
  ASSERT_TRUE(RunFfmpeg({"-f", "concat", "-safe", "0", "-i", list, "-c", "copy", joined}));
  const std::string oracle = TempPath("small_scaled.raw");
  ASSERT_TRUE(RunFfmpeg({"-i", small, "-frames:v", "1", "-vf", "scale=32:24:flags=fast_bilinear",
                         "-f", "rawvideo", "-pix_fmt", "bgra", oracle}));
  const std::vector<uint8_t> expected = ReadFileBytes(oracle);
  ASSERT_EQ(expected.size(), size_t(32 * 24 * 4));

  auto reader = MakeCounted<FfmpegFrameReader>();
  ASSERT_TRUE(reader->Open(joined.c_str()));
  ASSERT_FALSE(reader->OpenVideoStream().HasError());
  ASSERT_TRUE(reader->ConvertsPictures());
  VideoFrame frame;
  int frames = 0;
  std::vector<uint8_t> firstSmall;
  while (reader->ReadFrame(&frame)) {
    ++frames;
    ASSERT_EQ(frame.image.GetFormat().width, 32);
    ASSERT_EQ(frame.image.GetFormat().height, 24);
    if (frames == 4)
      firstSmall = MainPlane(frame.image, 32 * 4);
  }
  EXPECT_EQ(frames, 6);
  ASSERT_EQ(firstSmall.size(), expected.size());
  int worst = 0;
  for (size_t i = 0; i < firstSmall.size(); ++i)
    worst = std::max(worst, std::abs(int(firstSmall[i]) - int(expected[i])));
  EXPECT_LE(worst, 8);
}

// Streams whose pictures become smaller part way, as decoders hand them over without a
// conversion: five frames of a red clip and five of a smaller blue one, timed after it, joined
// byte for byte in a container that allows that. Every frame carries the size it was decoded at
// and its planes convert whole at that size: the smaller pictures are never labelled with the
// stream's size. (A decoder may drop the picture it held back when the sequence changes.)
TEST(FfmpegFrameReader, EveryFrameCarriesItsOwnSizeWhenTheStreamShrinks) {
  struct Case {
    const char* name;
    std::vector<std::string> codec;
  } cases[] = {
      {"shrinks.mpg", {"-c:v", "mpeg2video", "-f", "vob"}},
      {"shrinks.ts", {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-f", "mpegts"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = tarvel::test::MakeJoinedStream(
        {{"color=c=red:s=64x48:r=25", "0", c.codec}, {"color=c=blue:s=64x16:r=25", "1", c.codec}},
        c.name);

    auto reader = MakeCounted<FfmpegFrameReader>();
    ASSERT_TRUE(reader->Open(path.c_str()));
    ASSERT_FALSE(reader->OpenVideoStream().HasError());
    ASSERT_FALSE(reader->ConvertsPictures());
    std::vector<std::string> seen;  // one entry per run of alike frames: "<size> <colour> x<count>"
    std::string last;
    int run = 0;
    VideoFrame frame;
    while (reader->ReadFrame(&frame)) {
      const LImageFormat& format = frame.image.GetFormat();
      LImageBuffer bgra;
      ASSERT_TRUE(bgra.AllocateStore(
          LImageFormat::Make(kImageFormatBgra32, format.width, format.height), 0, 0, 0));
      ASSERT_TRUE(bgra.ConvertFrom(frame.image));
      // The colour of the centre pixel names the clip.
      const std::string label = std::to_string(format.width) + "x" + std::to_string(format.height) +
                                " " + ColourAt(bgra, format.width / 2, format.height / 2);
      if (label != last && run > 0)
        seen.push_back(last + " x" + std::to_string(run));
      run = label == last ? run + 1 : 1;
      last = label;
    }
    seen.push_back(last + " x" + std::to_string(run));
    ASSERT_EQ(seen.size(), 2u) << ::testing::PrintToString(seen);
    EXPECT_TRUE(seen[0] == "64x48 red x5" || seen[0] == "64x48 red x4") << seen[0];
    EXPECT_EQ(seen[1], "64x16 blue x5");
  }
}

// Streams whose pictures change their sampling or sample layout part way, joined byte for byte:
// red pictures, then pictures blue in their top half and red in their bottom half. H.264 in
// MPEG-TS goes from 4:2:0 to 4:2:2 and the other way round, PNG in Matroska from RGBA to RGB.
// Every frame keeps its own size and converts whole to its true colours: a picture is never read
// by the layout the stream opened with, whose 4:2:0 chroma rows would give the bottom half the
// top half's colour, and whose RGBA rows would run past the RGB picture's last row.
TEST(FfmpegFrameReader, PicturesThatChangeTheirSamplingKeepTheirColours) {
  const char* const kRed = "color=c=red:s=256x48:r=25";
  const char* const kBlueOverRed =
      "color=c=blue:s=256x48:r=25,drawbox=x=0:y=24:w=256:h=24:c=red:t=fill";
  auto h264 = [](const char* pixelFormat) {
    return std::vector<std::string>{"-c:v", "libx264", "-pix_fmt", pixelFormat, "-f", "mpegts"};
  };
  auto png = [](const char* pixelFormat) {
    return std::vector<std::string>{"-c:v", "png", "-pix_fmt", pixelFormat, "-f", "matroska"};
  };
  struct Case {
    const char* name;
    std::vector<std::string> first;
    std::vector<std::string> then;
  } cases[] = {
      {"sampling_420_then_422.ts", h264("yuv420p"), h264("yuv422p")},
      {"sampling_422_then_420.ts", h264("yuv422p"), h264("yuv420p")},
      {"rgba_then_rgb.mkv", png("rgba"), png("rgb24")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path =
        tarvel::test::MakeJoinedStream({{kRed, "0", c.first}, {kBlueOverRed, "1", c.then}}, c.name);

    auto reader = MakeCounted<FfmpegFrameReader>();
    ASSERT_TRUE(reader->Open(path.c_str()));
    ASSERT_FALSE(reader->OpenVideoStream().HasError());
    std::vector<std::string> seen;  // "<top colour> over <bottom colour>" of each frame
    VideoFrame frame;
    while (reader->ReadFrame(&frame)) {
      const LImageFormat& format = frame.image.GetFormat();
      ASSERT_EQ(format.width, 256);
      ASSERT_EQ(format.height, 48);
      LImageBuffer bgra;
      ASSERT_TRUE(bgra.AllocateStore(LImageFormat::Make(kImageFormatBgra32, 256, 48), 0, 0, 0));
      ASSERT_TRUE(bgra.ConvertFrom(frame.image));
      seen.push_back(ColourAt(bgra, 128, 12) + " over " + ColourAt(bgra, 128, 36));
    }
    ASSERT_GE(seen.size(), 9u) << ::testing::PrintToString(seen);
    EXPECT_EQ(seen.front(), "red over red");
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "blue over red"), 5)
        << ::testing::PrintToString(seen);
  }
}

TEST(FfmpegInputFile, SwfDurationComesFromItsHeader) {
  const std::string path = TempPath("clip.swf");
  ASSERT_TRUE(RunFfmpeg({"-f", "lavfi", "-i", "testsrc=size=32x24:rate=10", "-frames:v", "5",
                         "-c:v", "flv1", "-f", "swf", path}));
  std::vector<uint8_t> bytes = ReadFileBytes(path);
  // The rate follows the frame RECT: 5 bits of field size, then four fields.
  const int fieldBits = bytes[8] >> 3;
  const size_t rateAt = 8 + 1 + size_t(fieldBits > 0 ? (4 * fieldBits - 3 + 7) / 8 : 0);
  ASSERT_EQ(bytes[rateAt + 1], 10);
  bytes[rateAt] = bytes[rateAt + 1] = 0;
  const std::string zeroRate = TempPath("zero_rate.swf");
  ASSERT_TRUE(WriteFileBytes(zeroRate, bytes));

  struct Case {
    std::string path;
    int64_t durationUs;
  } cases[] = {{path, 500000}, {zeroRate, 200000}};  // 5 frames at 10, and at 25 for rate 0
  for (const Case& c : cases) {
    auto file = MakeCounted<FfmpegFrameReader>();
    ASSERT_TRUE(file->Open(c.path.c_str())) << c.path;
    EXPECT_EQ(file->GetFormatContext()->duration, c.durationUs) << c.path;
    AVStream* video =
        file->GetFormatContext()->streams[FindBestVideoStream(file->GetFormatContext())];
    EXPECT_EQ(video->nb_frames, 5) << c.path;
  }
}

}  // namespace
