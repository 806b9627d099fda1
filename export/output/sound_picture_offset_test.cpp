// Sound and picture in step in every container the export writes: a marked clip (black frames
// with one white frame, silence with a 1 kHz burst that starts with it), made by the test, goes
// through the own writers and the FFmpeg encode job with the real encoders; ffmpeg decodes the
// file and the burst must start within 2 ms of the white frame. The DVD and Blu-ray streams are
// read with small readers of the test's own as well.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "core/threads/default_wait.h"
#include "export/output/export_output.h"
#include "export/output/ffmpeg_job_fallback.h"
#include "export/settings/export_codecs.h"
#include "export/settings/quality_settings_for_testing.h"
#include "export/vob/dvd_settings_for_testing.h"
#include "image/buffer/image_buffer.h"
#include "image/format/pixel_formats.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_home.h"

namespace {

using tarvel::test::ReadFileBytes;
using tarvel::test::RunTool;
using tarvel::test::TempPath;
using Bytes = std::vector<uint8_t>;

constexpr double kMarkSeconds = 2.0;  // about where the white frame and the burst are
constexpr double kBurstSeconds = 0.1;
constexpr double kClipSeconds = 2.4;
constexpr double kAllowedOffsetSeconds = 0.002;
constexpr int32_t kMeasureRateHz = 48000;
constexpr size_t kDvdPack = 2048;

enum class Road { kOwnWriter, kEncodeJob };

struct OffsetCase {
  const char* name;
  ExportSettings settings;
  Road road;
  int32_t width;
  int32_t height;
  double framesPerSecond;
  int32_t sourceRateHz;
  const char* measured;  // the file to read, when not the export's path (DVD parts)
};

ExportSettings MarkedAvi(uint32_t videoChoice) {
  ExportSettings settings = QualitySettingsForTesting(kContainerAvi, 0, 0);
  settings.aviVideoChoice = videoChoice;
  settings.aviH264Rate = settings.videoRate;
  settings.aviMpeg4Rate = settings.videoRate;
  settings.aviAudioBitRate = 128;
  settings.aviSampleRate = 44100;
  settings.aviChannels = 2;
  return settings;
}

ExportSettings MarkedBluray(bool hd) {
  ExportSettings settings = QualitySettingsForTesting(kContainerBluray, 0, 0);
  settings.blurayHd = hd ? 1 : 0;
  settings.blurayVideoCodec = hd ? kCodecH264 : kCodecMpeg2Video;
  settings.blurayAudioCodec = hd ? kCodecPcmBluray : kCodecAc3;
  settings.blurayRate.bitRateKbps = hd ? 4000 : 8000;
  return settings;
}

ExportSettings MarkedDvd(bool pal) {
  ExportSettings settings = DvdSettingsForTesting();
  settings.dvdPal = pal ? 1 : 0;
  return settings;
}

// The white frame: the frame nearest the mark.
int WhiteFrame(double framesPerSecond) {
  return int(std::lround(kMarkSeconds * framesPerSecond));
}

// The marked clip: black frames (4:2:0 studio black) but for one white frame at the mark, and
// stereo float silence but for a 1 kHz burst that starts at the white frame's time.
struct MarkedClip {
  std::vector<float> sound;
  int frameCount = 0;
  int whiteFrame = 0;
  double markSeconds = 0;
};

MarkedClip MakeMarkedClip(double framesPerSecond, int32_t rateHz) {
  MarkedClip clip;
  clip.whiteFrame = WhiteFrame(framesPerSecond);
  clip.markSeconds = clip.whiteFrame / framesPerSecond;
  clip.frameCount = int(std::lround(kClipSeconds * framesPerSecond));
  const auto soundFrames = size_t(std::lround(kClipSeconds * rateHz));
  clip.sound.assign(soundFrames * 2, 0.0f);
  const auto first = size_t(std::ceil(clip.markSeconds * rateHz));
  const auto last = size_t((clip.markSeconds + kBurstSeconds) * rateHz);
  for (size_t i = first; i <= last && i < soundFrames; ++i) {
    const double t = double(i) / rateHz - clip.markSeconds;
    clip.sound[2 * i] = clip.sound[2 * i + 1] = float(0.5 * std::sin(2 * M_PI * 1000 * t));
  }
  return clip;
}

// Fills a 4:2:0 frame with one grey level (studio range) and neutral chroma.
void FillGrey(LImageBuffer& frame, uint8_t luma) {
  for (LRowIterator rows = frame.GetMainPlaneRows(0); rows.HasRow(); rows.Next())
    memset(rows.current, luma, size_t(frame.GetFormat().width));
  const size_t chromaWidth = size_t(frame.GetFormat().width + 1) / 2;
  for (LRowIterator rows = frame.GetUPlaneRows(0); rows.HasRow(); rows.Next())
    memset(rows.current, 128, chromaWidth);
  for (LRowIterator rows = frame.GetVPlaneRows(0); rows.HasRow(); rows.Next())
    memset(rows.current, 128, chromaWidth);
}

// Feeds the clip as a player would deliver it: each frame, then the sound up to the next one.
void FeedClip(const MarkedClip& clip,
              const LImageFormat& format,
              LVideoSink& video,
              LSoundSink& sound) {
  const int32_t rate = sound->GetRate();
  const int channels = sound->GetChannels();
  ASSERT_EQ(channels, 2);
  const double fps = video.Get()->GetFrameRate();
  LImageBuffer frame;
  int64_t soundDone = 0;
  const int64_t soundTotal = int64_t(clip.sound.size() / 2);
  for (int i = 0; i < clip.frameCount; ++i) {
    ASSERT_TRUE(frame.AllocateStore(format, 0, 0, 0));
    FillGrey(frame, i == clip.whiteFrame ? 235 : 16);
    ASSERT_TRUE(video.WriteFrame(frame, std::llround(i * 1000.0 / fps))) << "frame " << i;
    const int64_t until = std::min(soundTotal, int64_t(std::llround((i + 1) * rate / fps)));
    if (until > soundDone) {
      sound->Write(clip.sound.data() + soundDone * 2, until - soundDone);
      soundDone = until;
    }
  }
  if (soundTotal > soundDone)
    sound->Write(clip.sound.data() + soundDone * 2, soundTotal - soundDone);
}

// How ffmpeg places the decoded streams in time: on its own time line from the file's start, or,
// for MPEG streams whose AC-3 sound starts before the picture (a lead that ffmpeg's own time
// line drops), with the file's times (-copyts) from the first picture's time stamp.
struct TimeLine {
  bool fileTimes = false;
  double start = 0;
  std::vector<std::string> Options() const {
    return fileTimes ? std::vector<std::string>{"-copyts"} : std::vector<std::string>{};
  }
};

// The time stamp of the file's first picture, in seconds.
double VideoStartSeconds(const std::string& path) {
  std::string out;
  EXPECT_EQ(RunTool({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                     "stream=start_time", "-of", "csv=p=0", path},
                    &out),
            0);
  return atof(out.c_str());
}

// The decoded time of the first bright frame of `path` and where the burst starts in its decoded
// sound, both from the first picture's time, read in one run of ffmpeg. The sound is placed by its
// time stamps (cut or led by silence to begin there), and the burst's start is the middle of its
// energy less half its length, which codec smearing at its edges barely moves.
struct Marks {
  double white = -1;
  double burst = -1;
};

double FirstBrightFrameSeconds(const std::string& stats, const TimeLine& line) {
  std::istringstream lines(stats);
  std::string text;
  double time = -1;
  while (std::getline(lines, text)) {
    const size_t at = text.find("pts_time:");
    if (at != std::string::npos)
      time = atof(text.c_str() + at + 9);
    const size_t luma = text.find("YAVG=");
    if (luma != std::string::npos && atof(text.c_str() + luma + 5) > 128)
      return time - line.start;
  }
  return -1;
}

double BurstStartSeconds(const std::string& bytes, double near) {
  std::vector<float> samples(bytes.size() / sizeof(float));
  if (!samples.empty())
    memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
  const auto from = size_t(std::max(0.0, (near - 0.4) * kMeasureRateHz));
  const auto to = std::min(samples.size(), size_t((near + 0.5) * kMeasureRateHz));
  double energy = 0;
  double moment = 0;
  for (size_t i = from; i < to; ++i) {
    const double e = double(samples[i]) * samples[i];
    energy += e;
    moment += e * double(i);
  }
  if (energy <= 0)
    return -1;
  return moment / energy / kMeasureRateHz - kBurstSeconds / 2;
}

Marks MeasureMarks(const std::string& path, const TimeLine& line) {
  const std::string stats = TempPath("luma.txt");
  unlink(stats.c_str());
  const int64_t first = std::llround(line.start * kMeasureRateHz);
  std::vector<std::string> command = {"ffmpeg", "-nostdin", "-v", "error"};
  for (const std::string& option : line.Options())
    command.push_back(option);
  for (const char* word : {"-i", path.c_str(), "-map", "0:v:0", "-vf"})
    command.push_back(word);
  command.push_back("signalstats,metadata=print:key=lavfi.signalstats.YAVG:file=" + stats);
  for (const char* word : {"-f", "null", "/dev/null", "-map", "0:a:0", "-af"})
    command.push_back(word);
  command.push_back("aresample=" + std::to_string(kMeasureRateHz) +
                    ":async=1:min_hard_comp=0:first_pts=" + std::to_string(first));
  for (const char* word : {"-ac", "1", "-f", "f32le", "-"})
    command.push_back(word);
  std::string sound;
  EXPECT_EQ(RunTool(command, &sound), 0);
  Marks marks;
  marks.white = FirstBrightFrameSeconds(tarvel::test::ReadFileText(stats), line);
  marks.burst = BurstStartSeconds(sound, marks.white);
  return marks;
}

uint32_t PackBig32(const Bytes& bytes, size_t at) {
  return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 |
         bytes[at + 3];
}

// Reads the navigation packs of a VOB: each one's end address must name the unit's last pack,
// the one before the next navigation pack (or the file's last).
void ExpectVobuEndAddresses(const Bytes& file) {
  ASSERT_EQ(file.size() % kDvdPack, 0u);
  std::vector<size_t> navPacks;
  for (size_t pack = 0; pack < file.size() / kDvdPack; ++pack) {
    if (PackBig32(file, pack * kDvdPack + 14) == 0x000001BB)
      navPacks.push_back(pack);
  }
  ASSERT_GE(navPacks.size(), 2u);
  for (size_t i = 0; i < navPacks.size(); ++i) {
    const size_t next = i + 1 < navPacks.size() ? navPacks[i + 1] : file.size() / kDvdPack;
    EXPECT_EQ(PackBig32(file, navPacks[i] * kDvdPack + 1039), next - 1 - navPacks[i])
        << "unit at pack " << navPacks[i];
  }
}

// The arrival times of a Blu-ray stream's source packets never fall (30 bits of 27 MHz).
void ExpectRisingArrivalTimes(const Bytes& file) {
  constexpr size_t kSourcePacket = 192;
  constexpr uint32_t kMask = (1u << 30) - 1;
  ASSERT_EQ(file.size() % kSourcePacket, 0u);
  for (size_t at = kSourcePacket; at < file.size(); at += kSourcePacket) {
    const uint32_t step = (PackBig32(file, at) - PackBig32(file, at - kSourcePacket)) & kMask;
    ASSERT_LT(step, kMask / 2) << "arrival time falls at packet " << at / kSourcePacket;
  }
}

class SoundPictureOffsetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = TempPath("exports");
    mkdir(folder.c_str(), 0700);
  }

  bool Open(const OffsetCase& c, const std::string& path) {
    VideoFrameDescription format;
    format.format = LImageFormat::Make(kImageFormatYuv420, c.width, c.height);
    format.frameRate = c.framesPerSecond;
    if (c.road == Road::kOwnWriter) {
      CreateEncoderOutput(&wait, path.c_str(), format, c.sourceRateHz, 2, c.settings, &video,
                          &sound);
      return video.Get() && !video.Get()->HasError() && sound.Get() && !sound->HasError();
    }
    FfmpegJobRequest request;
    request.path = path.c_str();
    request.frameFormat = format;
    request.settings = &c.settings;
    request.withSound = true;
    request.sampleRate = c.sourceRateHz;
    request.channels = 2;
    return OpenFfmpegEncodeJob(request, &video, &sound) && !sound->HasError();
  }

  // Writes the marked clip into each case's container and measures the offset in what ffmpeg
  // decodes; checks the DVD and Blu-ray streams' own structures too.
  void ExpectSoundOnTime(const std::vector<OffsetCase>& cases) {
    for (const OffsetCase& c : cases) {
      SCOPED_TRACE(c.name);
      const std::string caseFolder = folder + "/" + c.name + ".d";
      mkdir(caseFolder.c_str(), 0700);
      const std::string path = caseFolder + "/" + c.name;
      ASSERT_TRUE(Open(c, path));
      const MarkedClip clip = MakeMarkedClip(video.Get()->GetFrameRate(), sound->GetRate());
      FeedClip(clip, video.Get()->GetFormat(), video, sound);
      EXPECT_TRUE(video.Get()->Finish());
      EXPECT_TRUE(FinishSink(sound));
      video.Reset();
      sound.Reset();

      const std::string measured = c.measured ? caseFolder + "/" + c.measured : path;
      TimeLine line;
      line.fileTimes = c.settings.containerId == kContainerDvd ||
                       (c.settings.containerId == kContainerBluray && !c.settings.blurayHd);
      line.start = line.fileTimes ? VideoStartSeconds(measured) : 0;
      const Marks marks = MeasureMarks(measured, line);
      const double white = marks.white;
      const double burst = marks.burst;
      printf("[ offset ] %-14s white %.4f s, burst %.4f s, offset %+.2f ms\n", c.name, white, burst,
             (burst - white) * 1000);
      EXPECT_NEAR(white, clip.markSeconds, 0.6) << "the white frame is missing";
      EXPECT_NEAR(burst - white, 0.0, kAllowedOffsetSeconds);

      const Bytes file = ReadFileBytes(measured);
      if (c.road == Road::kOwnWriter && c.settings.containerId == kContainerDvd)
        ExpectVobuEndAddresses(file);
      if (c.settings.containerId == kContainerBluray && c.settings.blurayHd)
        ExpectRisingArrivalTimes(file);
      if (c.settings.containerId == kContainerDvd) {
        std::string log;
        EXPECT_EQ(RunTool({"dvdauthor", "-o", caseFolder + "/DVD", "-t", measured}, nullptr, &log),
                  0)
            << log;
      }
    }
  }

  LDefaultWait wait;
  std::string folder;
  LVideoSink video{kSinkFailed};
  LSoundSink sound;
};

TEST_F(SoundPictureOffsetTest, OwnWritersAndTheMuxerKeepSoundAndPictureTogether) {
  ExpectSoundOnTime({
      {"movie.mp4", QualitySettingsForTesting(kContainerMp4, kCodecH264, kCodecAac),
       Road::kOwnWriter, 320, 240, 25, 48000, nullptr},
      {"movie.mov", QualitySettingsForTesting(kContainerMov, kCodecMpeg4, kCodecAac),
       Road::kOwnWriter, 320, 240, 25, 44100, nullptr},
      {"movie.mkv", QualitySettingsForTesting(kContainerMatroska, kCodecH264, kCodecAac),
       Road::kOwnWriter, 320, 240, 25, 48000, nullptr},
      {"movie.flv", QualitySettingsForTesting(kContainerFlv, kCodecH264, kCodecAac),
       Road::kOwnWriter, 320, 240, 25, 44100, nullptr},
      {"movie.avi", MarkedAvi(kAviVideoH264), Road::kOwnWriter, 320, 240, 25, 44100, nullptr},
  });
}

// Blu-ray and DVD: AC-3's encoder delay placed by the time stamps, navigation exact.
TEST_F(SoundPictureOffsetTest, OwnMpegStreamsKeepSoundAndPictureTogether) {
  ExpectSoundOnTime({
      {"hd.m2ts", MarkedBluray(true), Road::kOwnWriter, 320, 240, 25, 48000, nullptr},
      {"standard.m2ts", MarkedBluray(false), Road::kOwnWriter, 320, 240, 25, 48000, nullptr},
      {"pal.vob", MarkedDvd(true), Road::kOwnWriter, 720, 576, 25, 48000, nullptr},
      {"ntsc.vob", MarkedDvd(false), Road::kOwnWriter, 720, 480, 30000.0 / 1001, 48000, nullptr},
  });
}

TEST_F(SoundPictureOffsetTest, TheEncodeJobsOutputsKeepSoundAndPictureTogether) {
  ExpectSoundOnTime({
      {"job.avi", MarkedAvi(kAviVideoMpeg4), Road::kEncodeJob, 320, 240, 25, 44100, nullptr},
      {"job.mp4", QualitySettingsForTesting(kContainerMp4, kCodecMpeg4, kCodecAac),
       Road::kEncodeJob, 320, 240, 25, 48000, nullptr},
      {"job.vob", MarkedDvd(true), Road::kEncodeJob, 720, 576, 25, 48000, "VTS_01_1.VOB"},
  });
}

}  // namespace
