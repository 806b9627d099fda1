// The export's own-writer outputs end to end: synthetic frames and a sine wave through the real
// "x264enc5" and "aacenc4" components (beside the test binary), FFmpeg and LAME into MP4 and MOV
// files that ffprobe and ffmpeg read back.

#include "export/output/export_output.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/components/components.h"
#include "core/threads/default_wait.h"
#include "export/output/stream_openers.h"
#include "export/settings/export_codecs.h"
#include "image/format/pixel_formats.h"
#include "image/format/yuv_matrix.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/file_contents.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/folder_entries.h"
#include "tests/support/sine_fit.h"
#include "tests/support/temp_home.h"
#include "tests/support/tool_folder_for_testing.h"
#include "tests/support/yuv_frames_for_testing.h"
#include "video/ffmpeg/ffmpeg_library.h"

namespace {

using tarvel::test::FileSizeLimitForTesting;
using tarvel::test::FitSine;
using tarvel::test::FolderEntries;
using tarvel::test::PaintMovingYuvFrame;
using tarvel::test::ReadFileText;
using tarvel::test::RunTool;
using tarvel::test::TempPath;
using tarvel::test::ToolFolder;
using tarvel::test::WriteFileText;

constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 240;
constexpr double kFramesPerSecond = 25;
constexpr int kFrames = 100;
constexpr int64_t kSoundBlockFrames = 4096;

ExportSettings Settings(uint32_t container, uint32_t video, uint32_t audio) {
  ExportSettings settings;
  settings.containerId = container;
  settings.videoCodec = video;
  settings.audioCodec = audio;
  settings.videoRate.useQuality = 1;
  settings.videoRate.qualityLevel = 3;
  settings.audioRate.useQuality = 1;
  settings.audioRate.qualityLevel = 1;
  return settings;
}

ExportSettings AviSettings() {
  ExportSettings settings = Settings(kContainerAvi, 0, 0);
  settings.aviVideoChoice = kAviVideoH264;
  settings.aviH264Rate = settings.videoRate;
  settings.aviAudioBitRate = 128;
  return settings;
}

ExportSettings BluraySettings() {
  ExportSettings settings = Settings(kContainerBluray, 0, 0);
  settings.blurayHd = 1;
  settings.blurayVideoCodec = kCodecH264;
  settings.blurayAudioCodec = kCodecPcmBluray;
  settings.blurayRate = settings.videoRate;
  return settings;
}

// Blu-ray without the HD flag: MPEG-2 at 8000 kbit/s and AC-3.
ExportSettings StandardBluraySettings() {
  ExportSettings settings = Settings(kContainerBluray, 0, 0);
  settings.blurayVideoCodec = kCodecMpeg2Video;
  settings.blurayAudioCodec = kCodecAc3;
  settings.blurayRate.bitRateKbps = 8000;
  return settings;
}

VideoFrameDescription FrameFormat(int32_t width = kWidth,
                                  int32_t height = kHeight,
                                  double framesPerSecond = kFramesPerSecond) {
  VideoFrameDescription description;
  description.format = LImageFormat::Make(9, width, height);
  description.frameRate = framesPerSecond;
  return description;
}

// `seconds` of a 440 Hz sine at the sink's rate and channels, in blocks.
void WriteSine(LSoundSink& sink, double seconds) {
  const int32_t rate = sink->GetRate();
  const int channels = sink->GetChannels();
  const int64_t total = int64_t(seconds * rate);
  std::vector<float> block(size_t(kSoundBlockFrames * channels));
  for (int64_t done = 0; done < total;) {
    const int64_t frames = std::min(kSoundBlockFrames, total - done);
    for (int64_t i = 0; i < frames; ++i) {
      const float value = float(0.5 * std::sin(2 * M_PI * 440 * double(done + i) / rate));
      for (int c = 0; c < channels; ++c)
        block[size_t(i * channels + c)] = value;
    }
    sink->Write(block.data(), frames);
    done += frames;
  }
}

void WriteFrames(LVideoSink& sink, int count) {
  LImageBuffer frame;
  for (int i = 0; i < count; ++i) {
    ASSERT_TRUE(PaintMovingYuvFrame(frame, kWidth, kHeight, i));
    ASSERT_TRUE(sink.WriteFrame(frame, int64_t(i) * 40)) << "frame " << i;
  }
}

// ffprobe's "codec_type,codec_name,sample_rate,duration" lines of the file's streams.
std::vector<std::string> ProbeStreams(const std::string& path) {
  std::string out;
  EXPECT_EQ(RunTool({"ffprobe", "-v", "error", "-show_entries",
                     "stream=codec_type,codec_name,sample_rate,duration", "-of", "csv=p=0", path},
                    &out),
            0);
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(out.substr(start, end - start));
  return lines;
}

// The lines of `text` that are not empty.
std::vector<std::string> NonEmptyLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    if (end > start)
      lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

double FieldAsDouble(const std::string& line, int field) {
  size_t at = 0;
  for (int i = 0; i < field; ++i)
    at = line.find(',', at) + 1;
  return atof(line.c_str() + at);
}

// How many samples late the file's sound (decoded by ffmpeg at `rateHz`) has WriteSine's sine,
// from its phase over the second half-second (within half the sine's period).
double SineLagSamples(const std::string& path, double rateHz) {
  std::string bytes;
  EXPECT_EQ(RunTool({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-map", "0:a", "-ac", "1",
                     "-f", "f32le", "-"},
                    &bytes),
            0);
  std::vector<float> samples(bytes.size() / sizeof(float));
  memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
  const int64_t from = int64_t(rateHz / 2);
  if (int64_t(samples.size()) < 2 * from)
    return 1e9;
  double coef[3] = {};
  FitSine(samples, 1, 0, 440, rateHz, from, 2 * from, coef);
  // sin(w (n - lag)) = cos(w lag) sin(w n) - sin(w lag) cos(w n)
  return std::atan2(-coef[1], coef[0]) / (2 * M_PI * 440) * rateHz;
}

// What `ffmpeg -v error` says while decoding the whole file.
std::string DecodeErrors(const std::string& path) {
  std::string err;
  RunTool({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-f", "null", "-"}, nullptr, &err);
  return err;
}

class ExportOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = TempPath("exports");
    mkdir(folder.c_str(), 0700);
    codecsBefore = GetFfmpegOpenCodecCount();
  }

  void Create(const ExportSettings& settings, int32_t rateHz, int32_t channels) {
    CreateEncoderOutput(&wait, path.c_str(), FrameFormat(), rateHz, channels, settings, &video,
                        &sound);
  }

  // Exports three frames of `width` x `height` (`paint` makes frame i) and 0.12 s of sound to
  // `path` with `settings`.
  void ExportThreeFrames(const ExportSettings& settings,
                         int32_t width,
                         int32_t height,
                         const std::function<bool(LImageBuffer*, int)>& paint) {
    CreateEncoderOutput(&wait, path.c_str(), FrameFormat(width, height), 48000, 2, settings, &video,
                        &sound);
    ASSERT_FALSE(video.Get()->HasError());
    LImageBuffer frame;
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(paint(&frame, i));
      ASSERT_TRUE(video.WriteFrame(frame, int64_t(i) * 40));
    }
    WriteSine(sound, 0.12);
    EXPECT_TRUE(video.Get()->Finish());
    EXPECT_TRUE(FinishSink(sound));
    video.Reset();
    sound.Reset();
  }

  LDefaultWait wait;
  std::string folder;
  std::string path;
  int32_t codecsBefore = 0;
  LVideoSink video{kSinkFailed};
  LSoundSink sound;
};

TEST_F(ExportOutputTest, OwnWritersMakeFilesThatPlayWhole) {
  const struct {
    const char* name;
    ExportSettings settings;
    int32_t sourceRate;
    const char* videoCodec;
    const char* audioCodec;
    const char* audioRate;
  } cases[] = {
      {"movie.mp4", Settings(kContainerMp4, kCodecH264, kCodecAac), 46050, "h264", "aac", "48000"},
      {"movie.mov", Settings(kContainerMov, kCodecMpeg4, kCodecAac), 46050, "mpeg4", "aac",
       "48000"},
      {"music.mp4", Settings(kContainerMp4, kCodecH264, kCodecMp3), 40000, "h264", "mp3", "44100"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    path = folder + "/" + c.name;
    Create(c.settings, c.sourceRate, 2);
    ASSERT_FALSE(video.Get()->HasError());
    ASSERT_FALSE(sound->HasError());
    EXPECT_EQ(video.Get()->GetFrameRate(), kFramesPerSecond);
    WriteFrames(video, kFrames);
    WriteSine(sound, 4.0);
    EXPECT_TRUE(video.Get()->Finish());
    EXPECT_TRUE(FinishSink(sound));
    video.Reset();
    sound.Reset();
    EXPECT_EQ(GetFfmpegOpenCodecCount(), codecsBefore);

    const std::vector<std::string> streams = ProbeStreams(path);
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_EQ(streams[0].rfind(std::string(c.videoCodec) + ",video,", 0), 0u) << streams[0];
    EXPECT_EQ(streams[1].rfind(std::string(c.audioCodec) + ",audio," + c.audioRate, 0), 0u)
        << streams[1];
    EXPECT_NEAR(FieldAsDouble(streams[0], 2), 4.0, 1 / kFramesPerSecond) << streams[0];
    // The sound lasts as long as what went in: AAC within one video frame, MP3 (whose track
    // skips the encoder's delay and ends before the flush's padding) within one of its frames.
    const double tolerance =
        std::string(c.audioCodec) == "mp3" ? 1152.0 / atof(c.audioRate) : 1 / kFramesPerSecond;
    EXPECT_NEAR(FieldAsDouble(streams[1], 3), 4.0, tolerance) << streams[1];
    // The MP3 track plays from the input's first sample on: neither the encoder's delay nor
    // LAME's tag frame is heard before it.
    if (std::string(c.audioCodec) == "mp3") {
      EXPECT_NEAR(SineLagSamples(path, atof(c.audioRate)), 0, 2);
    }
    EXPECT_EQ(DecodeErrors(path), "");
  }
}

// AVI with MP3 and Blu-ray with LPCM: every frame and the whole sound reach the file, which
// ffmpeg decodes without a complaint.
TEST_F(ExportOutputTest, AviAndBlurayWritersMakeFilesThatPlayWhole) {
  const struct {
    const char* name;
    ExportSettings settings;
    int32_t sourceRate;
    const char* streams;
    double soundRateHz;
    // Seconds of sound past the input's: LAME's delay and the last frame's padding, which AVI
    // cannot mark as not played; the last LPCM frame's padding.
    double soundExcess;
  } cases[] = {
      {"movie.avi", AviSettings(), 40000, "h264\nmp3,44100\n", 44100, 3 * 1152.0 / 44100},
      {"00001.m2ts", BluraySettings(), 48000, "h264\npcm_bluray,96000\n", 96000, 480.0 / 96000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    path = folder + "/" + c.name;
    Create(c.settings, c.sourceRate, 2);
    ASSERT_FALSE(video.Get()->HasError());
    ASSERT_FALSE(sound->HasError());
    WriteFrames(video, kFrames);
    WriteSine(sound, 4.0);
    EXPECT_TRUE(video.Get()->Finish());
    EXPECT_TRUE(FinishSink(sound));
    video.Reset();
    sound.Reset();
    EXPECT_EQ(GetFfmpegOpenCodecCount(), codecsBefore);

    std::string out;
    ASSERT_EQ(RunTool({"ffprobe", "-v", "error", "-count_packets", "-show_entries",
                       "stream=codec_name,sample_rate", "-of", "csv=p=0", "-show_entries",
                       "program=", path},
                      &out),
              0);
    EXPECT_EQ(out.substr(0, strlen(c.streams)), c.streams);
    std::string packets;
    ASSERT_EQ(RunTool({"ffprobe", "-v", "error", "-select_streams", "v", "-count_packets",
                       "-show_entries", "stream=nb_read_packets", "-of", "csv=p=0", path},
                      &packets),
              0);
    EXPECT_EQ(packets.substr(0, packets.find('\n')), std::to_string(kFrames));
    std::string samples;
    ASSERT_EQ(RunTool({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-map", "0:a", "-ac", "1",
                       "-f", "f32le", "-"},
                      &samples),
              0);
    const double soundSeconds = double(samples.size() / sizeof(float)) / c.soundRateHz;
    EXPECT_GE(soundSeconds, 4.0);
    EXPECT_LE(soundSeconds, 4.0 + c.soundExcess);
    EXPECT_EQ(DecodeErrors(path), "");
  }
  std::vector<std::string> entries = FolderEntries(folder);
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::string>{"00001.clpi", "00001.m2ts", "movie.avi"}));
}

// Blu-ray without the HD flag: MPEG-2 at the frame rate MPEG-2 allows nearest to the frames',
// with a group of pictures of 15 frames at 25 fps and 18 otherwise, and AC-3 at 48000 Hz stereo,
// in plain 188-byte packets without clip information.
TEST_F(ExportOutputTest, StandardBlurayWritesMpeg2AndAc3InPlainPackets) {
  const struct {
    int32_t width;
    double framesPerSecond;
    const char* frameRate;
    const char* keyFrames;
  } cases[] = {
      {1440, 25, "25/1", "0 15 30 "},
      {1920, 29.5, "30000/1001", "0 18 "},
  };
  constexpr int kStandardFrames = 36;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frameRate);
    path = folder + "/00002.m2ts";
    const VideoFrameDescription format = FrameFormat(c.width, 1080, c.framesPerSecond);
    CreateEncoderOutput(&wait, path.c_str(), format, 44100, 1, StandardBluraySettings(), &video,
                        &sound);
    ASSERT_FALSE(video.Get()->HasError());
    ASSERT_FALSE(sound->HasError());
    EXPECT_EQ(sound->GetRate(), 48000);
    EXPECT_EQ(sound->GetChannels(), 2);
    LImageBuffer frame;
    for (int i = 0; i < kStandardFrames; ++i) {
      ASSERT_TRUE(PaintMovingYuvFrame(frame, c.width, 1080, i));
      ASSERT_TRUE(video.WriteFrame(frame, int64_t(i * 1000 / c.framesPerSecond))) << i;
    }
    const double seconds = kStandardFrames / c.framesPerSecond;
    WriteSine(sound, seconds);
    EXPECT_TRUE(video.Get()->Finish());
    EXPECT_TRUE(FinishSink(sound));
    video.Reset();
    sound.Reset();
    EXPECT_EQ(GetFfmpegOpenCodecCount(), codecsBefore);

    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"00002.m2ts"});
    const std::string bytes = ReadFileText(path);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.size() % 188, 0u);
    for (size_t at = 0; at < bytes.size(); at += 188)
      ASSERT_EQ(bytes[at], 0x47) << "packet at " << at;

    std::string out;
    ASSERT_EQ(RunTool({"ffprobe", "-v", "error", "-show_entries",
                       "stream=codec_name,width,height,r_frame_rate,sample_rate,channels", "-of",
                       "csv=p=0", path},
                      &out),
              0);
    std::vector<std::string> streams = NonEmptyLines(out);
    ASSERT_GE(streams.size(), 2u) << out;
    // In the order ffprobe met them.
    std::sort(streams.begin(), streams.begin() + 2);
    EXPECT_EQ(streams[0], "ac3,48000,2,0/0");
    const std::string video =
        "mpeg2video," + std::to_string(c.width) + ",1080," + c.frameRate + ",";
    EXPECT_EQ(streams[1].substr(0, video.size()), video);
    std::string flags;
    ASSERT_EQ(RunTool({"ffprobe", "-v", "error", "-select_streams", "v", "-show_entries",
                       "packet=flags", "-of", "csv=p=0", path},
                      &flags),
              0);
    const std::vector<std::string> packets = NonEmptyLines(flags);
    std::string keyFrames;
    for (size_t i = 0; i < packets.size(); ++i) {
      if (packets[i][0] == 'K')
        keyFrames += std::to_string(i) + " ";
    }
    EXPECT_EQ(packets.size(), size_t(kStandardFrames));
    EXPECT_EQ(keyFrames, c.keyFrames);
    std::string samples;
    ASSERT_EQ(RunTool({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-map", "0:a", "-ac", "1",
                       "-f", "f32le", "-"},
                      &samples),
              0);
    // The last AC-3 frame of 1536 samples is padded.
    const double soundSeconds = double(samples.size() / sizeof(float)) / 48000;
    EXPECT_GE(soundSeconds, seconds);
    EXPECT_LE(soundSeconds, seconds + 1536.0 / 48000);
    EXPECT_EQ(DecodeErrors(path), "");
    unlink(path.c_str());
  }
}

// The encoder holds the first frames back while it looks ahead: a short export gets them all
// out at the end.
TEST_F(ExportOutputTest, AShortExportKeepsEveryFrame) {
  for (int frames : {1, 3}) {
    SCOPED_TRACE(frames);
    path = folder + "/short.mp4";
    Create(Settings(kContainerMp4, kCodecH264, kCodecAac), 48000, 2);
    ASSERT_FALSE(video.Get()->HasError());
    WriteFrames(video, frames);
    WriteSine(sound, frames / kFramesPerSecond);
    EXPECT_TRUE(video.Get()->Finish());
    EXPECT_TRUE(FinishSink(sound));
    video.Reset();
    sound.Reset();
    std::string out;
    ASSERT_EQ(
        RunTool({"ffprobe", "-v", "error", "-select_streams", "v", "-count_packets",
                 "-show_entries", "stream=codec_name,nb_read_packets", "-of", "csv=p=0", path},
                &out),
        0);
    EXPECT_EQ(out, "h264," + std::to_string(frames) + "\n");
    EXPECT_EQ(DecodeErrors(path), "");
  }
}

TEST_F(ExportOutputTest, AComponentThatDoesNotStartLeavesTheSoundWorking) {
  char aac[260];
  ASSERT_TRUE(GetComponentPath("aacenc4", aac));
  for (const char* body : {"exit 3", "head -c 1 >/dev/null; exit 0"}) {
    SCOPED_TRACE(body);
    ToolFolder tools;
    tools.Install("x264enc5", body);
    tools.Install("aacenc4", std::string("exec '") + aac + "' \"$@\"");
    path = folder + "/broken.mp4";
    Create(Settings(kContainerMp4, kCodecH264, kCodecAac), 48000, 2);
    EXPECT_EQ(video.Get()->GetError(), kSinkComponentBroken);
    char text[260];
    LVideoSink::GetErrorText(video.Get()->GetError(), text);
    char component[260];
    ASSERT_TRUE(GetComponentPath("x264enc5", component));
    EXPECT_NE(std::string(text).find(std::string(component) + " and retry."), std::string::npos)
        << text;
    ASSERT_FALSE(sound->HasError());
    WriteSine(sound, 1.0);
    EXPECT_TRUE(FinishSink(sound));
    EXPECT_FALSE(video.Get()->Finish());
    video.Reset();
    sound.Reset();
    EXPECT_EQ(GetFfmpegOpenCodecCount(), codecsBefore);
    const std::vector<std::string> streams = ProbeStreams(path);
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_EQ(streams[0].rfind("aac,audio,48000", 0), 0u) << streams[0];
  }
}

TEST_F(ExportOutputTest, ALateFirstFrameIsAlsoEncodedAtZero) {
  path = folder + "/late.mp4";
  Create(Settings(kContainerMp4, kCodecH264, kCodecAac), 48000, 2);
  ASSERT_FALSE(video.Get()->HasError());
  LImageBuffer frame;
  for (int i = 1; i <= kFrames / 4; ++i) {
    ASSERT_TRUE(PaintMovingYuvFrame(frame, kWidth, kHeight, i));
    ASSERT_TRUE(video.WriteFrame(frame, int64_t(i) * 40));
  }
  WriteSine(sound, 1.0);
  EXPECT_TRUE(video.Get()->Finish());
  EXPECT_TRUE(FinishSink(sound));
  video.Reset();
  sound.Reset();
  std::string out;
  ASSERT_EQ(RunTool({"ffprobe", "-v", "error", "-select_streams", "v", "-show_entries",
                     "packet=pts_time", "-of", "csv=p=0", path},
                    &out),
            0);
  EXPECT_EQ(out.substr(0, 26), "0.000000\n0.040000\n0.080000") << out;
}

TEST_F(ExportOutputTest, AFailedWriteFailsTheSinksAndKeepsTheOldFile) {
  const struct {
    const char* name;
    ExportSettings settings;
  } cases[] = {{"full.mp4", Settings(kContainerMp4, kCodecH264, kCodecAac)},
               {"full.avi", AviSettings()},
               {"full.m2ts", BluraySettings()},
               {"standard.m2ts", StandardBluraySettings()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    path = folder + "/" + c.name;
    WriteFileText(path, "the old file");
    Create(c.settings, 48000, 2);
    ASSERT_FALSE(video.Get()->HasError());
    {
      FileSizeLimitForTesting limit(4096);
      LImageBuffer frame;
      bool refused = false;
      for (int i = 0; i < kFrames && !refused; ++i) {
        ASSERT_TRUE(PaintMovingYuvFrame(frame, kWidth, kHeight, i));
        refused = !video.WriteFrame(frame, int64_t(i) * 40);
      }
      EXPECT_TRUE(refused);
      EXPECT_TRUE(video.Get()->HasError());
      ASSERT_TRUE(PaintMovingYuvFrame(frame, kWidth, kHeight, 0));
      EXPECT_FALSE(video.WriteFrame(frame, 10000));
      WriteSine(sound, 1.0);
      EXPECT_TRUE(sound->HasError());
      EXPECT_FALSE(video.Get()->Finish());
      EXPECT_FALSE(FinishSink(sound));
    }
    video.Reset();
    sound.Reset();
    EXPECT_EQ(ReadFileText(path), "the old file");
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{c.name});
    unlink(path.c_str());
  }
}

TEST_F(ExportOutputTest, ACancelledExportLeavesNothingBehind) {
  const struct {
    const char* name;
    ExportSettings settings;
    bool existing;
  } cases[] = {{"cancelled.mp4", Settings(kContainerMp4, kCodecH264, kCodecAac), false},
               {"cancelled.mp4", Settings(kContainerMp4, kCodecH264, kCodecAac), true},
               {"cancelled.m2ts", BluraySettings(), false},
               {"cancelled.m2ts", BluraySettings(), true}};
  for (const auto& c : cases) {
    const bool existing = c.existing;
    SCOPED_TRACE(std::string(c.name) + (existing ? " over an existing file" : " at a new path"));
    path = folder + "/" + c.name;
    if (existing)
      WriteFileText(path, "kept bytes");
    Create(c.settings, 48000, 2);
    ASSERT_FALSE(video.Get()->HasError());
    WriteFrames(video, 10);
    WriteSine(sound, 0.5);
    video.Reset();
    sound.Reset();
    EXPECT_EQ(GetFfmpegOpenCodecCount(), codecsBefore);
    if (existing) {
      EXPECT_EQ(ReadFileText(path), "kept bytes");
      EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{c.name});
      unlink(path.c_str());
    } else {
      EXPECT_TRUE(FolderEntries(folder).empty());
    }
  }
}

// Pictures of HD size are made with the BT.709 matrix, and their streams say so; SD streams are
// left to the BT.601 that players assume for them.
TEST_F(ExportOutputTest, HdStreamsAreTaggedBt709) {
  const struct {
    const char* name;
    ExportSettings settings;
    int32_t width;
    int32_t height;
    const char* colorSpace;
  } cases[] = {
      {"hd.mp4", Settings(kContainerMp4, kCodecH264, kCodecAac), 1280, 720, "bt709"},
      {"hd.m2ts", StandardBluraySettings(), 1280, 720, "bt709"},
      {"sd.mp4", Settings(kContainerMp4, kCodecH264, kCodecAac), 640, 480, "unknown"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    path = folder + "/" + c.name;
    ASSERT_NO_FATAL_FAILURE(
        ExportThreeFrames(c.settings, c.width, c.height, [&](LImageBuffer* frame, int i) {
          return PaintMovingYuvFrame(*frame, c.width, c.height, i);
        }));
    std::string out;
    ASSERT_EQ(RunTool({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                       "stream=color_space", "-of", "csv=p=0", path},
                      &out),
              0);
    // The transport stream's video is listed again under its program.
    EXPECT_EQ(out.substr(0, out.find_first_of(",\n")), c.colorSpace) << out;
  }
}

// Colour bars of `width` x `height` written in planar 4:2:0 with `matrix`, as a frame scaled from a
// picture of the other size keeps the matrix of its source.
constexpr uint8_t kBarColours[4][3] = {{200, 60, 60}, {60, 180, 60}, {60, 60, 200}, {190, 170, 40}};
bool PaintBars(LImageBuffer* frame, int32_t width, int32_t height, YuvMatrix matrix) {
  LImageBuffer bgra;
  if (!bgra.AllocateStore(LImageFormat::Make(kImageFormatBgra32, width, height), 0, 0, 0))
    return false;
  for (LRowIterator rows = bgra.GetMainPlaneRows(0); rows.HasRow(); rows.Next())
    for (int32_t x = 0; x < width; ++x) {
      const uint8_t* rgb = kBarColours[x * 4 / width];
      uint8_t* pixel = rows.current + size_t(x) * 4;
      pixel[0] = rgb[2];
      pixel[1] = rgb[1];
      pixel[2] = rgb[0];
      pixel[3] = 255;
    }
  LImageFormat yuv = LImageFormat::Make(kImageFormatYuv420, width, height);
  yuv.yuvMatrix = matrix;
  return frame->AllocateStore(yuv, 0, 0, 0) && frame->ConvertFrom(bgra) &&
         frame->GetFormat().yuvMatrix == matrix;
}

// `settings` at their best picture quality: the codecs' quality values rise with the level, so the
// last level is the best.
ExportSettings AtBestQuality(ExportSettings settings) {
  settings.videoRate.qualityLevel = kQualityLevelCount - 1;
  return settings;
}

// Whatever matrix the frames' samples were made with (a frame scaled across the HD line keeps its
// source's), the stream's tag says the matrix of the samples written: read back by FFmpeg (which
// takes an untagged stream as BT.601) with exact rounding and full chroma, each bar shows its
// colour within 2 steps, through the lossless codec and the lossy ones at their best quality alike.
// Samples of the other matrix are up to 21 steps off these bars.
TEST_F(ExportOutputTest, ExportedBarsShowTheirColoursWhateverMatrixTheFramesCarry) {
  const ExportSettings h264 = AtBestQuality(Settings(kContainerMp4, kCodecH264, kCodecAac));
  const ExportSettings mpeg4 = AtBestQuality(Settings(kContainerMatroska, kCodecMpeg4, kCodecAac));
  const ExportSettings huffYuv = Settings(kContainerMatroska, kCodecHuffYuv, kCodecAac);
  constexpr int kSteps = 2;
  const struct {
    const char* name;
    ExportSettings settings;
    int32_t width;
    int32_t height;
    YuvMatrix matrix;
  } cases[] = {
      {"sd.mkv", huffYuv, 720, 576, YuvMatrix::kUnspecified},
      {"hd.mkv", huffYuv, 1280, 720, YuvMatrix::kUnspecified},
      {"sd of hd.mkv", huffYuv, 720, 576, YuvMatrix::kBt709},
      {"hd of sd.mkv", huffYuv, 1280, 720, YuvMatrix::kBt601},
      {"sd.mp4", h264, 720, 576, YuvMatrix::kUnspecified},
      {"hd.mp4", h264, 1280, 720, YuvMatrix::kUnspecified},
      {"sd of hd.mp4", h264, 720, 576, YuvMatrix::kBt709},
      {"hd of sd.mp4", h264, 1280, 720, YuvMatrix::kBt601},
      {"hd of sd.m2ts", StandardBluraySettings(), 1280, 720, YuvMatrix::kBt601},
      {"sd of hd mpeg4.mkv", mpeg4, 720, 576, YuvMatrix::kBt709},
      {"hd of sd mpeg4.mkv", mpeg4, 1280, 720, YuvMatrix::kBt601},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    path = folder + "/" + c.name;
    LImageBuffer bars;
    ASSERT_TRUE(PaintBars(&bars, c.width, c.height, c.matrix));
    // A copy into a buffer of the same shape keeps that buffer's matrix: the bars' is set again.
    ASSERT_NO_FATAL_FAILURE(
        ExportThreeFrames(c.settings, c.width, c.height, [&](LImageBuffer* frame, int) {
          if (!frame->CopyFrom(bars))
            return false;
          frame->SetYuvMatrix(c.matrix);
          return true;
        }));
    const std::string rgb = TempPath("bars.rgb");
    ASSERT_EQ(RunTool({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", path, "-frames:v", "1",
                       "-sws_flags", "accurate_rnd+full_chroma_int", "-f", "rawvideo", "-pix_fmt",
                       "rgb24", rgb}),
              0);
    const std::string pixels = ReadFileText(rgb);
    ASSERT_EQ(pixels.size(), size_t(c.width) * size_t(c.height) * 3);
    for (int bar = 0; bar < 4; ++bar) {
      const size_t x = size_t(c.width) * size_t(2 * bar + 1) / 8;
      const size_t at = (size_t(c.height / 2) * size_t(c.width) + x) * 3;
      for (int channel = 0; channel < 3; ++channel)
        EXPECT_NEAR(int(uint8_t(pixels[at + size_t(channel)])), kBarColours[bar][channel], kSteps)
            << "bar " << bar << " channel " << channel;
    }
    unlink(path.c_str());
  }
}

TEST_F(ExportOutputTest, SettingsWithoutAnOwnWriterOrEncoderGiveNullSinks) {
  // AVI with a compressor of the user's, and ASF, whose encode job the program does not have.
  ExportSettings avi = Settings(kContainerAvi, 0, 0);
  avi.aviCompressorSource = 1;
  path = folder + "/none.avi";
  EXPECT_EQ(CreateForOutput(&wait, path.c_str(), FrameFormat(), avi).Get()->GetError(),
            kSinkFailed);
  CreateEncoderOutputFor(&wait, path.c_str(), FrameFormat(), avi, &video, &sound);
  EXPECT_EQ(video.Get()->GetError(), kSinkFailed);
  EXPECT_TRUE(sound->HasError());
  CreateEncoderOutput(&wait, path.c_str(), FrameFormat(), 48000, 2,
                      Settings(kContainerAsf, kCodecWmv2, kCodecWmav2), &video, &sound);
  EXPECT_EQ(video.Get()->GetError(), kSinkFailed);
  EXPECT_TRUE(sound->HasError());
  EXPECT_TRUE(FolderEntries(folder).empty());
  EXPECT_EQ(GetFfmpegOpenCodecCount(), codecsBefore);
}

}  // namespace
