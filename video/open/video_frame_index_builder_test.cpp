// The frame index of ffmpeg-made files and the frame-exact seeks of the indexed reader, checked
// against ffmpeg's own reading of the same files (ffprobe's packets, framecrc's frame checksums).
#include "video/open/video_frame_index_builder.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "image/buffer/image_buffer.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/recording_wait_for_testing.h"
#include "tests/support/temp_home.h"
#include "video/ffmpeg/ffmpeg_library.h"
#include "video/media/ffmpeg_input_file.h"
#include "video/media/ffmpeg_video_source.h"
#include "video/media/media_fixtures_for_testing.h"
#include "video/source/video_source.h"

namespace {

using tarvel::test::MakeMediaFile;
using tarvel::test::ReadFileBytes;
using tarvel::test::RunTool;
using tarvel::test::TempPath;
using tarvel::test::WriteFileBytes;

// A 64x48 H.264 clip of `seconds` at 25 fps with a key frame every 50 frames; `bFrames` x264's
// default B-frames, else none.
std::string H264Clip(const std::string& name, int seconds, bool bFrames) {
  return MakeMediaFile(
      name, {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=" + std::to_string(seconds),
             "-c:v", "libx264", "-pix_fmt", "yuv420p", "-g", "50", "-bf", bFrames ? "3" : "0"});
}

int OpenDescriptors() {
  int count = 0;
  DIR* dir = opendir("/proc/self/fd");
  while (dir && readdir(dir))
    ++count;
  if (dir)
    closedir(dir);
  return count;
}

// Cancels from its `cancelAt`-th question on (1 = the first); counts the questions.
class CancelAtCall : public RecordingWaitForTesting {
 public:
  explicit CancelAtCall(int cancelAt) : cancelAt_(cancelAt) {}
  bool IsCancelled() override { return ++calls >= cancelAt_ && cancelAt_ > 0; }
  int calls = 0;

 private:
  int cancelAt_;
};

TEST(BuildVideoFrameIndex, BFramesGetTrailingEntriesBeyondTheLastDecodeTime) {
  const std::string clip = H264Clip("bframes.mp4", 2, true);
  VideoFrameIndex index;
  ASSERT_EQ(BuildVideoFrameIndex(nullptr, clip.c_str(), &index), FrameIndexResult::kDone);
  ASSERT_GT(index.entries.count, 10u);
  uint64_t trailing = 0;
  int64_t lastRealDts = INT64_MIN;
  for (uint64_t i = 0; i < index.entries.count; ++i) {
    const VideoFrameIndexEntry e = index.entries[i];
    if (e.position == -1) {
      ++trailing;
      EXPECT_GT(e.presentTime, lastRealDts);
      EXPECT_EQ(e.decodeTime, e.presentTime);
    } else {
      EXPECT_EQ(trailing, 0u) << "trailing entries come last";
      EXPECT_GT(e.decodeTime, lastRealDts);
      lastRealDts = e.decodeTime;
    }
  }
  EXPECT_GT(trailing, 0u);
  EXPECT_EQ(index.entries[0].keyFrame, 1);
  EXPECT_NEAR(double(index.durationMs), 2000.0, 40.0);
}

TEST(BuildVideoFrameIndex, AnIndexPastItsFirstReservationGrowsByDoublingAndStaysTheSame) {
  const std::string clip = H264Clip("bframes.mp4", 2, true);
  VideoFrameIndex whole;
  ASSERT_EQ(BuildVideoFrameIndex(nullptr, clip.c_str(), &whole), FrameIndexResult::kDone);
  EXPECT_EQ(whole.entries.capacity, 100000u);
  for (const uint64_t first : {1, 3}) {
    SCOPED_TRACE(first);
    ScopedRestore small = SetFirstIndexCapacityForTesting(first);
    VideoFrameIndex grown;
    ASSERT_EQ(BuildVideoFrameIndex(nullptr, clip.c_str(), &grown), FrameIndexResult::kDone);
    ASSERT_EQ(grown.entries.count, whole.entries.count);
    EXPECT_EQ(memcmp(grown.entries.data, whole.entries.data,
                     whole.entries.count * sizeof(VideoFrameIndexEntry)),
              0);
    EXPECT_EQ(grown.durationMs, whole.durationMs);
    uint64_t capacity = first;
    while (capacity < grown.entries.count)
      capacity *= 2;
    EXPECT_EQ(grown.entries.capacity, capacity);
  }
}

TEST(BuildVideoFrameIndex, TransportStreamClockJumpOfAnHourIsMadeContinuous) {
  const std::vector<std::string> source = {
      "-f",   "lavfi",      "-i", "testsrc=size=64x48:rate=25:duration=2",
      "-c:v", "mpeg2video", "-f", "mpegts"};
  std::vector<std::string> first = source;
  first.insert(first.end(), {"-output_ts_offset", "10"});
  std::vector<std::string> second = source;
  second.insert(second.end(), {"-output_ts_offset", "3610"});
  std::vector<uint8_t> joined = ReadFileBytes(MakeMediaFile("one.ts", first));
  const std::vector<uint8_t> later = ReadFileBytes(MakeMediaFile("two.ts", second));
  joined.insert(joined.end(), later.begin(), later.end());
  const std::string path = TempPath("joined.ts");
  ASSERT_TRUE(WriteFileBytes(path, joined));

  VideoFrameIndex index;
  ASSERT_EQ(BuildVideoFrameIndex(nullptr, path.c_str(), &index), FrameIndexResult::kDone);
  ASSERT_GT(index.entries.count, 90u);
  EXPECT_LT(std::llabs(index.entries[0].decodeTime), 90000);  // starts about 0 (90 kHz)
  for (uint64_t i = 1; i < index.entries.count; ++i) {
    const int64_t step = index.entries[i].decodeTime - index.entries[i - 1].decodeTime;
    if (index.entries[i].position == -1)
      continue;
    EXPECT_GT(step, 0) << i;
    EXPECT_LE(step, 2 * 3600) << i;  // about one frame of 40 ms
  }
  EXPECT_NEAR(double(index.durationMs), 4000.0, 120.0);

  // Cut in the middle of a packet: what it holds is indexed.
  joined.resize(joined.size() / 3 + 17);
  const std::string cut = TempPath("cut.ts");
  ASSERT_TRUE(WriteFileBytes(cut, joined));
  VideoFrameIndex part;
  ASSERT_EQ(BuildVideoFrameIndex(nullptr, cut.c_str(), &part), FrameIndexResult::kDone);
  EXPECT_GT(part.entries.count, 10u);
  EXPECT_LT(part.entries.count, index.entries.count);
}

TEST(BuildVideoFrameIndex, ProgramStreamDurationIsTheLargestDecodeTime) {
  const std::string path = MakeMediaFile(
      "program.mpg", {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=3", "-f", "lavfi",
                      "-i", "sine=duration=5", "-c:v", "mpeg2video", "-c:a", "mp2", "-f", "vob"});
  VideoFrameIndex index;
  ASSERT_EQ(BuildVideoFrameIndex(nullptr, path.c_str(), &index), FrameIndexResult::kDone);
  // ffprobe's largest video decoding time, from the file's start time.
  std::string out;
  ASSERT_EQ(RunTool({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                     "packet=dts_time", "-of", "csv=p=0", path},
                    &out),
            0);
  std::istringstream lines(out);
  std::string line;
  double largest = 0;
  while (std::getline(lines, line)) {
    double dts = 0;
    if (sscanf(line.c_str(), "%lf", &dts) == 1)
      largest = std::max(largest, dts);
  }
  std::string start;
  ASSERT_EQ(RunTool({"ffprobe", "-v", "error", "-show_entries", "format=start_time", "-of",
                     "csv=p=0", path},
                    &start),
            0);
  EXPECT_EQ(index.durationMs, int64_t(std::ceil((largest - std::stod(start)) * 1000.0 - 1e-6)));
  EXPECT_LT(index.durationMs, 4000);  // not the container's 5 s of sound
}

// ffprobe's video packets of `path` in file order, in stream units; a missing time is
// AV_NOPTS_VALUE.
struct ProbedPacket {
  int64_t pts, dts;
};
std::vector<ProbedPacket> ProbePackets(const std::string& path) {
  std::string out;
  EXPECT_EQ(RunTool({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                     "packet=pts,dts", "-of", "csv=p=0", path},
                    &out),
            0);
  std::vector<ProbedPacket> packets;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t comma = line.find(',');
    if (comma == std::string::npos)
      continue;
    auto time = [](const std::string& text) {
      return text.rfind("N/A", 0) == 0 ? int64_t(AV_NOPTS_VALUE) : int64_t(std::stoll(text));
    };
    packets.push_back({time(line.substr(0, comma)), time(line.substr(comma + 1))});
  }
  return packets;
}

int (*realFindStreamInfo)(AVFormatContext*, AVDictionary**) = nullptr;

// The stream facts as ffmpeg finds them, without the file's start time.
int FindStreamInfoWithoutStartTime(AVFormatContext* format, AVDictionary** options) {
  const int found = realFindStreamInfo(format, options);
  format->start_time = AV_NOPTS_VALUE;
  return found;
}

TEST(BuildVideoFrameIndex, AFirstPacketMoreThan20SecondsInStartsAtZeroWithoutAStartTime) {
  FfmpegLibrary& lib = *FfmpegLibrary::Instance();
  realFindStreamInfo = lib.api.avformat_find_stream_info;
  lib.api.avformat_find_stream_info = &FindStreamInfoWithoutStartTime;
  ScopedRestore restore([&lib] { lib.api.avformat_find_stream_info = realFindStreamInfo; });
  struct Case {
    const char* offset;  // seconds, the first packet's stamp
    bool fromZero;
  } cases[] = {{"20", false}, {"20.04", true}, {"30", true}};
  for (const Case& c : cases) {
    const std::string clip =
        MakeMediaFile(std::string("late") + c.offset + ".nut",
                      {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=1", "-c:v",
                       "libx264", "-bf", "0", "-output_ts_offset", c.offset});
    const std::vector<ProbedPacket> packets = ProbePackets(clip);
    ASSERT_GE(packets.size(), 25u) << c.offset;
    VideoFrameIndex index;
    ASSERT_EQ(BuildVideoFrameIndex(nullptr, clip.c_str(), &index), FrameIndexResult::kDone)
        << c.offset;
    ASSERT_EQ(index.entries.count, packets.size()) << c.offset;
    const int64_t shift = c.fromZero ? packets[0].dts : 0;
    ASSERT_GT(packets[0].dts, 0) << c.offset;
    for (uint64_t i = 0; i < index.entries.count; ++i) {
      const int64_t dts = index.entries[i].decodeTime, pts = index.entries[i].presentTime;
      EXPECT_EQ(dts, packets[i].dts - shift) << c.offset << " " << i;
      EXPECT_EQ(pts, packets[i].pts - shift) << c.offset << " " << i;
    }
  }
}

TEST(BuildVideoFrameIndex, MatroskaPacketsWithoutDecodeTimeAtTheStartTakeTheirPresentTime) {
  // x264's B-frames in Matroska: the file keeps presentation times only, and ffmpeg gives the
  // first packets no decoding time until the reordering is known.
  const std::string clip =
      MakeMediaFile("bframes.mkv", {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=2",
                                    "-c:v", "libx264", "-bf", "3", "-g", "25"});
  const std::vector<ProbedPacket> packets = ProbePackets(clip);
  ASSERT_GE(packets.size(), 50u);
  size_t withoutDts = 0;
  while (withoutDts < packets.size() && packets[withoutDts].dts == AV_NOPTS_VALUE)
    ++withoutDts;
  ASSERT_GE(withoutDts, 1u) << "the fixture starts without decoding times";
  ASSERT_EQ(packets[0].pts, 0);
  VideoFrameIndex index;
  ASSERT_EQ(BuildVideoFrameIndex(nullptr, clip.c_str(), &index), FrameIndexResult::kDone);
  // Every packet has its entry: those of the first stretch by their presentation time.
  ASSERT_GE(index.entries.count, packets.size());
  for (size_t i = 0; i < packets.size(); ++i) {
    const int64_t wanted = i < withoutDts ? packets[i].pts : packets[i].dts;
    const int64_t dts = index.entries[i].decodeTime, pts = index.entries[i].presentTime,
                  position = index.entries[i].position;
    EXPECT_EQ(dts, wanted) << i;
    EXPECT_EQ(pts, packets[i].pts) << i;
    EXPECT_NE(position, -1) << i;
  }
}

TEST(BuildVideoFrameIndex, CancelAnswersOneAndLeavesNoDescriptorOpen) {
  const std::string clip = H264Clip("cancel.mp4", 1, false);
  CancelAtCall counting(0);
  VideoFrameIndex index;
  ASSERT_EQ(BuildVideoFrameIndex(&counting, clip.c_str(), &index), FrameIndexResult::kDone);
  // The last two questions of a short file: right after the open, and before packet 0.
  for (int cancelAt : {counting.calls - 1, counting.calls}) {
    const int before = OpenDescriptors();
    CancelAtCall cancel(cancelAt);
    EXPECT_EQ(BuildVideoFrameIndex(&cancel, clip.c_str(), &index), FrameIndexResult::kCancelled)
        << cancelAt;
    EXPECT_EQ(OpenDescriptors(), before) << cancelAt;
    EXPECT_EQ(index.entries.count, 0u) << cancelAt;
  }
  EXPECT_EQ(BuildVideoFrameIndex(nullptr, TempPath("none.mp4").c_str(), &index),
            FrameIndexResult::kFailed);
}

int (*realReadFrame)(AVFormatContext*, AVPacket*) = nullptr;
int (*realSeekForKept)(AVFormatContext*, int, int64_t, int) = nullptr;
int packetsRead = 0;

int CountingReadFrame(AVFormatContext* format, AVPacket* packet) {
  ++packetsRead;
  return realReadFrame(format, packet);
}

bool SameIndex(const VideoFrameIndex& a, const VideoFrameIndex& b) {
  return a.durationMs == b.durationMs && a.entries.count == b.entries.count &&
         memcmp(a.entries.data, b.entries.data, a.entries.count * sizeof(VideoFrameIndexEntry)) ==
             0;
}

// The kept index: handed out for its unchanged file without a packet read; a file changed since,
// another file's build, or a failed build of the same file make the next one read the file again.
TEST(ReuseOrBuildVideoFrameIndex, HandsOutTheKeptIndexOfTheUnchangedFileOnly) {
  const std::string clip = H264Clip("kept.mp4", 2, true);
  const std::string other = H264Clip("other.mp4", 1, false);
  FfmpegLibrary& lib = *FfmpegLibrary::Instance();
  realReadFrame = lib.av_read_frame;
  lib.av_read_frame = &CountingReadFrame;
  ScopedRestore restore([&lib] { lib.av_read_frame = realReadFrame; });
  VideoFrameIndex built;
  ASSERT_EQ(BuildAndKeepVideoFrameIndex(nullptr, clip.c_str(), &built), FrameIndexResult::kDone);
  ASSERT_GT(built.entries.count, 50u);

  // Each step: what happens first, then whether the next reuse reads the file.
  enum Step { kNothing, kTouch, kOtherFile, kFailedBuild };
  const struct {
    Step step;
    bool reads;
  } cases[] = {{kNothing, false},  {kNothing, false}, {kTouch, true},      {kNothing, false},
               {kOtherFile, true}, {kNothing, false}, {kFailedBuild, true}};
  for (const auto& c : cases) {
    VideoFrameIndex scratch;
    if (c.step == kTouch) {
      const timespec later[2] = {{0, UTIME_OMIT}, {2000000000, 0}};
      ASSERT_EQ(utimensat(AT_FDCWD, clip.c_str(), later, 0), 0);
    } else if (c.step == kOtherFile) {
      ASSERT_EQ(ReuseOrBuildVideoFrameIndex(nullptr, other.c_str(), &scratch),
                FrameIndexResult::kDone);
    } else if (c.step == kFailedBuild) {
      realSeekForKept = lib.av_seek_frame;
      lib.av_seek_frame = [](AVFormatContext*, int, int64_t, int) { return -1; };
      const FrameIndexResult failed = BuildAndKeepVideoFrameIndex(nullptr, clip.c_str(), &scratch);
      lib.av_seek_frame = realSeekForKept;
      ASSERT_EQ(failed, FrameIndexResult::kFailed);
    }
    packetsRead = 0;
    VideoFrameIndex index;
    ASSERT_EQ(ReuseOrBuildVideoFrameIndex(nullptr, clip.c_str(), &index), FrameIndexResult::kDone)
        << c.step;
    EXPECT_EQ(packetsRead > 0, c.reads) << c.step;
    EXPECT_TRUE(SameIndex(index, built)) << c.step;
  }
}

TEST(ShortenPathMiddle, KeepsBothEndsAndWholeCharacters) {
  char out[51];
  ShortenPathMiddle("/short/path.mp4", out, sizeof out);
  EXPECT_STREQ(out, "/short/path.mp4");
  const std::string longPath = "/home/typist/" + std::string(60, 'a') + "/clip.mp4";
  ShortenPathMiddle(longPath.c_str(), out, sizeof out);
  EXPECT_EQ(strlen(out), 50u);
  EXPECT_EQ(std::string(out).substr(0, 13), "/home/typist/");
  EXPECT_NE(std::string(out).find("..."), std::string::npos);
  EXPECT_EQ(std::string(out).substr(41), "/clip.mp4");
  // A two-byte character across the cut is left out whole.
  const std::string accents = std::string(22, 'x') + "\xC3\xA9\xC3\xA9" + std::string(40, 'y');
  ShortenPathMiddle(accents.c_str(), out, sizeof out);
  for (const char* p = out; *p; ++p) {
    if ((uint8_t(*p) & 0xC0) == 0xC0) {
      EXPECT_EQ(uint8_t(p[1]) & 0xC0, 0x80);
    }
  }
  EXPECT_LE(strlen(out), 50u);
}

// --- The indexed reader ---

uint32_t Adler32(uint32_t adler, const uint8_t* data, uint64_t n) {
  uint32_t a = adler & 0xffff, b = adler >> 16;
  for (uint64_t i = 0; i < n; ++i) {
    a = (a + data[i]) % 65521;
    b = (b + a) % 65521;
  }
  return b << 16 | a;
}

// The framecrc checksum of a 4:2:0 picture: its planes' rows without padding.
uint32_t PictureCrc(const LImageBuffer& image) {
  const LImageFormat& format = image.GetFormat();
  uint32_t crc = 0;  // framecrc starts its Adler-32 at 0
  const struct {
    ImagePlane plane;
    int width, height;
  } planes[] = {{ImagePlane::kMain, format.width, format.height},
                {ImagePlane::kU, (format.width + 1) / 2, (format.height + 1) / 2},
                {ImagePlane::kV, (format.width + 1) / 2, (format.height + 1) / 2}};
  for (const auto& p : planes) {
    LConstRowIterator rows = image.GetPlaneRows(p.plane, 0);
    for (int y = 0; y < p.height; ++y)
      crc = Adler32(crc, rows.first + uint64_t(y) * rows.stride, uint64_t(p.width));
  }
  return crc;
}

// ffmpeg's frames of `path`: presentation time in ms -> checksum.
std::map<int64_t, uint32_t> FrameCrcs(const std::string& path) {
  std::string out;
  EXPECT_EQ(
      RunTool({"ffmpeg", "-v", "error", "-i", path, "-map", "0:v", "-f", "framecrc", "-"}, &out),
      0);
  std::map<int64_t, uint32_t> crcs;
  std::istringstream lines(out);
  std::string line;
  int64_t num = 1, den = 1;
  while (std::getline(lines, line)) {
    long long n = 0, d = 0;
    if (sscanf(line.c_str(), "#tb 0: %lld/%lld", &n, &d) == 2) {
      num = n;
      den = d;
      continue;
    }
    if (line.empty() || line[0] == '#')
      continue;
    long long stream = 0, dts = 0, pts = 0, duration = 0, size = 0;
    unsigned crc = 0;
    if (sscanf(line.c_str(), "%lld, %lld, %lld, %lld, %lld, 0x%x", &stream, &dts, &pts, &duration,
               &size, &crc) == 6)
      crcs[pts * num * 1000 / den] = crc;
  }
  return crcs;
}

// Seeks anywhere hand out the frame shown there: H.264 in MP4 with and without B-frames, and MPEG-2
// in an MPEG program stream, whose parser leaves many pictures without a byte position.
TEST(IndexedVideoSource, RandomSeeksHandOutTheFrameShownAtTheTarget) {
  const std::string testsrc = "testsrc=size=352x288:rate=25:duration=10";
  const struct {
    std::string name;
    std::function<std::string()> make;
    // An MPEG program stream's length is its largest decoding time, a frame before the end.
    int64_t lengthMs;
  } clips[] = {
      {"seek.mp4", [] { return H264Clip("seek.mp4", 10, false); }, 10000},
      {"seek_b.mp4", [] { return H264Clip("seek_b.mp4", 10, true); }, 10000},
      {"seek.mpg",
       [&] {
         return MakeMediaFile("seek.mpg", {"-f", "lavfi", "-i", testsrc, "-c:v", "mpeg2video", "-g",
                                           "12", "-f", "mpeg"});
       },
       9920},
      {"seek_b.mpg",
       [&] {
         return MakeMediaFile("seek_b.mpg", {"-f", "lavfi", "-i", testsrc, "-c:v", "mpeg2video",
                                             "-g", "12", "-bf", "2", "-f", "mpeg"});
       },
       9920},
  };
  int seed = 7;
  for (const auto& c : clips) {
    SCOPED_TRACE(c.name);
    const std::string clip = c.make();
    const std::map<int64_t, uint32_t> crcs = FrameCrcs(clip);
    ASSERT_EQ(crcs.size(), 250u);
    VideoFrameIndex index;
    ASSERT_EQ(BuildVideoFrameIndex(nullptr, clip.c_str(), &index), FrameIndexResult::kDone);
    LVideoSource video = LVideoSource::OpenFfmpegFile(clip.c_str(), index);
    ASSERT_FALSE(video.HasError());
    EXPECT_NEAR(double(video.GetLength()), double(c.lengthMs), 40.0);
    std::mt19937 random(seed++);
    std::uniform_int_distribution<int64_t> anywhere(0, 9999);
    for (int i = 0; i < 200; ++i) {
      const int64_t target = anywhere(random);
      auto shown = crcs.upper_bound(target);
      --shown;
      ASSERT_TRUE(video.Seek(target)) << target;
      VideoFrame frame;
      ASSERT_TRUE(video.ReadFrame(nullptr, &frame, 0xffffffffu)) << target;
      EXPECT_EQ(PictureCrc(frame.image), shown->second)
          << target << " wants " << shown->first << ", got " << frame.time;
    }
  }
}

// A DVD file (MPEG-2 and AC-3 in a program stream whose clock starts half a second in) shows the
// frame of the seek target, and the frames after it in order, whether it is named ".vob" (whose
// seeks go by byte position) or ".mpg" (by time).
TEST(IndexedVideoSource, ADvdFileShowsTheFrameOfTheSeekTargetUnderEitherName) {
  const std::string vob = MakeMediaFile(
      "dvd.vob",
      {"-f", "lavfi", "-i", "testsrc=size=352x288:rate=25:duration=8", "-f", "lavfi", "-i",
       "sine=frequency=300:sample_rate=48000:duration=8", "-target", "pal-dvd", "-aspect", "16:9"});
  const std::string mpg = TempPath("dvd.mpg");
  ASSERT_TRUE(WriteFileBytes(mpg, ReadFileBytes(vob)));
  std::vector<uint32_t> frames;  // ffmpeg's pictures in the order they are shown
  for (const auto& [ms, crc] : FrameCrcs(vob))
    frames.push_back(crc);
  ASSERT_EQ(frames.size(), 200u);
  for (const std::string& clip : {vob, mpg}) {
    SCOPED_TRACE(clip);
    VideoFrameIndex index;
    ASSERT_EQ(BuildVideoFrameIndex(nullptr, clip.c_str(), &index), FrameIndexResult::kDone);
    LVideoSource video = LVideoSource::OpenFfmpegFile(clip.c_str(), index);
    ASSERT_FALSE(video.HasError());
    std::mt19937 random(11);
    std::uniform_int_distribution<int64_t> anywhere(0, 7899);
    for (int i = 0; i < 40; ++i) {
      const int64_t target = i == 0 ? 5000 : anywhere(random);
      const size_t shown = size_t(target / 40);
      ASSERT_TRUE(video.Seek(target)) << target;
      VideoFrame frame;
      ASSERT_TRUE(video.ReadFrame(nullptr, &frame, 0xffffffffu)) << target;
      EXPECT_EQ(frame.time, int64_t(shown) * 40) << target;
      EXPECT_EQ(PictureCrc(frame.image), frames[shown]) << target << ", at " << frame.time;
      // Playing on from there.
      ASSERT_TRUE(video.ReadFrame(nullptr, &frame, 0xffffffffu)) << target;
      EXPECT_EQ(PictureCrc(frame.image), frames[shown + 1]) << target << ", at " << frame.time;
    }
  }
}

// The key frame query of an indexed file names the last key frame shown at or before a time (one
// every 48 frames, 1.92 s), and its move hands that key frame out next, decoding it alone: in MP4
// with and without B-frames (whose key frames are decoded before frames shown ahead of them), and
// in an MPEG program stream, whose parser leaves many key frames without a byte position and whose
// seeks go by decoding times.
TEST(IndexedVideoSource, TheKeyFrameQueryNamesAndMovesToTheKeyFrameShownBeforeATime) {
  const std::vector<std::string> testsrc = {"-f", "lavfi", "-i",
                                            "testsrc=size=352x288:rate=25:duration=10"};
  const struct {
    std::string name;
    std::vector<std::string> codec;
  } clips[] = {
      {"keys.mp4", {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-bf", "0"}},
      {"keys_b.mp4", {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-bf", "3"}},
      {"keys.mpg", {"-c:v", "mpeg2video", "-f", "mpeg"}},
  };
  for (const auto& c : clips) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = testsrc;
    args.insert(args.end(), c.codec.begin(), c.codec.end());
    args.insert(args.end(), {"-g", "48", "-sc_threshold", "0"});
    const std::string clip = MakeMediaFile(c.name, args);
    const std::map<int64_t, uint32_t> crcs = FrameCrcs(clip);
    VideoFrameIndex index;
    ASSERT_EQ(BuildVideoFrameIndex(nullptr, clip.c_str(), &index), FrameIndexResult::kDone);
    LVideoSource video = LVideoSource::OpenFfmpegFile(clip.c_str(), index);
    ASSERT_FALSE(video.HasError());
    const std::pair<int64_t, int64_t> cases[] = {{1919, 0},    {1920, 1920}, {5000, 3840},
                                                 {3800, 1920}, {9990, 9600}, {10, 0},
                                                 {6000, 5760}, {7679, 5760}};
    for (const auto& [ms, keyMs] : cases) {
      KeyFrameQuery query;
      query.ms = ms;
      ASSERT_TRUE(video.Get()->Query(kVideoQueryKeyFrame, &query)) << ms;
      EXPECT_EQ(query.keyMs, keyMs) << ms;
      query.move = true;
      ASSERT_TRUE(video.Get()->Query(kVideoQueryKeyFrame, &query)) << ms;
      VideoFrame frame;
      ASSERT_TRUE(video.ReadFrame(nullptr, &frame, 0xffffffffu)) << ms;
      EXPECT_EQ(frame.time, keyMs) << ms;
      EXPECT_EQ(PictureCrc(frame.image), crcs.at(keyMs)) << ms;
      // The frames after it follow in order.
      ASSERT_TRUE(video.ReadFrame(nullptr, &frame, 0xffffffffu)) << ms;
      EXPECT_EQ(PictureCrc(frame.image), crcs.at(keyMs + 40)) << ms;
    }
  }
}

// Seeks at the last frame, at the length and beyond it show the frame shown there (the last one
// from its time on), and seeks anywhere land on the frame shown there, in containers whose times
// the index and the decoder read differently.
TEST(IndexedVideoSource, SeeksAtAndPastTheEndShowTheLastFrame) {
  const std::string testsrc = "testsrc=size=64x48:rate=25:duration=10";
  const std::vector<std::string> planar = {"-pix_fmt", "yuv420p"};
  const struct {
    std::string name;
    std::vector<std::string> args;
  } clips[] = {
      // The Opus sound's pre-skip starts the file before the picture.
      {"clip.mkv",
       {"-f", "lavfi", "-i", testsrc, "-f", "lavfi", "-i", "sine=duration=10", "-c:v", "libvpx-vp9",
        "-b:v", "100k", "-c:a", "libopus"}},
      // Noise keeps every picture larger than a pack, so that each one starts a packet of its
      // own and is indexed.
      {"clip.mpg",
       {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=8", "-vf",
        "noise=alls=30:allf=t", "-c:v", "mpeg2video", "-q:v", "2"}},
      {"clip.mp4", {"-f", "lavfi", "-i", testsrc, "-c:v", "libx264", "-bf", "3"}},
  };
  for (const auto& c : clips) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), planar.begin(), planar.end());
    const std::string clip = MakeMediaFile(c.name, args);
    const std::map<int64_t, uint32_t> crcs = FrameCrcs(clip);
    ASSERT_FALSE(crcs.empty());
    VideoFrameIndex index;
    ASSERT_EQ(BuildVideoFrameIndex(nullptr, clip.c_str(), &index), FrameIndexResult::kDone);
    LVideoSource video = LVideoSource::OpenFfmpegFile(clip.c_str(), index);
    ASSERT_FALSE(video.HasError());
    const int64_t length = video.GetLength();
    for (const int64_t target :
         {crcs.rbegin()->first, length - 10, length, length + 5000, int64_t(0)}) {
      VideoFrame frame;
      ASSERT_TRUE(video.Seek(target)) << target << " of " << length;
      ASSERT_TRUE(video.ReadFrame(nullptr, &frame, 0xffffffffu)) << target << " of " << length;
      auto shown = crcs.upper_bound(target);
      --shown;
      EXPECT_EQ(PictureCrc(frame.image), shown->second)
          << target << " of " << length << " wants " << shown->first << ", got " << frame.time;
      EXPECT_EQ(frame.time, shown->first) << target;
    }
    std::mt19937 random(3);
    std::uniform_int_distribution<int64_t> anywhere(0, length);
    for (int i = 0; i < 60; ++i) {
      const int64_t target = anywhere(random);
      auto shown = crcs.upper_bound(target);
      --shown;
      VideoFrame frame;
      ASSERT_TRUE(video.Seek(target)) << target;
      ASSERT_TRUE(video.ReadFrame(nullptr, &frame, 0xffffffffu)) << target;
      EXPECT_EQ(PictureCrc(frame.image), shown->second)
          << target << " wants " << shown->first << ", got " << frame.time;
    }
  }
}

// Two MPEG-4 clips joined in one AVI, whose stream announces the first one's 320 x 240 while the
// second one's pictures are 16 x 16: the shape of a damaged program stream found by fuzzing, which
// announced 3216 x 16 and whose pictures held 128 bytes a row. A seek to the end keeps the pictures
// it decodes on its way, by their own size and layout: read by the stream's size they would be
// read far past their rows.
TEST(IndexedVideoSource, SeeksKeepPicturesSmallerThanTheStreamByTheirOwnSize) {
  const std::vector<std::string> mpeg4 = {"-frames:v", "3",   "-c:v",     "mpeg4",
                                          "-g",        "100", "-pix_fmt", "yuv420p"};
  std::vector<std::string> bigArgs = {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25"};
  std::vector<std::string> smallArgs = {"-f", "lavfi", "-i", "testsrc=size=16x16:rate=25"};
  bigArgs.insert(bigArgs.end(), mpeg4.begin(), mpeg4.end());
  smallArgs.insert(smallArgs.end(), mpeg4.begin(), mpeg4.end());
  const std::string big = MakeMediaFile("big.avi", bigArgs);
  const std::string small = MakeMediaFile("small.avi", smallArgs);
  const std::string list = TempPath("joined.txt");
  const std::string listText = "file '" + big + "'\nfile '" + small + "'\n";
  ASSERT_TRUE(WriteFileBytes(list, std::vector<uint8_t>(listText.begin(), listText.end())));
  const std::string joined =
      MakeMediaFile("joined.avi", {"-f", "concat", "-safe", "0", "-i", list, "-c", "copy"});

  VideoFrameIndex index;
  ASSERT_EQ(BuildVideoFrameIndex(nullptr, joined.c_str(), &index), FrameIndexResult::kDone);
  ASSERT_EQ(index.entries.count, 6u);
  LVideoSource video = LVideoSource::OpenFfmpegFile(joined.c_str(), index);
  ASSERT_FALSE(video.HasError());
  ASSERT_EQ(video.Get()->GetFormat().width, 320);
  // Each seek past the end decodes from the second clip's key frame and keeps the small pictures
  // before the last one.
  for (const int64_t target : {video.GetLength() + 40, int64_t(0), video.GetLength() + 40}) {
    VideoFrame frame;
    ASSERT_TRUE(video.Seek(target)) << target;
    ASSERT_TRUE(video.ReadFrame(nullptr, &frame, 0xffffffffu)) << target;
    EXPECT_EQ(frame.time, target == 0 ? 0 : 200) << target;
  }
}

}  // namespace

namespace {

int (*realSeek)(AVFormatContext*, int, int64_t, int) = nullptr;
int seekFailures = 0;
int seeksMade = 0;

int FailingSeek(AVFormatContext* format, int stream, int64_t time, int flags) {
  ++seeksMade;
  if (seekFailures > 0) {
    --seekFailures;
    return -1;
  }
  return realSeek(format, stream, time, flags);
}

// The read position of the reader's input.
int64_t InputPosition(const LVideoSource& video) {
  const AVFormatContext* format =
      static_cast<FfmpegVideoSource*>(video.Get())->GetFile()->GetFormatContext();
  return format->pb->pos - (format->pb->buf_end - format->pb->buf_ptr);
}

TEST(IndexedVideoSource, SeekToTheCurrentFrameReadsNothingAndAFailedSeekFallsBackEarly) {
  const std::string clip = H264Clip("fallback.mp4", 4, false);
  const std::map<int64_t, uint32_t> crcs = FrameCrcs(clip);
  VideoFrameIndex index;
  ASSERT_EQ(BuildVideoFrameIndex(nullptr, clip.c_str(), &index), FrameIndexResult::kDone);
  LVideoSource video = LVideoSource::OpenFfmpegFile(clip.c_str(), index);
  ASSERT_FALSE(video.HasError());
  VideoFrame frame;
  ASSERT_TRUE(video.Seek(2000));
  ASSERT_TRUE(video.ReadFrame(nullptr, &frame, 0xffffffffu));
  ASSERT_EQ(frame.time, 2000);
  const int64_t position = InputPosition(video);
  ASSERT_TRUE(video.Seek(2010));  // still the frame at 2,000 ms
  EXPECT_EQ(InputPosition(video), position);
  ASSERT_TRUE(video.ReadFrame(nullptr, &frame, 0xffffffffu));
  EXPECT_EQ(frame.time, 2000);
  EXPECT_EQ(InputPosition(video), position);

  FfmpegLibrary& lib = *FfmpegLibrary::Instance();
  realSeek = lib.av_seek_frame;
  lib.av_seek_frame = &FailingSeek;
  ScopedRestore restore([&lib] { lib.av_seek_frame = realSeek; });
  struct Case {
    int64_t target;
    bool found;
  } cases[] = {{800, true}, {1500, false}};
  for (const Case& c : cases) {
    ASSERT_TRUE(video.Seek(2000));
    ASSERT_TRUE(video.ReadFrame(nullptr, &frame, 0xffffffffu));
    seekFailures = 1;
    seeksMade = 0;
    EXPECT_EQ(video.Seek(c.target), c.found) << c.target;
    if (!c.found)
      continue;
    EXPECT_EQ(seeksMade, 2);  // the failed one, then the first entry
    ASSERT_TRUE(video.ReadFrame(nullptr, &frame, 0xffffffffu));
    EXPECT_EQ(frame.time, c.target);
    EXPECT_EQ(PictureCrc(frame.image), crcs.at(c.target));
  }
}

}  // namespace
