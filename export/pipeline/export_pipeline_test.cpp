// The export frame chain end to end: ffmpeg-made clips read through the FFmpeg video source, run at
// a new rate, fitted to DVD frames, and exported into MP4 (through the real "x264enc5" and
// "aacenc4" components beside the test binary) and animated GIF files that ffprobe reads back.

#include "export/pipeline/export_pipeline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "core/text/pointers.h"
#include "core/threads/default_wait.h"
#include "export/output/stream_openers.h"
#include "export/pipeline/frame_rate_conversion_source.h"
#include "export/settings/export_codecs.h"
#include "export/settings/export_settings.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/file_contents.h"
#include "tests/support/recording_wait_for_testing.h"
#include "tests/support/temp_home.h"
#include "video/media/ffmpeg_input_file.h"
#include "video/media/ffmpeg_media_file.h"
#include "video/media/media_fixtures_for_testing.h"

namespace {

using tarvel::test::MakeMediaFile;
using tarvel::test::ReadFileText;
using tarvel::test::RunTool;
using tarvel::test::TempPath;
using tarvel::test::WriteFileText;

// Holds a counted reference to the file beside the stream opened from it, so the file lives at
// least as long as the struct.
struct OpenedClip {
  LCountedPtr<FfmpegMediaFile> file;
  LVideoSource video;
};

// A `seconds`-long 320x240 clip of ffmpeg's moving test pattern at `rate` frames per second.
std::string MakeClip(const std::string& name, int rate, double seconds) {
  // With qp 0 libx264 codes without loss. The frame count is rate times seconds: 10 and 0.3 make
  // the three frames of the GIF test.
  return MakeMediaFile(
      name, {"-f", "lavfi", "-i",
             "testsrc2=size=320x240:rate=" + std::to_string(rate) +
                 ":duration=" + std::to_string(seconds),
             "-c:v", "libx264", "-preset", "ultrafast", "-qp", "0", "-pix_fmt", "yuv420p"});
}

OpenedClip OpenClip(const std::string& path) {
  OpenedClip clip;
  clip.file = MakeCounted<FfmpegMediaFile>();
  // EXPECT and not ASSERT, since gtest's ASSERT macros return without a value and do not compile
  // in a function that returns one.
  EXPECT_TRUE(clip.file->Open(path.c_str())) << path;
  clip.video = clip.file->OpenVideoStream();
  EXPECT_FALSE(clip.video.HasError()) << path;
  EXPECT_TRUE(clip.file->PrimeDecoder()) << path;
  return clip;
}

// The luma rows of a frame without padding.
std::string Luma(const LImageBuffer& image) {
  const LImageFormat& format = image.GetFormat();
  std::string bytes;
  // Rows start rowStride bytes apart, and the bytes past `width` are not picture; comparing them
  // could make equal frames differ. The cast widens `y` before the multiplication.
  for (int y = 0; y < format.height; ++y)
    bytes.append(reinterpret_cast<const char*>(image.GetPlane() + uint64_t(y) * format.rowStride),
                 size_t(format.width));
  return bytes;
}

// Keeps a copy of the pixels, because ReadAll reads the next frame into the same VideoFrame.
struct ShownFrame {
  int64_t time;
  std::string luma;
};

std::vector<ShownFrame> ReadAll(LVideoSource& source) {
  std::vector<ShownFrame> frames;
  VideoFrame frame;
  // The limit of 1000 frames ends the loop for a source that never reports its end, so that the
  // test fails instead of hanging.
  while (frames.size() < 1000 && source.ReadFrame(nullptr, &frame, FfmpegInputFile::kNoLimit))
    frames.push_back({frame.time, Luma(frame.image)});
  return frames;
}

std::string Probe(const std::string& path,
                  const std::string& entries,
                  const std::string& stream = "v:0") {
  std::string out;
  EXPECT_EQ(RunTool({"ffprobe", "-v", "error", "-select_streams", stream, "-show_entries", entries,
                     "-of", "csv=p=0", path},
                    &out),
            0);
  // Cuts the line breaks and commas at the end, so a one-line answer compares directly. Inner line
  // breaks stay, which the packet and frame listings of the silent track test rely on.
  while (!out.empty() && (out.back() == '\n' || out.back() == ','))
    out.pop_back();
  return out;
}

// Pulls every frame of the chain into the sink, then `seconds` of a quiet sine into the sound sink.
void CopyAll(LVideoSource& source, LVideoSink& sink, LSoundSink& sound, double seconds) {
  VideoFrame frame;
  // A failed ASSERT leaves only this function; the calling test goes on to its own checks.
  while (source.ReadFrame(nullptr, &frame, FfmpegInputFile::kNoLimit))
    ASSERT_TRUE(sink.WriteFrame(frame.image, frame.time)) << frame.time;
  // Exports without sound leave the sound sink in error, and the copy ends after the video.
  if (sound->HasError())
    return;
  const int channels = sound->GetChannels();
  // With `seconds` 0 the block is empty and a working sound sink is handed 0 frames, so the silent
  // track keeps its exact length.
  const int64_t total = int64_t(seconds * sound->GetRate());
  std::vector<float> block(size_t(total * channels));
  // Samples are interleaved: in stereo, the second channel of frame 3 lies at index 3 * 2 + 1 = 7.
  for (int64_t i = 0; i < total; ++i)
    for (int c = 0; c < channels; ++c)
      block[size_t(i * channels + c)] = float(0.3 * std::sin(2 * M_PI * 440 * double(i) / 48000));
  sound->Write(block.data(), total);
}

// One export: the clip, the chain over its video and the sinks it writes into.
struct PipelineRun {
  // Builds the chain of `settings` from the clip at `clipPath` into `out`.
  bool Build(const std::string& clipPath,
             const std::string& out,
             const ExportSettings& settings,
             int32_t rateHz = 0,
             int32_t channels = 0) {
    clip = OpenClip(clipPath);
    // A copy of the clip's stream, since a successful build replaces `source` with the last stage
    // of the chain while `clip.video` stays the plain stream.
    source = clip.video;
    return BuildVideoExportPipeline(&wait, &source, rateHz, channels, out.c_str(), &sink, &sound,
                                    settings);
  }

  // Members are destroyed in reverse order, so the chain and the sinks go before the wait object
  // and the clip they were built with.
  OpenedClip clip;
  LDefaultWait wait;
  LVideoSink sink{kSinkFailed};
  LSoundSink sound;
  LVideoSource source;
};

// Output frames lie 40 ms apart and source frames about 33 ms. The output at 160 ms shows source
// frame 4, which starts near 133, and the one at 200 ms shows frame 6, so frame 5 is dropped.
TEST(FrameRateConversionTest, AThirtyFrameClipAtTwentyFiveShowsTheFrameOnScreenAtEachTime) {
  const std::string path = MakeClip("thirty.mp4", 30, 1);
  OpenedClip direct = OpenClip(path);
  const std::vector<ShownFrame> original = ReadAll(direct.video);
  ASSERT_EQ(original.size(), 30u);

  // Opened a second time, because ReadAll has run the first stream to its end.
  OpenedClip clip = OpenClip(path);
  LVideoSource converted = WithFrameRate(clip.video, 0, 25);
  EXPECT_EQ(converted.Get()->GetFrameRate(), 25);
  const std::vector<ShownFrame> frames = ReadAll(converted);
  // A lower bound and not an exact count, since the converter still tries an output frame that
  // starts exactly at the source's length.
  ASSERT_GE(frames.size(), 25u);
  for (size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(frames[i].time, int64_t(i) * 40);
    // The source frame on screen at that time: the last one that starts at or before it.
    size_t shown = 0;
    while (shown + 1 < original.size() && original[shown + 1].time <= frames[i].time)
      ++shown;
    // Compared inside EXPECT_TRUE, because EXPECT_EQ would print whole pictures of raw bytes on
    // failure.
    EXPECT_TRUE(frames[i].luma == original[shown].luma) << "expected source frame " << shown;
  }

  // A seek lands on the output frame of that time.
  ASSERT_TRUE(converted.Seek(400));
  VideoFrame frame;
  ASSERT_TRUE(converted.ReadFrame(nullptr, &frame, FfmpegInputFile::kNoLimit));
  // 400 ms is output frame 10 at 25 per second and source frame 12 at 30 per second, hence the
  // index below.
  EXPECT_EQ(frame.time, 400);
  EXPECT_TRUE(Luma(frame.image) == original[12].luma);
}

TEST(FrameRateConversionTest, OutputFramesAlignToTheRateGrid) {
  // A start of 1010 at 25 per second lies 10 ms past the grid point 1000, so 30 ms are left until
  // the next one at 1040. Starts that are on the grid give 0.
  const struct {
    int64_t start;
    double rate;
    int64_t offset;
  } cases[] = {{1010, 25, 30}, {1000, 25, 0}, {0, 30, 0}, {20, 25, 20}};
  const std::string path = MakeClip("grid.mp4", 30, 1);
  OpenedClip clip = OpenClip(path);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start);
    // Built directly on the clip without the look-ahead stage of WithFrameRate, as only the offset
    // worked out in the constructor is read.
    FrameRateConversionSource source(clip.video, c.start, c.rate);
    EXPECT_EQ(source.GetOffset(), c.offset);
  }
  // 3 * 1000 / 25 = 120 plus the offset 30 gives 150. Rate 0 gives the offset alone, and 1000 /
  // 29.97 = 33.37 rounds to 33.
  EXPECT_EQ(RateFrameTime(3, 25, 30), 150);
  EXPECT_EQ(RateFrameTime(7, 0, 30), 30);
  EXPECT_EQ(RateFrameTime(1, 29.97, 0), 33);
}

TEST(StandardExportFrameTest, DvdDvAndBlurayFrames) {
  // The aspects are reduced fractions: for wide NTSC, 16 * 480 = 7680 over 9 * 720 = 6480 has the
  // divisor 240 and gives 32:27.
  const struct {
    uint32_t container;
    bool pal;
    bool wide;
    int32_t width, height, aspectNum, aspectDen, fitWidth;
  } cases[] = {
      {kContainerDvd, true, true, 720, 576, 64, 45, 1024},
      {kContainerDvd, true, false, 720, 576, 16, 15, 768},
      {kContainerDvd, false, true, 720, 480, 32, 27, 854},
      {kContainerDv, false, false, 720, 480, 8, 9, 640},
      {kContainerBluray, false, true, 1920, 1080, 1, 1, 0},
      {kContainerBluray, false, false, 1440, 1080, 1, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.container << " pal " << c.pal << " wide " << c.wide);
    ExportSettings settings;
    settings.containerId = c.container;
    // The flags of both DVD and DV are set, and the container decides which pair is read. For
    // Blu-ray the `wide` column selects the full width instead.
    settings.dvdPal = settings.dvPal = c.pal;
    settings.dvdWide = settings.dvWide = c.wide;
    settings.blurayFullWidth = c.wide;
    LImageFormat frame = LImageFormat::Make(kImageFormatYuv420, 320, 240);
    // Starting at -1 shows that Blu-ray writes its 0 and does not just leave the variable alone.
    int32_t fitWidth = -1, fitHeight = -1;
    ASSERT_TRUE(StandardExportFrame(settings, &frame, &fitWidth, &fitHeight));
    EXPECT_EQ(frame.width, c.width);
    EXPECT_EQ(frame.height, c.height);
    EXPECT_EQ(frame.aspect.num, c.aspectNum);
    EXPECT_EQ(frame.aspect.den, c.aspectDen);
    EXPECT_EQ(fitWidth, c.fitWidth);
  }
  ExportSettings mp4;
  mp4.containerId = kContainerMp4;
  LImageFormat frame;
  int32_t w = 0, h = 0;
  EXPECT_FALSE(StandardExportFrame(mp4, &frame, &w, &h));
}

TEST(ExportPipelineTest, AnAviCompressorOfTheUsersThatDoesNotOpenIsReported) {
  const std::string path = MakeClip("avi-source.mp4", 30, 1);
  OpenedClip clip = OpenClip(path);
  ExportSettings settings;
  settings.containerId = kContainerAvi;
  settings.aviCompressorSource = 1;
  RecordingWaitForTesting wait;
  LVideoSink sink(kSinkFailed);
  LSoundSink sound;
  LVideoSource source = clip.video;
  EXPECT_FALSE(BuildVideoExportPipeline(&wait, &source, 0, 0, TempPath("out.avi").c_str(), &sink,
                                        &sound, settings));
  // The recorder puts "message:" before each reported text, so the prefix ties the match to
  // ReportMessage.
  EXPECT_NE(wait.log.find(std::string("message:") + kUnusableCompressorMessage), std::string::npos)
      << wait.log;
  EXPECT_TRUE(sink.Get()->HasError());

  // A source in error stops the chain before any output opens.
  LVideoSource none;
  // A fresh recorder, so that the message of the first export cannot be found in the log searched
  // below.
  RecordingWaitForTesting quiet;
  EXPECT_FALSE(BuildVideoExportPipeline(&quiet, &none, 0, 0, TempPath("none.avi").c_str(), &sink,
                                        &sound, DefaultConversionSettings()));
  EXPECT_EQ(quiet.log.find("message:"), std::string::npos) << quiet.log;
}

TEST(ExportPipelineTest, AClipConvertsToMp4WithItsSizeRateAndPicture) {
  const std::string clipPath = MakeClip("source.mp4", 30, 2);
  const std::string out = TempPath("converted.mp4");
  {
    // The block destroys the run, with its sinks and chain, before the tools read the file. The
    // GIF, DVD and PSP tests do the same.
    PipelineRun run;
    // A channel count above 0 sends MP4 to the output that opens video and sound together.
    ASSERT_TRUE(run.Build(clipPath, out, DefaultConversionSettings(), 48000, 2));
    ASSERT_FALSE(run.sound->HasError());
    CopyAll(run.source, run.sink, run.sound, 2.0);
    EXPECT_TRUE(run.sink.Get()->Finish());
    EXPECT_TRUE(FinishSink(run.sound));
  }

  EXPECT_EQ(Probe(out, "stream=codec_name,width,height,r_frame_rate"), "h264,320,240,30/1");
  // The tolerance is one frame at 30 per second.
  EXPECT_NEAR(atof(Probe(out, "stream=duration").c_str()), 2.0, 1.0 / 30);
  EXPECT_EQ(Probe(out, "stream=codec_name", "a:0"), "aac");
  std::string err;
  // The psnr filter reports on the error stream, so only that one is collected.
  RunTool({"ffmpeg", "-nostdin", "-i", out, "-i", clipPath, "-lavfi", "[0:v][1:v]psnr", "-f",
           "null", "-"},
          nullptr, &err);
  const size_t at = err.find("average:");
  ASSERT_NE(at, std::string::npos) << err;
  // The 8 skips "average:", and atof stops at the first character that is not part of the number.
  // The bound leaves room for the loss of the encode while a wrong or shifted picture should fall
  // below it.
  EXPECT_GT(atof(err.c_str() + at + 8), 28.0) << err.substr(at, 40);
}

TEST(ExportPipelineTest, APalWideDvdExportHasDvdFramesWithTheirPixelAspect) {
  const std::string clipPath = MakeClip("dvd-source.mp4", 25, 1);
  ExportSettings settings;
  settings.containerId = kContainerDvd;
  settings.dvdVideoCodec = kCodecMpeg2Video;
  settings.dvdVideoBitRate = 6000;
  settings.dvdVideoMaxRate = 9000;
  settings.dvdAudioBitRate = 192;
  settings.dvdPal = 1;
  settings.dvdWide = 1;
  settings.dvdTitle = 1;
  const std::string out = TempPath("movie.vob");
  {
    PipelineRun run;
    // No channels are given, so the container opens its video-only encoder and the sound sink
    // stays in error.
    ASSERT_TRUE(run.Build(clipPath, out, settings));
    const LImageFormat& format = run.source.Get()->GetFormat();
    EXPECT_EQ(format.width, 720);
    EXPECT_EQ(format.height, 576);
    // The last stage still has the aspect set for the DVD frame, which shows that the conversion
    // to the sink's format kept it.
    EXPECT_EQ(format.aspect.num, 64);
    EXPECT_EQ(format.aspect.den, 45);
    CopyAll(run.source, run.sink, run.sound, 0);
    EXPECT_TRUE(run.sink.Get()->Finish());
  }
  EXPECT_EQ(Probe(out, "stream=codec_name,width,height,sample_aspect_ratio"),
            "mpeg2video,720,576,64:45");
}

TEST(ExportPipelineTest, AnimatedGifOutputKeepsEveryFrameAndFailsWithoutHarm) {
  const std::string clipPath = MakeClip("three.mp4", 10, 0.3);
  ExportSettings settings;
  settings.containerId = kContainerAnimatedGif;
  const std::string out = TempPath("moving.gif");
  {
    PipelineRun run;
    ASSERT_TRUE(run.Build(clipPath, out, settings));
    EXPECT_EQ(run.sink.Get()->GetFormat().formatId, kImageFormatBgra32);
    CopyAll(run.source, run.sink, run.sound, 0);
    EXPECT_TRUE(run.sink.Get()->Finish());
  }
  EXPECT_EQ(Probe(out, "stream=codec_name,width,height"), "gif,320,240");
  std::string count;
  // With -count_frames ffprobe decodes the stream and counts, instead of trusting a number stored
  // in the file.
  ASSERT_EQ(RunTool({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                     "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", out},
                    &count),
            0);
  // This output comes straight from RunTool without the trimming of Probe, so the line break is
  // part of the answer.
  EXPECT_EQ(count, "3\n");
  std::string identify;
  ASSERT_EQ(RunTool({"identify", "-format", "%wx%h\n", out}, &identify), 0);
  // The tool prints the format once per image, so three equal lines also prove that each frame
  // covers the whole picture.
  EXPECT_EQ(identify, "320x240\n320x240\n320x240\n");

  // An export whose frame cannot be encoded leaves the earlier file as it was.
  const std::string kept = ReadFileText(out);
  {
    PipelineRun run;
    ASSERT_TRUE(run.Build(clipPath, out, settings));
    VideoFrame frame;
    ASSERT_TRUE(run.source.ReadFrame(nullptr, &frame, FfmpegInputFile::kNoLimit));
    // One good frame goes in first, so the failure strikes an export that has already begun. The
    // run then ends without Finish.
    EXPECT_TRUE(run.sink.WriteFrame(frame.image, frame.time));
    EXPECT_FALSE(run.sink.WriteFrame(LImageBuffer(), 100));
  }
  EXPECT_TRUE(ReadFileText(out) == kept);
}

// MP4 and iPod exports without sound whose PSP flag is set still carry a sound track: 8192 frames
// of stereo silence at 24000 Hz.
TEST(ExportPipelineTest, PspFlaggedExportsWithoutSoundGetASilentTrack) {
  const std::string clipPath = MakeClip("psp-source.mp4", 25, 1);
  ExportSettings mp4 = DefaultConversionSettings();
  mp4.mp4Psp = 1;
  ExportSettings ipod = DefaultConversionSettings();
  ipod.containerId = kContainerIpod;
  ipod.ipodPsp = 1;
  const struct {
    const char* name;
    ExportSettings settings;
  } cases[] = {{"psp.mp4", mp4}, {"psp-ipod.m4v", ipod}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = TempPath(c.name);
    {
      PipelineRun run;
      ASSERT_TRUE(run.Build(clipPath, out, c.settings));
      ASSERT_FALSE(run.sound->HasError());
      // The build was given no rate, so the 24000 comes from the silent track and not from the
      // caller.
      EXPECT_EQ(run.sound->GetRate(), 24000);
      CopyAll(run.source, run.sink, run.sound, 0);
      EXPECT_TRUE(run.sink.Get()->Finish());
      EXPECT_TRUE(FinishSink(run.sound));
    }
    EXPECT_EQ(Probe(out, "stream=codec_name,sample_rate,channels", "a:0"), "aac,24000,2");
    // The frames decoded: the 8192 written, with the AAC encoder's one frame of delay at most.
    const std::string frames = Probe(out, "frame=nb_samples", "a:0");
    int64_t samples = 0;
    // strchr stops on a line break, the loop steps over it, and atoll reads the number up to the
    // next one. A null result ends the walk.
    for (const char* at = frames.c_str(); at && *at; at = strchr(at, '\n')) {
      if (*at == '\n')
        ++at;
      samples += atoll(at);
    }
    // 8192 samples are eight AAC frames of 1024, and the upper bound allows one more.
    EXPECT_GE(samples, 8192) << frames;
    EXPECT_LE(samples, 8192 + 1024) << frames;
    // Each AAC packet starts where the one before it ends; the first, the encoder's priming,
    // starts a frame before 0, so that the edit list leaves it out.
    std::istringstream packets(Probe(out, "packet=pts", "a:0"));
    std::vector<int64_t> times;
    for (std::string line; std::getline(packets, line);) {
      // Lines that are blank or hold only a comma have no time; atoll would read them as 0 and
      // break the sequence.
      if (!line.empty() && line != ",")
        times.push_back(atoll(line.c_str()));
    }
    ASSERT_GE(times.size(), 8u);
    EXPECT_EQ(times[0], -1024);
    for (size_t i = 1; i < times.size(); ++i)
      EXPECT_EQ(times[i], times[i - 1] + 1024) << i;
    const std::string stream = Probe(out, "stream=time_base,duration", "a:0");
    // "1/24000," is 8 characters long, so the duration begins at index 8.
    EXPECT_EQ(stream.substr(0, 8), "1/24000,");
    // 8192 / 24000 is about 0.341 seconds, with one AAC frame, about 0.043 seconds, allowed either
    // way.
    EXPECT_NEAR(atof(stream.c_str() + 8), 8192 / 24000.0, 1024 / 24000.0) << stream;
    std::string err;
    RunTool(
        {"ffmpeg", "-nostdin", "-i", out, "-map", "0:a", "-af", "volumedetect", "-f", "null", "-"},
        nullptr, &err);
    const size_t at = err.find("max_volume:");
    ASSERT_NE(at, std::string::npos) << err;
    // The 11 skips "max_volume:". The bound is not minus infinity, since a lossy codec need not
    // return exact zeros.
    EXPECT_LT(atof(err.c_str() + at + 11), -80.0) << err.substr(at, 30);
  }
}

}  // namespace
