// The pictures of FFmpeg media files: seeks against ffmpeg's frame checksums, time stamps that
// jump, bottom-up raw video, and the stream facts the openers need.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "image/format/pixel_formats.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/temp_home.h"
#include "video/media/ffmpeg_media_file.h"
#include "video/media/ffmpeg_stream_facts.h"
#include "video/media/media_fixtures_for_testing.h"

namespace {

using tarvel::test::MakeJoinedStream;
using tarvel::test::MakeMediaFile;
using tarvel::test::ReadFileBytes;
using tarvel::test::RunFfmpeg;
using tarvel::test::RunTool;
using tarvel::test::TempPath;
using tarvel::test::WriteFileBytes;

// ffmpeg's Adler-32 of each decoded picture of stream 0 (its framecrc output).
std::vector<uint32_t> FfmpegFrameCrcs(const std::string& path) {
  std::string out;
  EXPECT_EQ(
      RunTool({"ffmpeg", "-v", "error", "-i", path, "-map", "0:v", "-f", "framecrc", "-"}, &out),
      0);
  std::vector<uint32_t> crcs;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == '#')
      continue;
    crcs.push_back(uint32_t(std::stoul(line.substr(line.rfind("0x")), nullptr, 16)));
  }
  return crcs;
}

// The Adler-32 sum of a 4:2:0 picture's planes, row by row without padding, as framecrc counts
// them.
uint32_t PictureCrc(const LImageBuffer& image) {
  const LImageFormat& format = image.GetFormat();
  uint32_t a = 0, b = 0;  // framecrc starts the sum at 0, not at 1
  auto add = [&](const uint8_t* row, int bytes) {
    for (int i = 0; i < bytes; ++i) {
      a = (a + row[i]) % 65521;
      b = (b + a) % 65521;
    }
  };
  for (int y = 0; y < format.height; ++y)
    add(image.GetPlane() + uint64_t(y) * format.rowStride, format.width);
  const int chromaWidth = (format.width + 1) / 2;
  for (ImagePlane plane : {ImagePlane::kU, ImagePlane::kV})
    for (LConstRowIterator rows = image.GetPlaneRows(plane, 0); rows.HasRow(); rows.Next())
      add(rows.current, chromaWidth);
  return b << 16 | a;
}

LCountedPtr<FfmpegMediaFile> OpenVideo(const std::string& path, LVideoSource* video) {
  auto file = MakeCounted<FfmpegMediaFile>();
  EXPECT_TRUE(file->Open(path.c_str())) << path;
  *video = file->OpenVideoStream();
  EXPECT_FALSE(video->HasError()) << path;
  EXPECT_TRUE(file->PrimeDecoder()) << path;
  return file;
}

struct Shown {
  int64_t time;
  uint32_t crc;
  bool operator==(const Shown&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Shown& s) {
  return out << "{" << s.time << ", " << std::hex << s.crc << std::dec << "}";
}

std::vector<Shown> ReadFrames(LVideoSource& video, int count) {
  std::vector<Shown> shown;
  VideoFrame frame;
  for (int i = 0; i < count && video.ReadFrame(nullptr, &frame, 0xffffffffu); ++i)
    shown.push_back({frame.time, PictureCrc(frame.image)});
  return shown;
}

TEST(FfmpegMediaFile, SeeksHandOutThePictureShownAtTheTime) {
  // 3 s at 25 fps with a key frame every 25 frames.
  const std::string path =
      MakeMediaFile("gop.mp4", {"-f", "lavfi", "-i", "testsrc=size=32x24:rate=25", "-frames:v",
                                "75", "-c:v", "mpeg4", "-g", "25", "-bf", "0"});
  const std::vector<uint32_t> crcs = FfmpegFrameCrcs(path);
  ASSERT_EQ(crcs.size(), 75u);
  struct Case {
    int64_t seekMs;
    std::vector<Shown> expected;
  } cases[] = {
      {1010, {{1010, crcs[25]}, {1040, crcs[26]}, {1080, crcs[27]}}},
      {1000, {{1000, crcs[25]}, {1040, crcs[26]}}},
      {2500, {{2500, crcs[62]}, {2520, crcs[63]}}},  // forward within the same group
      {400, {{400, crcs[10]}, {440, crcs[11]}}},     // back to an earlier group
      {9000, {{2960, crcs[74]}}},                    // past the end: the last picture, then none
  };
  LVideoSource video;
  auto file = OpenVideo(path, &video);
  for (const Case& c : cases) {
    ASSERT_TRUE(video.Seek(c.seekMs)) << c.seekMs;
    EXPECT_EQ(ReadFrames(video, int(c.expected.size()) + (c.seekMs == 9000)), c.expected)
        << c.seekMs;
  }
  // Reading on from the start plays every picture in order.
  ASSERT_TRUE(video.Seek(0));
  const std::vector<Shown> all = ReadFrames(video, 100);
  ASSERT_EQ(all.size(), 75u);
  for (int i = 0; i < 75; ++i)
    EXPECT_EQ(all[i], (Shown{i * 40, crcs[i]})) << i;
}

TEST(FfmpegMediaFile, DescribesPacketsInsteadOfDecodingThem) {
  const std::string path =
      MakeMediaFile("keys.mp4", {"-f", "lavfi", "-i", "testsrc=size=32x24:rate=25", "-frames:v",
                                 "75", "-c:v", "mpeg4", "-g", "25", "-bf", "0"});
  auto file = MakeCounted<FfmpegMediaFile>();
  ASSERT_TRUE(file->Open(path.c_str()));
  LVideoSource video = file->OpenVideoStream();
  ASSERT_FALSE(video.HasError());
  // Key frames only: one packet a second, each described once.
  std::vector<int64_t> keyTimes;
  PacketInfo info;
  while (keyTimes.size() < 10 && file->DecodeNextFrame(-1, true, &info)) {
    EXPECT_TRUE(info.flags & AV_PKT_FLAG_KEY);
    EXPECT_GT(info.size, 0);
    keyTimes.push_back(info.pts * 1000 * info.timeBaseNum / info.timeBaseDen);
  }
  EXPECT_EQ(keyTimes, (std::vector<int64_t>{0, 1000, 2000}));
}

TEST(FfmpegMediaFile, ASeekBeforeTheFirstKeyFrameLandsOnIt) {
  // The video starts 1 s into the file, after the sound.
  const std::string path =
      MakeMediaFile("late.mkv", {"-f",         "lavfi",
                                 "-i",         "sine=duration=3",
                                 "-itsoffset", "1",
                                 "-f",         "lavfi",
                                 "-i",         "testsrc=size=32x24:rate=25:duration=2",
                                 "-map",       "0",
                                 "-map",       "1",
                                 "-c:v",       "mpeg4",
                                 "-g",         "25",
                                 "-c:a",       "pcm_s16le"});
  LVideoSource video;
  auto file = OpenVideo(path, &video);
  ASSERT_TRUE(video.Seek(300));
  VideoFrame frame;
  ASSERT_TRUE(video.ReadFrame(nullptr, &frame, 0xffffffffu));
  EXPECT_EQ(frame.time, 1000);
}

TEST(FfmpegMediaFile, TimesStayContinuousWhenTheClockJumpsBack) {
  // Two transport streams joined: the first one's clock an hour ahead of the second's.
  const std::string first =
      MakeMediaFile("first.ts", {"-f", "lavfi", "-i", "testsrc=size=32x24:rate=25", "-frames:v",
                                 "25", "-c:v", "mpeg2video", "-output_ts_offset", "3600"});
  const std::string second = MakeMediaFile(
      "second.ts",
      {"-f", "lavfi", "-i", "testsrc=size=32x24:rate=25", "-frames:v", "25", "-c:v", "mpeg2video"});
  std::vector<uint8_t> joined = ReadFileBytes(first);
  const std::vector<uint8_t> tail = ReadFileBytes(second);
  joined.insert(joined.end(), tail.begin(), tail.end());
  const std::string path = TempPath("joined.ts");
  ASSERT_TRUE(WriteFileBytes(path, joined));

  LVideoSource video;
  auto file = OpenVideo(path, &video);
  const std::vector<Shown> shown = ReadFrames(video, 100);
  ASSERT_EQ(shown.size(), 50u);
  for (size_t i = 1; i < shown.size(); ++i)
    EXPECT_EQ(shown[i].time - shown[i - 1].time, 40) << i;
}

TEST(FfmpegMediaFile, BottomUpRawVideoComesOutTheRightWayUp) {
  const std::string made =
      MakeMediaFile("topdown.avi", {"-f", "lavfi", "-i", "testsrc=size=32x24:rate=25", "-frames:v",
                                    "2", "-c:v", "rawvideo", "-pix_fmt", "bgr24"});
  // The header's height: negative for rows stored top-down; positive is the bottom-up default.
  std::vector<uint8_t> bytes = ReadFileBytes(made);
  const std::string strf = "strf";
  auto at = std::search(bytes.begin(), bytes.end(), strf.begin(), strf.end());
  ASSERT_NE(at, bytes.end());
  int32_t height;
  memcpy(&height, &*(at + 8 + 8), 4);  // biHeight after the chunk header, biSize and biWidth
  height = height < 0 ? -height : height;
  memcpy(&*(at + 8 + 8), &height, 4);
  const std::string path = TempPath("bottomup.avi");
  ASSERT_TRUE(WriteFileBytes(path, bytes));

  const std::string out = TempPath("expected.rgb");
  ASSERT_TRUE(
      RunFfmpeg({"-i", path, "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "bgr24", out}));
  const std::vector<uint8_t> expected = ReadFileBytes(out);
  ASSERT_EQ(expected.size(), 32u * 24 * 3);

  LVideoSource video;
  auto file = OpenVideo(path, &video);
  ASSERT_TRUE(video.Seek(0));
  VideoFrame frame;
  ASSERT_TRUE(video.ReadFrame(nullptr, &frame, 0xffffffffu));
  std::vector<uint8_t> actual;
  for (int y = 0; y < 24; ++y) {
    const uint8_t* row = frame.image.GetPlane() + uint64_t(y) * frame.image.GetFormat().rowStride;
    actual.insert(actual.end(), row, row + 32 * 3);
  }
  EXPECT_EQ(actual, expected);
}

// Red, green and blue bars of `width` x `height` written with `matrix` ("bt601" or "bt709") by
// lossless H.264; `tagged` names the matrix in the stream, else it is left unknown.
std::string MakeBars(const std::string& name,
                     int width,
                     int height,
                     const std::string& matrix,
                     bool tagged) {
  const int bar = width / 3;
  std::string graph;
  const char* colours[] = {"red", "0x00FF00", "blue"};
  for (int i = 0; i < 3; ++i) {
    const int w = i < 2 ? bar : width - 2 * bar;
    graph += std::string("color=c=") + colours[i] + ":s=" + std::to_string(w) + "x" +
             std::to_string(height) + ":d=0.2,format=gbrp[b" + std::to_string(i) + "];";
  }
  graph += "[b0][b1][b2]hstack=inputs=3,scale=out_color_matrix=" + matrix +
           ":out_range=tv,format=yuv420p[v]";
  std::vector<std::string> args = {"-filter_complex", graph, "-map", "[v]", "-c:v",
                                   "libx264",         "-qp", "0"};
  if (tagged)
    args.insert(args.end(), {"-colorspace", matrix, "-color_primaries", matrix, "-color_trc",
                             matrix == "bt709" ? "bt709" : "smpte170m"});
  return MakeMediaFile(name, args);
}

TEST(FfmpegMediaFile, ColourBarsReadTheirColoursInSdAndHd) {
  struct Case {
    std::string name;
    int width, height;
    std::string matrix;
    bool tagged;
  } cases[] = {
      {"sd.mp4", 640, 480, "bt601", false},
      {"hd.mp4", 1280, 720, "bt709", true},
      {"hd-untagged.mp4", 1280, 720, "bt709", false},
      {"sd-bt709.mp4", 640, 480, "bt709", true},  // the stream's matrix wins over its size
  };
  const int pure[3][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LVideoSource video;
    auto file = OpenVideo(MakeBars(c.name, c.width, c.height, c.matrix, c.tagged), &video);
    ASSERT_TRUE(video.Seek(0));
    VideoFrame frame;
    ASSERT_TRUE(video.ReadFrame(nullptr, &frame, 0xffffffffu));
    LImageBuffer bgra;
    ASSERT_TRUE(
        bgra.AllocateStore(LImageFormat::Make(kImageFormatBgra32, c.width, c.height), 0, 0, 0));
    ASSERT_TRUE(bgra.ConvertFrom(frame.image));
    for (int bar = 0; bar < 3; ++bar) {
      const int x = c.width * (2 * bar + 1) / 6;
      const uint8_t* pixel =
          bgra.GetPlane() + uint64_t(c.height / 2) * bgra.GetFormat().rowStride + uint64_t(x) * 4;
      EXPECT_NEAR(pixel[2], pure[bar][0], 3) << "bar " << bar;
      EXPECT_NEAR(pixel[1], pure[bar][1], 3) << "bar " << bar;
      EXPECT_NEAR(pixel[0], pure[bar][2], 3) << "bar " << bar;
    }
  }
}

// Of the last of up to ten pictures: its size, and the lowest blueness of any column (its blue
// difference, U, in a YUV picture; its blue byte in a BGRA one) and that column; every row of each
// picture is read.
struct LastPicture {
  int width = 0;
  int height = 0;
  int lowestBlue = 255;
  int lowestColumn = -1;
};
LastPicture ReadToLastPicture(LVideoSource& video) {
  LastPicture last;
  VideoFrame frame;
  for (int i = 0; i < 10 && video.ReadFrame(nullptr, &frame, 0xffffffffu); ++i) {
    const LImageFormat& format = frame.image.GetFormat();
    last = {format.width, format.height, 255, -1};
    const bool planar = IsPlanarImageFormat(format.formatId);
    const int columns = planar ? (format.width + 1) / 2 : format.width;
    for (LConstRowIterator rows =
             frame.image.GetPlaneRows(planar ? ImagePlane::kU : ImagePlane::kMain, 0);
         rows.HasRow(); rows.Next()) {
      for (int x = 0; x < columns; ++x) {
        const int blue = planar ? rows.current[x] : rows.current[4 * x];
        if (blue < last.lowestBlue) {
          last.lowestBlue = blue;
          last.lowestColumn = planar ? 2 * x : x;
        }
      }
    }
  }
  return last;
}

// A stream whose pictures become narrower part way while the decoder keeps their line size (H.264
// 320x240, then 304x240, both in lines of 320 bytes): the narrower pictures are scaled to the
// stream's size like any other change of layout, so no column of the picture is left undrawn.
TEST(FfmpegMediaFile, PicturesThatBecomeNarrowerAreScaledToTheStreamsWidth) {
  const std::vector<std::string> h264 = {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-f", "mpegts"};
  const std::string path = MakeJoinedStream(
      {{"color=c=red:s=320x240:r=25", "0", h264}, {"color=c=blue:s=304x240:r=25", "1", h264}},
      "narrower.ts");
  LVideoSource video;
  auto file = OpenVideo(path, &video);
  const LastPicture last = ReadToLastPicture(video);
  EXPECT_EQ(last.width, 320);
  EXPECT_EQ(last.height, 240);
  EXPECT_GT(last.lowestBlue, 200) << "at column " << last.lowestColumn;
}

// A stream of interlaced 4:2:2 pictures that go on as smaller progressive 4:2:0 ones (64x96, then
// 64x48, handed out as BGRA): each picture is scaled, deinterlaced and converted by its own size
// and sampling, and comes out at the stream's size, whether the pictures are read after priming
// (as the players read them) or without it.
TEST(FfmpegMediaFile, PicturesThatChangeSizeSamplingAndInterlacingComeOutInTheStreamsLayout) {
  const std::string path =
      MakeJoinedStream({{"color=c=red:s=64x96:r=25",
                         "0",
                         {"-c:v", "libx264", "-pix_fmt", "yuv422p", "-flags", "+ildct+ilme",
                          "-x264opts", "tff=1", "-f", "mpegts"}},
                        {"color=c=blue:s=64x48:r=25",
                         "1",
                         {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-f", "mpegts"}}},
                       "interlaced_then_smaller.ts");
  for (const bool primed : {true, false}) {
    SCOPED_TRACE(primed ? "primed" : "not primed");
    auto file = MakeCounted<FfmpegMediaFile>();
    ASSERT_TRUE(file->Open(path.c_str()));
    LVideoSource video = file->OpenVideoStream();
    ASSERT_FALSE(video.HasError());
    if (primed) {
      ASSERT_TRUE(file->PrimeDecoder());
    }
    const LastPicture last = ReadToLastPicture(video);
    EXPECT_EQ(last.width, 64);
    EXPECT_EQ(last.height, 96);
    EXPECT_GT(last.lowestBlue, 200) << "at column " << last.lowestColumn;
  }
}

TEST(FfmpegStreamFacts, RotationRateAndDuration) {
  // A quarter turn clockwise in the track header's matrix (ffprobe's rotation=-90), and 45 degrees.
  const std::string mp4 = MakeMediaFile(
      "turn.mp4",
      {"-f", "lavfi", "-i", "testsrc=size=32x24:rate=25", "-frames:v", "5", "-c:v", "mpeg4"});
  auto patched = [&](const std::string& name, const std::vector<int32_t>& matrix) {
    std::vector<uint8_t> bytes = ReadFileBytes(mp4);
    const std::string tkhd = "tkhd";
    auto at = std::search(bytes.begin(), bytes.end(), tkhd.begin(), tkhd.end());
    EXPECT_NE(at, bytes.end());
    // Version 0: flags, two times, track id, reserved, duration, 8 reserved, layer, group,
    // volume, reserved, then the nine big-endian matrix values.
    size_t offset = size_t(at - bytes.begin()) + 4 + 4 + 4 + 4 + 4 + 4 + 4 + 8 + 2 + 2 + 2 + 2;
    for (int32_t value : matrix) {
      for (int i = 0; i < 4; ++i)
        bytes[offset + i] = uint8_t(uint32_t(value) >> (24 - 8 * i));
      offset += 4;
    }
    const std::string path = TempPath(name);
    EXPECT_TRUE(WriteFileBytes(path, bytes));
    return path;
  };
  constexpr int32_t kOne = 0x10000, kW = 0x40000000;
  constexpr int32_t kHalf = 46341;  // 0x10000 / sqrt(2)
  const std::string quarter = patched("quarter.mp4", {0, kOne, 0, -kOne, 0, 0, 0, 0, kW});
  const std::string slanted = patched("slanted.mp4", {kHalf, kHalf, 0, -kHalf, kHalf, 0, 0, 0, kW});
  std::string probe;
  ASSERT_EQ(RunTool({"ffprobe", "-v", "error", "-show_entries", "stream_side_data=rotation", "-of",
                     "csv=p=0", quarter},
                    &probe),
            0);
  EXPECT_NE(probe.find("-90"), std::string::npos) << probe;

  const std::string avi = MakeMediaFile(
      "clip.avi",
      {"-f", "lavfi", "-i", "testsrc=size=32x24:rate=25", "-frames:v", "5", "-c:v", "mpeg4"});
  const std::string h264 = MakeMediaFile(
      "raw.h264",
      {"-f", "lavfi", "-i", "testsrc=size=32x24:rate=25", "-frames:v", "5", "-c:v", "libx264"});
  struct Case {
    std::string path;
    int rotation;
    double frameRate;
    int64_t durationMs;
    LRational aspect;
  } cases[] = {
      {mp4, 0, 25.0, 200, {1, 1}},         {quarter, 90, 25.0, 200, {1, 1}},
      {slanted, 0, 25.0, 200, {1, 1}},     {avi, 0, 25.0, 200, {1, 1}},
      {h264, 0, 25.0, 0x7fffffff, {0, 0}},  // no aspect in the stream, no codec to ask
  };
  for (const Case& c : cases) {
    auto file = MakeCounted<FfmpegMediaFile>();
    ASSERT_TRUE(file->Open(c.path.c_str())) << c.path;
    AVFormatContext* format = file->GetFormatContext();
    EXPECT_EQ(GetStreamRotation(format, 0), c.rotation) << c.path;
    EXPECT_EQ(GetStreamFrameRate(format, 0, nullptr), c.frameRate) << c.path;
    EXPECT_EQ(GetStreamDurationMs(format, 0), c.durationMs) << c.path;
    EXPECT_EQ(GetStreamAspect(format, 0, nullptr), c.aspect) << c.path;
  }
  EXPECT_EQ(GetStreamRotation(nullptr, 0), 0);
  EXPECT_EQ(GetStreamFrameRate(nullptr, 0, nullptr), 30.0);
  EXPECT_EQ(GetStreamDurationMs(nullptr, 0), 0);
}

// Decoders copy a stream's colour byte into the field as it stands, 255 included, which the enum
// does not name: such a field reads as no matrix and no full range.
TEST(FfmpegStreamFacts, ColourFieldsHoldingUnnamedNumbersReadAsUnspecified) {
  const int stray = 255;
  AVColorSpace space;
  AVColorRange range;
  memcpy(&space, &stray, sizeof space);
  memcpy(&range, &stray, sizeof range);
  EXPECT_EQ(YuvMatrixOfColourSpace(space), YuvMatrix::kUnspecified);
  EXPECT_EQ(ImageFormatForColourRange(kImageFormatYuv420, range), kImageFormatYuv420);
  const AVColorSpace bt709 = AVCOL_SPC_BT709;
  const AVColorRange full = AVCOL_RANGE_JPEG;
  EXPECT_EQ(YuvMatrixOfColourSpace(bt709), YuvMatrix::kBt709);
  EXPECT_EQ(ImageFormatForColourRange(kImageFormatYuv420, full), kImageFormatYuvj420);
}

}  // namespace
