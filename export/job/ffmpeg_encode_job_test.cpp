// The FFmpeg encode job end to end: synthetic frames and a sine through Debian's encoders and
// muxers (and the own sound encoders where FFmpeg has none), read back with ffprobe and ffmpeg.

#include "export/job/ffmpeg_encode_job.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/threads/default_wait.h"
#include "export/job/ffmpeg_job_rules.h"
#include "export/job/ffmpeg_job_sinks.h"
#include "export/output/export_output.h"
#include "export/output/ffmpeg_job_fallback.h"
#include "export/settings/export_codecs.h"
#include "export/settings/quality_settings_for_testing.h"
#include "image/format/pixel_formats.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/file_contents.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/folder_entries.h"
#include "tests/support/temp_home.h"
#include "tests/support/yuv_frames_for_testing.h"
#include "video/ffmpeg/ffmpeg_library.h"

namespace {

using tarvel::test::FileSizeLimitForTesting;
using tarvel::test::FolderEntries;
using tarvel::test::PaintMovingYuvFrame;
using tarvel::test::ReadFileText;
using tarvel::test::RunTool;
using tarvel::test::TempPath;
using tarvel::test::WriteFileText;

// WriteFrames steps its times by 40 ms, which is 1000 / 25; change both together, or the frames'
// times no longer match the rate the streams are told.
constexpr double kFramesPerSecond = 25;

VideoFrameDescription FrameFormat(int32_t width, int32_t height, double rate = kFramesPerSecond) {
  VideoFrameDescription description;
  description.format = LImageFormat::Make(kImageFormatYuv420, width, height);
  description.frameRate = rate;
  return description;
}

ExportSettings General(uint32_t container, uint32_t video, uint32_t audio) {
  return QualitySettingsForTesting(container, video, audio);
}

// `seconds` of a sine of `amplitude` at 440 Hz, at the sink's rate and channels.
void WriteSine(LSoundSink& sink, double seconds, float amplitude = 0.5f) {
  // The rate is the sink's, which can differ from the source's: an export opened with 48000 Hz
  // sound for Vorbis asks for 44100. Samples made at the source's rate would have the wrong pitch
  // and length.
  const int32_t rate = sink->GetRate();
  const int channels = sink->GetChannels();
  const int64_t total = int64_t(seconds * rate);
  // 2 s at 44100 Hz are 88200 frames: 29 blocks of 3000 and a last one of 1200. 3000 is no
  // multiple of AAC's 1024 or MP3's 1152 samples, so encoder frames straddle the writes.
  constexpr int64_t kBlock = 3000;
  std::vector<float> block(size_t(kBlock * channels));
  for (int64_t done = 0; done < total;) {
    const int64_t frames = std::min(kBlock, total - done);
    for (int64_t i = 0; i < frames; ++i) {
      // The phase comes from the position in the whole sound, not in the block. A block holds
      // about 29.93 periods at 44100 Hz, so starting each one at phase 0 would put a jump at every
      // border.
      const float value = float(amplitude * std::sin(2 * M_PI * 440 * double(done + i) / rate));
      for (int c = 0; c < channels; ++c)
        block[size_t(i * channels + c)] = value;
    }
    sink->Write(block.data(), frames);
    done += frames;
  }
}

// Frames of the sink's own format, 40 ms apart from `firstMs`; false at the first refused one.
bool WriteFrames(LVideoSink& sink, int count, int64_t firstMs = 0) {
  const LImageFormat& format = sink.Get()->GetFormat();
  LImageBuffer frame;
  for (int i = 0; i < count; ++i) {
    if (!PaintMovingYuvFrame(frame, format.width, format.height, i))
      return false;
    // 50 frames have the times 0 to 1960 ms and so fill the 2 s of sound that the tests write
    // beside them.
    if (!sink.WriteFrame(frame, firstMs + int64_t(i) * 40))
      return false;
  }
  return true;
}

// ffprobe's `entries` of the streams `select` ("v", "a", "s") chooses, one line each.
std::string Probe(const std::string& path, const char* select, const char* entries) {
  std::string out;
  // The exit status is not looked at; the callers compare the returned text with what they expect.
  RunTool({"ffprobe", "-v", "error", "-select_streams", select, "-show_entries", entries, "-of",
           "csv=p=0", path},
          &out);
  return out;
}

// One ffprobe run that decodes every frame of the file: its video stream's
// "codec_name,width,height", its sound stream's "codec_name,sample_rate,channels" (a line each),
// and what the decoders said on the way (empty for a file that plays cleanly).
struct ProbedFile {
  std::string video;
  std::string audio;
  std::string errors;
};

ProbedFile ProbeAndDecode(const std::string& path) {
  std::string out;
  ProbedFile probed;
  // -count_frames is what makes ffprobe decode the streams instead of only reading their headers,
  // so decoder complaints reach stderr. codec_type is asked for only to tell the lines apart
  // below.
  EXPECT_EQ(RunTool({"ffprobe", "-v", "error", "-count_frames", "-show_entries",
                     "stream=codec_type,codec_name,width,height,sample_rate,channels", "-of",
                     "csv=p=0", path},
                    &out, &probed.errors),
            0);
  // Each line is "name,type,fields...".
  size_t start = 0;
  // Takes one newline-ended line a turn; with no newline left, find gives npos and the loop ends.
  for (size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = out.substr(start, end - start);
    // For "mpeg4,video,320,240" `type` is 6 and `fields` 11: the kind is "video", and the line put
    // together again without it is "mpeg4,320,240".
    const size_t type = line.find(',') + 1;
    const size_t fields = line.find(',', type);
    const std::string kind = line.substr(type, fields - type);
    const std::string described = line.substr(0, type) + line.substr(fields + 1) + "\n";
    // Lines are appended, so a second stream of the same kind shows up as an extra line and fails
    // the callers' comparison. Other kinds are dropped.
    if (kind == "video")
      probed.video += described;
    else if (kind == "audio")
      probed.audio += described;
  }
  return probed;
}

// Decodes the whole file into FFmpeg's null muxer, which keeps nothing. At "-v error" a file that
// decodes without complaint gives an empty string.
std::string DecodeErrors(const std::string& path) {
  std::string err;
  RunTool({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-f", "null", "-"}, nullptr, &err);
  return err;
}

// Gives each test a folder, a pair of sinks and the count of open codecs from before it. The sinks
// hold the counted job, so a test must reset them before it compares the codec count again or
// looks for leftovers of an export it gave up.
class FfmpegEncodeJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = TempPath("exports");
    mkdir(folder.c_str(), 0700);
    // A baseline rather than an assumed zero: the tests compare against what was open when they
    // started.
    codecsBefore = GetFfmpegOpenCodecCount();
  }

  // Opens an export through OpenFfmpegEncodeJob into the fixture's sinks. A `rate` of 0 means no
  // sound. It also sets `path` and `withSound`, which the checks and FinishBoth read afterwards.
  bool Open(const ExportSettings& settings,
            const std::string& name,
            const VideoFrameDescription& frames,
            int32_t rate,
            int32_t channels) {
    path = folder + "/" + name;
    FfmpegJobRequest request;
    // Points into the member `path`, not into a temporary string, so the characters stay put
    // during the call.
    request.path = path.c_str();
    request.frameFormat = frames;
    request.settings = &settings;
    request.withSound = rate > 0;
    request.sampleRate = rate;
    request.channels = channels;
    withSound = request.withSound;
    return OpenFfmpegEncodeJob(request, &video, &sound);
  }

  // Finishes the sinks and then lets go of them, which frees the job when nobody else holds it.
  // Tests that build the job themselves can use it only with both sinks made, since `withSound`
  // starts out true.
  bool FinishBoth() {
    // Both results are taken before they are combined: with a plain && a failed video finish would
    // skip the sound's, and the job closes only at the last of its sinks' finishes.
    const bool videoDone = video.Get()->Finish();
    const bool soundDone = !withSound || FinishSink(sound);
    video.Reset();
    sound.Reset();
    return videoDone && soundDone;
  }

  std::string folder;
  std::string path;
  int32_t codecsBefore = 0;
  bool withSound = true;
  LVideoSink video{uint8_t(2)};
  LSoundSink sound;
};

// Runs a 2 s clip through each container and compares what ffprobe reads back. The expected
// strings often differ from the source on purpose: the 3GP case turns 320x240 with 44100 Hz stereo
// into 176x144 with 8000 Hz mono.
TEST_F(FfmpegEncodeJobTest, EachContainerPlaysWithItsCodecs) {
  ExportSettings asf;
  asf.containerId = kContainerAsf;
  asf.asfVideoBitRate = 800;
  asf.asfVideoMaxRate = 1600;
  asf.asfAudioBitRate = 128;
  ExportSettings mpeg;
  mpeg.containerId = kContainerMpegProgram;
  mpeg.mpegVideoCodec = kCodecMpeg1Video;
  mpeg.mpegVideoBitRate = 1500;
  mpeg.mpegAudioBitRate = 192;
  mpeg.mpegSampleRate = 44100;
  ExportSettings dv;
  dv.containerId = kContainerDv;
  // PAL DV has one picture size, 720x576 at 25 frames a second, so the 320x240 source must come
  // out at that size.
  dv.dvPal = 1;
  ExportSettings amv;
  amv.containerId = kContainerAmv;
  amv.amvWidth = 160;
  amv.amvHeight = 120;
  amv.amvFrameRate = 25;
  ExportSettings divx;
  divx.containerId = kContainerDivxAvi;
  divx.divxProfile = 1;
  divx.divxAudioBitRate = 192;
  ExportSettings xvid;
  xvid.containerId = kContainerXvidAvi;
  xvid.xvidProfile = 1;
  xvid.xvidAudioBitRate = 192;
  ExportSettings mobile;
  mobile.containerId = kContainerMobile;
  mobile.mobileVideoCodec = kCodecH263;
  mobile.mobileH263Width = 176;
  mobile.mobileH263Height = 144;
  mobile.mobileAudioCodec = kCodecAmrNb;
  mobile.mobileAudioBitRate = 12200;

  // width, height and sourceRate describe what goes in, the two strings what must come out. In the
  // Xvid case 1920x1080 is brought to a width of 720; 720 * 1080 / 1920 is 405, and the expected
  // height is the even 406.
  const struct {
    const char* name;
    ExportSettings settings;
    int32_t width, height, sourceRate;
    // ffprobe's "codec_name,width,height" and "codec_name,sample_rate,channels".
    const char* video;
    const char* audio;
  } cases[] = {
      {"movie.asf", asf, 320, 240, 44100, "wmv2,320,240", "wmav2,48000,2"},
      {"movie.mpg", mpeg, 320, 240, 48000, "mpeg1video,320,240", "mp2,44100,2"},
      {"movie.mp4", General(kContainerMp4, kCodecMpeg4, kCodecAac), 320, 240, 48000,
       "mpeg4,320,240", "aac,48000,2"},
      {"movie.flv", General(kContainerFlv, kCodecFlv1, kCodecMp3), 320, 240, 48000, "flv1,320,240",
       "mp3,44100,2"},
      {"movie.ogg", General(kContainerOgg, kCodecTheora, kCodecVorbis), 320, 240, 48000,
       "theora,320,240", "vorbis,44100,2"},
      {"movie.webm", General(kContainerWebm, kCodecVp8, kCodecVorbis), 320, 240, 48000,
       "vp8,320,240", "vorbis,44100,2"},
      {"movie9.webm", General(kContainerWebm, kCodecVp9, kCodecVorbis), 320, 240, 48000,
       "vp9,320,240", "vorbis,44100,2"},
      {"movie.dv", dv, 320, 240, 48000, "dvvideo,720,576", "pcm_s16le,48000,2"},
      {"movie.amv", amv, 320, 240, 44100, "amv,160,120", "adpcm_ima_amv,22050,1"},
      {"movie.3gp", mobile, 320, 240, 44100, "h263,176,144", "amr_nb,8000,1"},
      {"divx.avi", divx, 640, 480, 48000, "mpeg4,640,480", "ac3,48000,2"},
      {"xvid.avi", xvid, 1920, 1080, 48000, "mpeg4,720,406", "ac3,48000,2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An ASSERT, because the sinks written to below are only there to use when opening worked.
    ASSERT_TRUE(Open(c.settings, c.name, FrameFormat(c.width, c.height), c.sourceRate, 2));
    ASSERT_FALSE(sound->HasError());
    EXPECT_TRUE(WriteFrames(video, 50));
    // The sound follows after all the video, so the job has to cope with one stream running a full
    // 2 s ahead of the other.
    WriteSine(sound, 2.0);
    EXPECT_TRUE(FinishBoth());
    // FinishBoth has dropped the sinks and with them the job, so each codec it opened must be
    // closed by now.
    EXPECT_EQ(GetFfmpegOpenCodecCount(), codecsBefore);
    const ProbedFile probed = ProbeAndDecode(path);
    EXPECT_EQ(probed.video, std::string(c.video) + "\n");
    EXPECT_EQ(probed.audio, std::string(c.audio) + "\n");
    EXPECT_EQ(probed.errors, "");
    // Nothing but the file is left in the folder.
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{c.name});
    // Removed so that the next case's folder listing holds only its own file.
    unlink(path.c_str());
  }
}

// The level of the first channel of a sine decoded back from `path`, in dB relative to
// `amplitude`, over its second half.
double DecodedLevelDb(const std::string& path, double amplitude) {
  // "pan=mono|c0=c0" keeps the first channel as it is; a normal downmix would mix in the others
  // and could change the level. The output is raw 32-bit floats without a header.
  std::string bytes;
  RunTool({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-map", "0:a", "-af", "pan=mono|c0=c0",
           "-f", "f32le", "-"},
          &bytes);
  std::vector<float> samples(bytes.size() / sizeof(float));
  memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
  // Too little sound gives a level far below any tolerance, so the caller's check fails, and the
  // division below never sees an empty range.
  if (samples.size() < 1000)
    return -1000;
  double sum = 0;
  // Starting halfway leaves out the encoder's delay and the onset at the start, which would pull
  // the average down.
  const size_t from = samples.size() / 2;
  for (size_t i = from; i < samples.size(); ++i)
    sum += double(samples[i]) * samples[i];
  const double rms = std::sqrt(sum / double(samples.size() - from));
  // A sine of amplitude A has an RMS of A / sqrt(2), so an unchanged one gives 0 dB. One that came
  // back at half its amplitude gives 20 * log10(0.5), about -6 dB.
  return 20 * std::log10(rms / (amplitude / std::sqrt(2.0)));
}

// MPEG-4 video at a quality level with MP3 sound in AVI. The muxer refusal test takes it too and
// swaps the video for H.264.
ExportSettings AviMpeg4Mp3() {
  ExportSettings settings;
  settings.containerId = kContainerAvi;
  settings.aviVideoChoice = kAviVideoMpeg4;
  settings.aviMpeg4Rate.useQuality = 1;
  settings.aviMpeg4Rate.qualityLevel = 2;
  settings.aviAudioBitRate = 192;
  settings.aviSampleRate = 44100;
  settings.aviChannels = 2;
  return settings;
}

// A job made step by step, for the questions the export's door does not ask.
LCountedPtr<FfmpegEncodeJob> MakeJob(const ExportSettings& settings,
                                     const std::string& path,
                                     const VideoFrameDescription& frames) {
  // The EXPECTs report a failed step but the job is returned all the same, so callers check
  // GetVideoContext before reading it. The job is not begun: sound and subtitle tracks can still
  // be added.
  LCountedPtr<FfmpegEncodeJob> job = MakeCounted<FfmpegEncodeJob>(settings);
  EXPECT_TRUE(job->SetupContainer(path.c_str()));
  EXPECT_TRUE(job->AddVideoStream(frames, 0, nullptr));
  return job;
}

// Reads the chosen sizes, rates and shapes straight from the codec contexts, without beginning a
// job or writing a frame.
TEST_F(FfmpegEncodeJobTest, StreamsFollowTheRatesAndShapesRules) {
  ExportSettings dvd;
  dvd.containerId = kContainerDvd;
  dvd.dvdVideoCodec = kCodecMpeg2Video;
  dvd.dvdVideoBitRate = 5000;
  dvd.dvdVideoMaxRate = 8000;
  dvd.dvdAudioBitRate = 192;
  {
    // The frames are 640x480 at 25 a second, yet the stream takes the DVD's shape: 720x480 with
    // 8:9 pixels, shown 720 * 8 / 9 = 640 wide, and 30000 / 1001 (about 29.97) frames a second.
    // The frames' own rate does not decide it.
    LCountedPtr<FfmpegEncodeJob> job = MakeJob(dvd, folder + "/dvd.vob", FrameFormat(640, 480));
    AVCodecContext* c = job->GetVideoContext();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->width, 720);
    EXPECT_EQ(c->height, 480);
    EXPECT_EQ(c->sample_aspect_ratio.num, 8);
    EXPECT_EQ(c->sample_aspect_ratio.den, 9);
    EXPECT_EQ(c->time_base.num, 1001);
    EXPECT_EQ(c->time_base.den, 30000);
  }
  // The time base is the inverse of the frame rate. 29.123456 becomes the fraction 2359 / 81 =
  // 29.1234568, and 300 is held to 255 in the FLV case.
  const struct {
    const char* name;
    ExportSettings settings;
    double rate;
    int num, den;
  } rates[] = {
      {"mpeg4.mkv", General(kContainerMatroska, kCodecMpeg4, kCodecNone), 60, 1, 60},
      {"odd.mkv", General(kContainerMatroska, kCodecMpeg4, kCodecNone), 29.123456, 81, 2359},
      {"fast.flv", General(kContainerFlv, kCodecFlv1, kCodecMp3), 300, 1, 255},
  };
  for (const auto& c : rates) {
    SCOPED_TRACE(c.name);
    LCountedPtr<FfmpegEncodeJob> job =
        MakeJob(c.settings, folder + "/" + c.name, FrameFormat(320, 240, c.rate));
    ASSERT_NE(job->GetVideoContext(), nullptr);
    EXPECT_EQ(job->GetVideoContext()->time_base.num, c.num);
    EXPECT_EQ(job->GetVideoContext()->time_base.den, c.den);
  }
  // The encoder may not take the source's rate: 47000 is not among AAC's standard rates and moves
  // to 48000, and 8000 in the second case comes out as 22050.
  const struct {
    const char* name;
    ExportSettings settings;
    int32_t rate, channels, outRate;
  } sounds[] = {
      {"aac.mkv", General(kContainerMatroska, kCodecMpeg4, kCodecAac), 47000, 2, 48000},
      {"low.swf", General(kContainerGeneral9, kCodecFlv1, kCodecMp3), 8000, 1, 22050},
  };
  for (const auto& c : sounds) {
    SCOPED_TRACE(c.name);
    LCountedPtr<FfmpegEncodeJob> job =
        MakeJob(c.settings, folder + "/" + c.name, FrameFormat(320, 240));
    ASSERT_TRUE(job->AddSoundStream(c.rate, c.channels));
    // GetSoundRate tells the caller at which rate to feed samples, so it has to agree with the
    // encoder's context checked below.
    EXPECT_EQ(job->GetSoundRate(), c.outRate);
    ASSERT_NE(job->GetAudioContext(), nullptr);
    EXPECT_EQ(job->GetAudioContext()->sample_rate, c.outRate);
  }
  // None of them began: nothing was written.
  EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{});
  // These jobs were neither begun nor closed; releasing the last reference alone has to close
  // their codecs.
  EXPECT_EQ(GetFfmpegOpenCodecCount(), codecsBefore);
}

// FFmpeg's encoders and, with FFmpeg's hidden, the own ones: LAME, and the "aacenc4" tool whose
// packets come through the job's pump thread.
TEST_F(FfmpegEncodeJobTest, FullScaleSoundKeepsItsLevelThroughEachEncoder) {
  // `hidden` is the codec whose FFmpeg encoder is made to look missing; 0 hides none, so the first
  // case takes FFmpeg's MP3 encoder and the other two an own one.
  const struct {
    const char* name;
    ExportSettings settings;
    uint32_t hidden;
    const char* audio;
  } cases[] = {
      {"ffmpeg.avi", AviMpeg4Mp3(), 0, "mp3,44100,2\n"},
      {"lame.avi", AviMpeg4Mp3(), kCodecMp3, "mp3,44100,2\n"},
      {"tool.mkv", General(kContainerMatroska, kCodecMpeg4, kCodecAac), kCodecAac, "aac,44100,2\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Set before the job is made, because AddSoundStream is where the encoder gets chosen.
    FfmpegEncodeJob::HideFfmpegEncoderForTesting(c.hidden);
    path = folder + "/" + c.name;
    LCountedPtr<FfmpegEncodeJob> job = MakeJob(c.settings, path, FrameFormat(320, 240));
    ASSERT_TRUE(job->AddSoundStream(44100, 2));
    EXPECT_EQ(job->UsesOwnAudioEncoder(), c.hidden != 0);
    ASSERT_TRUE(job->Begin());
    // Two sinks share the job. It must know this before either finishes, so that the first finish
    // does not close the file under the other.
    job->SetSinkCount(2);
    video = LVideoSink(new FfmpegJobVideoSink(job));
    sound = MakeSink<FfmpegJobSoundSink>(job);
    // Lets go of the test's own reference; from here the sinks alone keep the job alive, and
    // FinishBoth frees it.
    job.Reset();
    EXPECT_TRUE(WriteFrames(video, 50));
    WriteSine(sound, 2.0, 1.0f);
    EXPECT_TRUE(FinishBoth());
    // At full scale any clipping or wrong sample scaling on the way shows as a changed level. The
    // 1 dB allows for the loss of the encoders.
    EXPECT_NEAR(DecodedLevelDb(path, 1.0), 0.0, 1.0);
    const ProbedFile probed = ProbeAndDecode(path);
    EXPECT_EQ(probed.audio, c.audio);
    EXPECT_EQ(probed.errors, "");
  }
  // The setting is static and outlives the jobs, so it is put back for the tests that follow.
  FfmpegEncodeJob::HideFfmpegEncoderForTesting(0);
  EXPECT_EQ(GetFfmpegOpenCodecCount(), codecsBefore);
}

TEST_F(FfmpegEncodeJobTest, AFirstFrameAfterZeroIsAlsoShownAtZero) {
  ASSERT_TRUE(Open(General(kContainerMatroska, kCodecMpeg4, kCodecNone), "late.mkv",
                   FrameFormat(320, 240), 0, 0));
  // Three frames are written at 40, 80 and 120 ms, but four packets are expected: the first frame
  // is encoded once more at 0.
  EXPECT_TRUE(WriteFrames(video, 3, 40));
  EXPECT_TRUE(FinishBoth());
  EXPECT_EQ(Probe(path, "v", "packet=pts_time"), "0.000000\n0.040000\n0.080000\n0.120000\n");
}

// The first pass writes no video and hands over the encoder's rate statistics; the second pass
// reads them and writes the whole clip.
TEST_F(FfmpegEncodeJobTest, TwoPassesCarryTheRateStatisticsFromTheFirstToTheSecond) {
  ExportSettings settings = General(kContainerMatroska, kCodecMpeg4, kCodecNone);
  // Quality mode is turned off so that the encoder works towards a bit rate, which is what the
  // first pass's statistics are for.
  settings.videoRate.useQuality = 0;
  settings.videoRate.bitRateKbps = 400;
  constexpr int kFrames = 50;
  // Runs one whole pass on a bare job without sinks. It sets the member `path`, so the probes
  // after each call look at the file of the pass just made.
  const auto encode = [&](int passMode, char** statistics, const std::string& name) {
    path = folder + "/" + name;
    LCountedPtr<FfmpegEncodeJob> job = MakeCounted<FfmpegEncodeJob>(settings);
    EXPECT_TRUE(job->SetupContainer(path.c_str()));
    EXPECT_TRUE(job->AddVideoStream(FrameFormat(320, 240), passMode, statistics));
    EXPECT_TRUE(job->Begin());
    LImageBuffer frame;
    for (int i = 0; i < kFrames; ++i) {
      EXPECT_TRUE(PaintMovingYuvFrame(frame, 320, 240, i * 5));
      EXPECT_TRUE(job->EncodeVideoFrame(frame, int64_t(i) * 40));
    }
    // Close is called directly because no sinks will finish the job. On the first pass it is also
    // the step that fills the caller's statistics, so they must not be read earlier.
    return job->Close();
  };
  // Declared outside the lambda because the job may still move the pointer when it closes, and
  // because the second pass reads the same buffer.
  char* statistics = nullptr;
  ASSERT_TRUE(encode(1, &statistics, "first.mkv"));
  ASSERT_NE(statistics, nullptr);
  const std::string firstPass = statistics;
  // One line of statistics per frame.
  EXPECT_EQ(std::count(firstPass.begin(), firstPass.end(), '\n'), kFrames) << firstPass;
  EXPECT_EQ(Probe(path, "v", "packet=pts_time"), "");

  ASSERT_TRUE(encode(2, &statistics, "second.mkv"));
  EXPECT_EQ(Probe(path, "v", "stream=codec_name"), "mpeg4\n");
  const std::string packets = Probe(path, "v", "packet=pts_time");
  EXPECT_EQ(std::count(packets.begin(), packets.end(), '\n'), kFrames);
  EXPECT_EQ(DecodeErrors(path), "");
  // The buffer comes from malloc and belongs to the caller. It is freed only now, since the second
  // pass read from it.
  free(statistics);
  EXPECT_EQ(GetFfmpegOpenCodecCount(), codecsBefore);
}

// Answers 1000 for any folder: a nearly full disk, not a zero.
uint64_t NoFreeSpace(const char*) {
  return 1000;
}

// An output that the file-size limit cuts short fails the frame, the export and its finish; the
// path keeps what it held and no temporary file stays beside it.
TEST_F(FfmpegEncodeJobTest, AWriteThatFailsFailsTheExportAndLeavesThePathAsItWas) {
  const std::string old = "the file that was there";
  path = folder + "/cut.mkv";
  WriteFileText(path, old);
  ASSERT_TRUE(Open(General(kContainerMatroska, kCodecMpeg4, kCodecNone), "cut.mkv",
                   FrameFormat(320, 240), 0, 0));
  bool written = true;
  {
    // The limit's scope covers only the writing, so the finish and the checks after it run outside
    // it.
    FileSizeLimitForTesting limit(40000);
    LImageBuffer frame;
    // The loop stops at the first refused frame. That need not be the frame that passes the limit,
    // since output can wait in buffers; 300 frames leave room for it.
    for (int i = 0; i < 300 && written; ++i) {
      ASSERT_TRUE(PaintMovingYuvFrame(frame, 320, 240, i * 7));
      written = video.WriteFrame(frame, int64_t(i) * 40);
    }
  }
  EXPECT_FALSE(written);
  // A failed job stays failed: the next frame is refused too, here an empty one.
  EXPECT_FALSE(video.WriteFrame(LImageBuffer(), 99999));
  EXPECT_FALSE(FinishBoth());
  EXPECT_TRUE(ReadFileText(path) == old) << "the path was replaced";
  EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"cut.mkv"});
}

// Two frames at one time give H.264 packets that the AVI muxer refuses: passed over while the
// disk has room, the end of the export when it has none.
TEST_F(FfmpegEncodeJobTest, AMuxerRefusalFailsOnlyOnAFullDisk) {
  ExportSettings settings = AviMpeg4Mp3();
  settings.aviVideoChoice = kAviVideoH264;
  for (bool fullDisk : {false, true}) {
    SCOPED_TRACE(fullDisk ? "full disk" : "room left");
    ASSERT_TRUE(Open(settings, "twice.avi", FrameFormat(320, 240), 0, 0));
    // Put in place after Open, so the made-up answer only meets the refusals during encoding and
    // finishing.
    FfmpegEncodeJob::SetFreeSpaceForTesting(fullDisk ? NoFreeSpace : nullptr);
    LImageBuffer frame;
    bool written = true;
    for (int i = 0; i < 40 && written; ++i) {
      ASSERT_TRUE(PaintMovingYuvFrame(frame, 320, 240, i));
      // i / 2 gives each time to two frames: 0, 0, 40, 40, up to 760, 760.
      written = video.WriteFrame(frame, int64_t(i / 2) * 40);
    }
    const bool finished = FinishBoth();
    // Taken back before the checks, because the replacement is static and would reach other jobs.
    FfmpegEncodeJob::SetFreeSpaceForTesting(nullptr);
    EXPECT_EQ(written, !fullDisk);
    EXPECT_EQ(finished, !fullDisk);
    // The file is there (its decoder misses the packets passed over) or nothing is.
    if (!fullDisk)
      EXPECT_EQ(Probe(path, "v", "stream=codec_name"), "h264\n");
    else
      EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{});
    unlink(path.c_str());
  }
}

TEST_F(FfmpegEncodeJobTest, ACancelledExportLeavesThePathAsItWas) {
  path = folder + "/kept.webm";
  WriteFileText(path, "kept");
  ASSERT_TRUE(Open(General(kContainerWebm, kCodecVp8, kCodecVorbis), "kept.webm",
                   FrameFormat(320, 240), 44100, 2));
  EXPECT_TRUE(WriteFrames(video, 10));
  WriteSine(sound, 0.4);
  // The pipeline lets go of its sinks without finishing them.
  video.Reset();
  // With the second sink gone the job is freed without a Close, and only a completed Close renames
  // the temporary file over the path.
  sound.Reset();
  EXPECT_TRUE(ReadFileText(path) == "kept") << "the path was replaced";
  EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"kept.webm"});
  EXPECT_EQ(GetFfmpegOpenCodecCount(), codecsBefore);
}

// Two cues that are both due from 0 to 2000 ms, as SSA text or as 64x16 bitmaps. Being due
// together is what shows how many cues a track writes at one frame.
FfmpegSubtitleTrack TwoCuesAtOnce(int32_t kind, const char* title) {
  FfmpegSubtitleTrack track;
  track.kind = kind;
  track.title = title;
  for (int i = 0; i < 2; ++i) {
    FfmpegSubtitleCue cue;
    cue.startMs = 0;
    cue.endMs = 2000;
    cue.marginLeft = 20;
    cue.marginTop = 180;
    // The fields as Matroska stores them: read order, layer, style, name, three margins, effect
    // and text. The read order differs, 0 and 1, so a reader can tell the two events apart.
    cue.text = i == 0 ? "0,0,Default,,0,0,0,,Hello" : "1,0,Default,,0,0,0,,World";
    if (kind == kSubtitleBitmap) {
      cue.bitmapWidth = 64;
      cue.bitmapHeight = 16;
      cue.pixels.resize(64 * 16);
      // Bands 8 pixels wide run through the values 0 to 3. A row holds 8 of them, so each row
      // starts with the same value and the bands stand upright. `i` shifts them by one value,
      // which makes the two pictures differ.
      for (size_t p = 0; p < cue.pixels.size(); ++p)
        cue.pixels[p] = uint8_t((p / 8 + i) % 4);
    }
    track.cues.push_back(cue);
  }
  return track;
}

// Every SSA cue due is written at once; a bitmap track writes one cue a frame.
TEST_F(FfmpegEncodeJobTest, SubtitleTracksIntoMatroska) {
  const struct {
    int frames;
    const char* packets;
  } cases[] = {
      {1, "ass,2\ndvd_subtitle,1\n"},
      {2, "ass,2\ndvd_subtitle,2\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frames);
    path = folder + "/titled.mkv";
    LCountedPtr<FfmpegEncodeJob> job =
        MakeJob(General(kContainerMatroska, kCodecMpeg4, kCodecNone), path, FrameFormat(320, 240));
    // Tracks have to be added before Begin, which writes the header that lists the streams.
    job->AddSubtitleTrack(TwoCuesAtOnce(kSubtitleSsa, "Words"));
    job->AddSubtitleTrack(TwoCuesAtOnce(kSubtitleBitmap, "Pictures"));
    ASSERT_TRUE(job->Begin());
    job->SetSinkCount(1);
    video = LVideoSink(new FfmpegJobVideoSink(job));
    job.Reset();
    EXPECT_TRUE(WriteFrames(video, c.frames));
    // Finished directly rather than through FinishBoth, which would also try to finish a sound
    // sink this test never made.
    EXPECT_TRUE(video.Get()->Finish());
    video.Reset();
    std::string out;
    RunTool({"ffprobe", "-v", "error", "-count_packets", "-select_streams", "s", "-show_entries",
             "stream=codec_name,nb_read_packets", "-of", "csv=p=0", path},
            &out);
    EXPECT_EQ(out, c.packets);
    std::string json;
    // mkvmerge is a reader apart from FFmpeg, so the track names are checked by something other
    // than the library that wrote them.
    ASSERT_EQ(RunTool({"mkvmerge", "-J", path}, &json), 0);
    EXPECT_NE(json.find("\"track_name\": \"Words\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"track_name\": \"Pictures\""), std::string::npos) << json;
    EXPECT_EQ(DecodeErrors(path), "");
  }
  EXPECT_EQ(GetFfmpegOpenCodecCount(), codecsBefore);
}

// Under umask 077 a new export is the user's alone; an export over a file keeps that file's mode.
TEST_F(FfmpegEncodeJobTest, ANewExportIsPrivateUnderUmask077AndAReplacedOneKeepsItsMode) {
  WriteFileText(folder + "/kept.mkv", "old", 0640);
  for (const auto& [name, mode] : {std::pair{"new.mkv", 0600u}, std::pair{"kept.mkv", 0640u}}) {
    SCOPED_TRACE(name);
    // The mask belongs to the whole process, so it is put back right after Open and before any
    // ASSERT can leave the test.
    const mode_t mask = umask(077);
    const bool opened = Open(General(kContainerMatroska, kCodecMpeg4, kCodecNone), name,
                             FrameFormat(320, 240), 0, 0);
    umask(mask);
    ASSERT_TRUE(opened);
    EXPECT_TRUE(WriteFrames(video, 5));
    ASSERT_TRUE(FinishBoth());
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // 07777 drops the file type bits from st_mode. Under the mask 077 a new file's usual 0666
    // becomes 0600; 0640 would become 0600 as well, so the second case shows that the old mode was
    // carried over.
    EXPECT_EQ(info.st_mode & 07777, mode);
    EXPECT_EQ(Probe(path, "v", "stream=codec_name"), "mpeg4\n");
  }
}

// Frames of formats FFmpeg has no pixel format for (grey levels of 4 and 8 bits, uninterpreted
// words) are encoded after the image library turns them into BGRA.
TEST_F(FfmpegEncodeJobTest, FramesWithoutAnFfmpegPixelFormatGoThroughBgra) {
  // Every byte is the same, so the grey can be told beforehand: 0x99 holds two 4-bit pixels of
  // level 9, and 9 of 15 is 153 of 255, again 0x99. In the 32-bit words equal bytes make equal
  // colour channels.
  const struct {
    int32_t format;
    uint8_t byte;  // every byte of the frame
    int grey;      // the picture's level
  } cases[] = {
      {kImageFormat8Bit, 200, 200},
      {kImageFormat4Bit, 0x99, 0x99},
      {kImageFormatOpaque32, 0x40, 0x40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    path = folder + "/grey.mkv";
    VideoFrameDescription frames = FrameFormat(64, 48);
    // Replaces the YUV format that FrameFormat filled in; the rate stays.
    frames.format = LImageFormat::Make(c.format, 64, 48);
    LCountedPtr<FfmpegEncodeJob> job =
        MakeJob(General(kContainerMatroska, kCodecMpeg4, kCodecNone), path, frames);
    ASSERT_TRUE(job->Begin());
    job->SetSinkCount(1);
    video = LVideoSink(new FfmpegJobVideoSink(job));
    job.Reset();
    LImageBuffer frame;
    ASSERT_TRUE(frame.AllocateStore(frames.format, 0, 0, 0));
    // Fills the whole buffer, so the layout and padding of the rows do not matter.
    memset(frame.GetWritablePlane(), c.byte, frame.GetByteSize());
    for (int i = 0; i < 2; ++i)
      EXPECT_TRUE(video.WriteFrame(frame, i * 40));
    EXPECT_TRUE(video.Get()->Finish());
    video.Reset();
    const std::string grey = TempPath("grey.gray");
    ASSERT_EQ(RunTool({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", path, "-frames:v", "1",
                       "-f", "rawvideo", "-pix_fmt", "gray", grey}),
              0);
    const std::string pixels = ReadFileText(grey);
    ASSERT_EQ(pixels.size(), 64u * 48);
    // Looks at the middle pixel, column 32 of row 24. The cast to uint8_t is needed because char
    // may be signed, and a level of 200 would then read as -56. The tolerance of 6 leaves room for
    // colour conversion and lossy coding.
    EXPECT_NEAR(int(uint8_t(pixels[24 * 64 + 32])), c.grey, 6);
    unlink(path.c_str());
  }
}

// A bitmap cue's background (pixel value 0) lets the picture through; only its drawn pixels cover
// it.
TEST_F(FfmpegEncodeJobTest, BitmapSubtitlesShowThePictureAroundTheirPixels) {
  path = folder + "/see-through.mkv";
  LCountedPtr<FfmpegEncodeJob> job =
      MakeJob(General(kContainerMatroska, kCodecMpeg4, kCodecNone), path, FrameFormat(320, 240));
  FfmpegSubtitleTrack track;
  track.kind = kSubtitleBitmap;
  FfmpegSubtitleCue cue;
  cue.startMs = 0;
  cue.endMs = 2000;
  cue.marginLeft = 0;
  cue.marginTop = 100;
  cue.bitmapWidth = 320;
  cue.bitmapHeight = 40;
  cue.pixels.assign(320 * 40, 0);
  for (int y = 10; y < 30; ++y)  // a drawn block at x 10-49
    memset(cue.pixels.data() + y * 320 + 10, 3, 40);
  track.cues.push_back(cue);
  job->AddSubtitleTrack(track);
  ASSERT_TRUE(job->Begin());
  job->SetSinkCount(1);
  video = LVideoSink(new FfmpegJobVideoSink(job));
  job.Reset();
  EXPECT_TRUE(WriteFrames(video, 2));
  EXPECT_TRUE(video.Get()->Finish());
  video.Reset();
  const std::string plain = TempPath("plain.gray");
  const std::string covered = TempPath("covered.gray");
  // The same frame is decoded twice, without and with the subtitle laid over it, so a difference
  // between the two can only come from the cue.
  ASSERT_TRUE(RunTool({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-frames:v", "1", "-f",
                       "rawvideo", "-pix_fmt", "gray", plain}) == 0);
  ASSERT_TRUE(RunTool({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-filter_complex",
                       "[0:v][0:s]overlay", "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "gray",
                       covered}) == 0);
  const std::string a = ReadFileText(plain);
  const std::string b = ReadFileText(covered);
  ASSERT_EQ(a.size(), 320u * 240);
  ASSERT_EQ(b.size(), a.size());
  auto at = [](const std::string& picture, int x, int y) {
    return int(uint8_t(picture[y * 320 + x]));
  };
  // Beside the block, inside the cue's rectangle: the picture, untouched.
  for (int x : {100, 200, 300})
    EXPECT_NEAR(at(b, x, 120), at(a, x, 120), 4) << x;
  // In the block: the cue's own colour.
  EXPECT_GT(std::abs(at(b, 30, 120) - at(a, 30, 120)), 20);
}

// The export's door: a container that none of the program's own writers makes goes to the job.
TEST_F(FfmpegEncodeJobTest, TheExportOutputFallsBackToTheJob) {
  // Set by hand because this test goes past Open; FinishBoth still finishes the sound, as
  // `withSound` starts out true.
  path = folder + "/door.ogg";
  LDefaultWait wait;
  CreateEncoderOutput(&wait, path.c_str(), FrameFormat(320, 240), 48000, 2,
                      General(kContainerOgg, kCodecTheora, kCodecVorbis), &video, &sound);
  ASSERT_FALSE(video.Get()->HasError());
  ASSERT_FALSE(sound->HasError());
  // The source has 48000 Hz but the sink asks for 44100, so the caller has to take the rate from
  // the sink, as WriteSine does.
  EXPECT_EQ(sound->GetRate(), 44100);
  EXPECT_TRUE(WriteFrames(video, 25));
  WriteSine(sound, 1.0);
  EXPECT_TRUE(FinishBoth());
  EXPECT_EQ(Probe(path, "v", "stream=codec_name"), "theora\n");
  EXPECT_EQ(Probe(path, "a", "stream=codec_name,sample_rate"), "vorbis,44100\n");
}

}  // namespace
