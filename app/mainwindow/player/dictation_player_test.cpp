#include "app/mainwindow/player/dictation_player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/mainwindow/player/ffmpeg_video_side.h"
#include "app/mainwindow/player/multichannel_display.h"
#include "app/mainwindow/player/playback_chain.h"
#include "app/mainwindow/player/undock_link.h"
#include "audio/effects/high_pass_effect.h"
#include "audio/formats/wav_reader.h"
#include "core/settings/ini_file.h"
#include "core/settings/settings_registry.h"
#include "core/threads/lock_object.h"
#include "dictation/record/dictation.h"
#include "platform/coreaudio/hardware_virtual.h"
#include "platform/runloop/run_loop.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/dct_bytes_for_testing.h"
#include "tests/support/play_virtual_device_for_testing.h"
#include "tests/support/read_frames.h"
#include "tests/support/recording_video_side_for_testing.h"
#include "tests/support/temp_home.h"
#include "tests/support/virtual_capture_for_testing.h"
#include "tests/support/wait_until.h"
#include "video/convert/unindexable_files_for_testing.h"

namespace {

using tarvel::test::PlayDeviceFrames;
using tarvel::test::ReadFrames;
using tarvel::test::RunFfmpeg;
using tarvel::test::RunSox;
using tarvel::test::TempPath;

// A record "<temp>/00000001.dat" whose [file] holds the given media type and file name (null:
// none).
std::unique_ptr<Dictation> PlayerRecord(int mediaType, const char* mediaFile) {
  const std::string dat = TempPath("00000001.dat");
  IniFile::WriteInt(dat.c_str(), "file", "number", 1);
  IniFile::WriteInt(dat.c_str(), "file", "mediatype", mediaType);
  // A media file name is taken in the record's folder; none: "<base>.wav".
  IniFile::WriteString(dat.c_str(), "file", "mediafilename", mediaFile);
  return std::make_unique<Dictation>(dat.c_str());
}

// A sox-made WAV "<temp>/<name>" of `seconds` of `synth` at `rateHz` with `channels`.
std::string PlayerWav(const std::string& name,
                      int rateHz,
                      int channels,
                      const std::vector<std::string>& synth) {
  const std::string path = TempPath(name);
  std::vector<std::string> args = {
      "-n", "-r",   std::to_string(rateHz), "-c", std::to_string(channels), "-b", "16",
      path, "synth"};
  args.insert(args.end(), synth.begin(), synth.end());
  EXPECT_TRUE(RunSox(args)) << name;
  return path;
}

class DictationPlayerTest : public ::testing::Test {
 protected:
  DictationPlayerTest() {
    auto video = std::make_unique<RecordingVideoSide>();
    video_ = video.get();
    player_ = std::make_unique<DictationPlayer>(std::move(video));
  }
  // Loads the WAV as the record's sound and builds the chain.
  void LoadWav(const std::string& wav, bool winding = false) {
    std::unique_ptr<Dictation> record = PlayerRecord(0, wav.substr(wav.rfind('/') + 1).c_str());
    ASSERT_EQ(player_->Load(nullptr, record.get()), 0);
    HiddenPlaybackChainWindow window;
    ASSERT_TRUE(BuildPlaybackChain(*player_, channels_, window, winding));
  }
  void Set(const char* name, const char* value) {
    SettingsRegistry::SetUserString("Settings", name, value);
  }

  RecordingVideoSide* video_;
  std::unique_ptr<DictationPlayer> player_;
  LMCDisp channels_;
};

TEST(DictationPlayerLoad, OpensSoundRecordsAndVideoRecordsWithTheirWav) {
  FfmpegVideoSide* side = new FfmpegVideoSide;
  DictationPlayer player{std::unique_ptr<DictationVideoSide>(side)};

  EXPECT_EQ(player.Load(nullptr, PlayerRecord(0, "missing.wav").get()), 2);

  PlayerWav("00000001.wav", 8000, 1, {"1", "sine", "440"});
  EXPECT_EQ(player.Load(nullptr, PlayerRecord(0, nullptr).get()), 0);
  EXPECT_EQ(player.OpenedSource().GetStatus(), kSourceUsable);
  EXPECT_EQ(player.ProcessedSource().Get(), player.OpenedSource().Get());
  EXPECT_STREQ(player.MediaPath(), "");

  ASSERT_TRUE(RunFfmpeg({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25", "-frames:v", "25",
                         "-c:v", "mpeg4", TempPath("00000001.mp4")}));
  std::unique_ptr<Dictation> video = PlayerRecord(1, "00000001.mp4");
  EXPECT_EQ(player.Load(nullptr, video.get()), 0);
  EXPECT_EQ(player.OpenedSource().GetStatus(), kSourceUsable);
  ASSERT_TRUE(side->HasOpenedVideo());
  EXPECT_EQ(side->OpenedVideo().Get()->GetFormat().width, 64);
  EXPECT_EQ(side->OpenedVideo().Get()->GetFormat().height, 48);
  EXPECT_STREQ(player.MediaPath(), TempPath("00000001.mp4").c_str());

  ASSERT_EQ(std::remove(TempPath("00000001.wav").c_str()), 0);
  EXPECT_EQ(player.Load(nullptr, video.get()), 2);
  EXPECT_EQ(player.OpenedSource().GetStatus(), kSourceSilent);
  EXPECT_EQ(player.ProcessedSource().GetStatus(), kSourceSilent);
  EXPECT_FALSE(side->HasOpenedVideo());
  EXPECT_FALSE(side->HasSpeedVideo());
}

// A video record whose media file cannot be indexed shows its picture from the indexed copy made
// beside it, with exact seeking, in step with the record's sound.
TEST(DictationPlayerLoad, APictureThatCannotBeIndexedOpensFromItsCopy) {
  FfmpegVideoSide* side = new FfmpegVideoSide;
  DictationPlayer player{std::unique_ptr<DictationVideoSide>(side)};
  PlayerWav("00000001.wav", 8000, 1, {"2", "sine", "440"});
  ASSERT_TRUE(RunFfmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=2", "-c:v",
                         "mpeg4", TempPath("00000001.mov")}));
  const tarvel::test::UnindexableFilesForTesting unindexable(".mov");

  EXPECT_EQ(player.Load(nullptr, PlayerRecord(1, "00000001.mov").get()), 0);
  ASSERT_TRUE(side->HasOpenedVideo());
  EXPECT_TRUE(std::ifstream(TempPath("00000001.mp4")).good());
  LVideoSource picture = side->OpenedVideo();
  EXPECT_EQ(picture.Get()->GetFormat().width, 160);
  EXPECT_NEAR(double(picture.GetLength()), 2000.0, 100.0);
  ASSERT_TRUE(picture.Seek(1000));
  VideoFrame frame;
  ASSERT_TRUE(picture.ReadFrame(nullptr, &frame, 0xffffffffu));
  EXPECT_EQ(frame.time, 1000);
}

TEST_F(DictationPlayerTest, CompressionAndHighPassFollowTheirSettings) {
  const std::string wav = PlayerWav("speech.wav", 22050, 1, {"2", "sine", "150-3000"});
  struct Case {
    const char* strength;
    const char* highpass;
    const char* sameAs;  // the strength whose chain plays the same, or null
    bool stages;
  };
  const Case cases[] = {
      {"7", "0", "1", true},
      {"0", "0", nullptr, false},
      {"2", "0", nullptr, true},
  };
  Set("RangeCompressStrength", "1");
  Set("highpass", "0");
  LoadWav(wav);
  const std::vector<float> weak = ReadFrames(player_->ProcessedSource(), 22050);
  for (const Case& c : cases) {
    Set("RangeCompressStrength", c.strength);
    Set("highpass", c.highpass);
    LoadWav(wav);
    EXPECT_EQ(c.stages, player_->ProcessedSource().Get() != player_->OpenedSource().Get())
        << c.strength;
    const std::vector<float> out = ReadFrames(player_->ProcessedSource(), 22050);
    if (c.sameAs) {
      EXPECT_EQ(out, weak) << c.strength;
    } else if (c.stages) {
      EXPECT_NE(out, weak) << c.strength;
    }
  }

  // "highpass" 1: the 500 Hz high-pass, and nothing else with compression off.
  Set("RangeCompressStrength", "0");
  Set("highpass", "1");
  LoadWav(wav);
  const std::vector<float> filtered = ReadFrames(player_->ProcessedSource(), 22050);
  HighPassEffect expected(500, 100);
  LSoundSource reference;
  expected.CreateStream(reference, OpenWavFile(wav.c_str()));
  EXPECT_EQ(filtered, ReadFrames(reference, 22050));
}

TEST_F(DictationPlayerTest, ChannelsAreMixedToStereoWhenShownOrMoreThanTwo) {
  Set("showmc", "0");
  Set("RangeCompressStrength", "0");
  // Each channel a tone of its own: channel 0 is heard only on the left, 3 only on the right.
  LoadWav(PlayerWav("four.wav", 8000, 4,
                    {"1", "sine", "300", "sine", "500", "sine", "700", "sine", "900"}));
  EXPECT_EQ(player_->ProcessedSource().GetChannels(), 2);

  uint8_t left[5], right[5];
  DictationPlayer::ChannelMixLevels(4, nullptr, left, right);
  const int kOff = -127;
  const int expectedLeft[] = {0, -4, -10, kOff};
  const int expectedRight[] = {kOff, -10, -4, 0};
  EXPECT_EQ(left[0], 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(static_cast<int8_t>(left[1 + i]), expectedLeft[i]) << i;
    EXPECT_EQ(static_cast<int8_t>(right[1 + i]), expectedRight[i]) << i;
  }
  // With the display's rows: off rows, rows beyond its count and beyond eight are off.
  LMCDisp rows;
  rows.channelCount = 2;
  rows.rows[0].on = 0;
  rows.rows[1].level = 6;
  uint8_t l10[11], r10[11];
  DictationPlayer::ChannelMixLevels(10, &rows, l10, r10);
  EXPECT_EQ(static_cast<int8_t>(l10[1]), kOff);
  EXPECT_EQ(static_cast<int8_t>(l10[2]), 5);    // 8/9 of +6 dB
  EXPECT_EQ(static_cast<int8_t>(r10[2]), -13);  // 1/9 of +6 dB
  for (int i = 2; i < 10; ++i)
    EXPECT_EQ(static_cast<int8_t>(r10[1 + i]), kOff) << i;

  for (int count : {1, 2}) {
    LoadWav(PlayerWav("few.wav", 8000, count, {"1", "sine", "300"}));
    EXPECT_EQ(player_->ProcessedSource().Get(), player_->OpenedSource().Get()) << count;
  }
}

TEST_F(DictationPlayerTest, SpeedResamplesAbove22050AndWindingRampsFrom1Point5To8) {
  Set("RangeCompressStrength", "0");
  const std::string fast = PlayerWav("48k.wav", 48000, 1, {"2", "sine", "440"});
  LoadWav(fast);
  ASSERT_TRUE(player_->SetSpeed(1.0));
  EXPECT_EQ(player_->ProcessedSource().GetRate(), 48000);
  LoadWav(fast);
  ASSERT_TRUE(player_->SetSpeed(1.5));
  EXPECT_EQ(player_->ProcessedSource().GetRate(), 22050);

  // A steady level (half of full scale) shows the 8 dB cut and that no compressor is there.
  Set("RangeCompressStrength", "1");
  const std::string level =
      PlayerWav("level.wav", 22050, 1, {"100", "square", "0.001", "vol", "0.5"});
  struct Case {
    double top;
    int64_t segmentsBefore;  // segments of 245 output frames played before the one measured
    int64_t advance;         // source frames that segment moves on
  };
  const Case cases[] = {{8.0, 0, 367}, {8.0, 540, 1960}, {1.5, 540, 367}};
  for (const Case& c : cases) {
    LoadWav(level, /*winding=*/true);
    ASSERT_TRUE(player_->SetWindingSpeed(1.5, c.top));
    const LSoundSource& wound = player_->ProcessedSource();
    if (c.segmentsBefore)
      ReadFrames(wound, 245 * c.segmentsBefore);
    const int64_t before = wound->GetPosition();
    const std::vector<float> out = ReadFrames(wound, 245);
    EXPECT_EQ(wound->GetPosition() - before, c.advance) << c.top << " " << c.segmentsBefore;
    EXPECT_NEAR(20 * std::log10(out[100] / 0.5), -8.0, 0.01);
  }

  // At speed 0 a video is not moved, and neither is the sound.
  LoadWav(fast);
  video_->hasVideo = true;
  ASSERT_TRUE(player_->SetSpeed(0.0));
  video_->calls.clear();
  const int64_t position = player_->ProcessedSource()->GetPosition();
  EXPECT_FALSE(player_->SetPosition(1000));
  EXPECT_EQ(player_->ProcessedSource()->GetPosition(), position);
  EXPECT_TRUE(video_->calls.empty());
  // At 1.0 the video moves with the sound.
  LoadWav(fast);
  video_->hasVideo = true;
  EXPECT_TRUE(player_->SetPosition(1500));
  EXPECT_EQ(video_->calls.back(), "seek:1500");
  EXPECT_EQ(player_->GetLength(), 2000);
  // At 1.3 the picture's time is the sound's divided by the speed as the rate filter realises it
  // at the processed 22,050 Hz (166 / 128): 13,000 ms of sound are 10,024 ms of the picture.
  ASSERT_TRUE(player_->SetSpeed(1.3));
  EXPECT_TRUE(player_->SetPosition(13000));
  EXPECT_EQ(video_->calls.back(), "seek:10024");
}

// --- The picture of a video record through the real picture side ---

// A 64x48 H.264 clip of `seconds` at 25 fps with B-frames whose frame N is a flat grey of luma
// 16 + (37 N mod 220): neighbouring frames lie far apart in brightness.
bool MakeGreyStepClip(const std::string& path, int seconds) {
  return RunFfmpeg({"-f", "lavfi", "-i",
                    "color=c=black:s=64x48:r=25:d=" + std::to_string(seconds) +
                        ",format=yuv420p,geq=lum='16+mod(N*37\\,220)':cb=128:cr=128",
                    "-c:v", "libx264", "-pix_fmt", "yuv420p", "-bf", "3", "-g", "50", path});
}

// ffmpeg's frames of `path` in presentation order: time in ms and the mean green byte of the
// frame as ffmpeg converts it to BGRA.
std::vector<std::pair<int64_t, double>> FfmpegFrameGreens(const std::string& path) {
  std::string crcs, raw;
  EXPECT_EQ(tarvel::test::RunTool({"ffmpeg", "-v", "error", "-i", path, "-fps_mode", "passthrough",
                                   "-f", "framecrc", "-"},
                                  &crcs),
            0);
  EXPECT_EQ(tarvel::test::RunTool({"ffmpeg", "-v", "error", "-i", path, "-fps_mode", "passthrough",
                                   "-f", "rawvideo", "-pix_fmt", "bgra", "-"},
                                  &raw),
            0);
  std::vector<std::pair<int64_t, double>> frames;
  std::istringstream lines(crcs);
  std::string line;
  long long num = 1, den = 1;
  constexpr size_t kFrameBytes = 64 * 48 * 4;
  while (std::getline(lines, line)) {
    long long n = 0, d = 0, stream = 0, dts = 0, pts = 0;
    if (sscanf(line.c_str(), "#tb 0: %lld/%lld", &n, &d) == 2) {
      num = n;
      den = d;
    } else if (line[0] != '#' &&
               sscanf(line.c_str(), "%lld, %lld, %lld", &stream, &dts, &pts) == 3) {
      const size_t at = frames.size() * kFrameBytes;
      if (at + kFrameBytes > raw.size())
        break;
      double green = 0;
      for (size_t i = 1; i < kFrameBytes; i += 4)
        green += static_cast<uint8_t>(raw[at + i]);
      frames.push_back({pts * num * 1000 / den, green / (kFrameBytes / 4)});
    }
  }
  return frames;
}

// The green of the frame ffmpeg shows at `ms`: the last one whose time is not after it.
double FfmpegGreenAt(const std::vector<std::pair<int64_t, double>>& frames, int64_t ms) {
  double green = -1;
  for (const auto& frame : frames)
    if (frame.first <= ms)
      green = frame.second;
  return green;
}

// The frame last handed to a video pane and not yet taken by its repaint (the run loop has not
// run since): the mean green byte of its BGRA picture, -1 when there is none.
struct PresentedFrame : UndockLinkControl {
  static double Green(UndockLinkControl& pane) {
    LAutoLock hold(pane.*(&PresentedFrame::painterLock));
    const LImageBuffer& next = pane.*(&PresentedFrame::next);
    if (!(pane.*(&PresentedFrame::newFrame)) || !next.IsValid())
      return -1;
    const LImageFormat& format = next.GetFormat();
    const LConstRowIterator rows = next.GetPlaneRows(ImagePlane::kMain, 0);
    double green = 0;
    for (int y = 0; y < format.height; ++y)
      for (int x = 0; x < format.width; ++x)
        green += rows.first[uint64_t(y) * rows.stride + uint64_t(x) * 4 + 1];
    return green / (double(format.width) * format.height);
  }
};

// Waits until the pane of `side` is handed a frame of `green`.
bool WaitForGreen(FfmpegVideoSide& side, double green) {
  return tarvel::test::WaitUntil(
      [&] { return std::fabs(PresentedFrame::Green(side.Display()) - green) <= 3.0; });
}

TEST(DictationPlayerVideo, SetPositionAtASpeedPresentsTheFrameOfThatTime) {
  const std::string clip = TempPath("00000001.mp4");
  ASSERT_TRUE(MakeGreyStepClip(clip, 14));
  PlayerWav("00000001.wav", 22050, 1, {"14", "sine", "440"});
  const std::vector<std::pair<int64_t, double>> frames = FfmpegFrameGreens(clip);
  ASSERT_EQ(frames.size(), 350u);
  FfmpegVideoSide* side = new FfmpegVideoSide;
  DictationPlayer player{std::unique_ptr<DictationVideoSide>(side)};
  side->Display().Enable();
  ASSERT_EQ(player.Load(nullptr, PlayerRecord(1, "00000001.mp4").get()), 0);
  ASSERT_TRUE(player.SetSpeed(1.3));
  ASSERT_TRUE(player.SetPosition(12340));
  // ffmpeg's frame at 12.34 s, not its neighbours.
  EXPECT_TRUE(WaitForGreen(*side, FfmpegGreenAt(frames, 12340)));
  const double shown = PresentedFrame::Green(side->Display());
  EXPECT_GT(std::fabs(shown - FfmpegGreenAt(frames, 12340 - 40)), 20.0);
  EXPECT_GT(std::fabs(shown - FfmpegGreenAt(frames, 12340 + 40)), 20.0);
  runloop::Main().RunUntilIdle();
}

// ffprobe's key frames of `path`: their times in ms.
std::vector<int64_t> FfmpegKeyFrameTimes(const std::string& path) {
  std::string times;
  EXPECT_EQ(
      tarvel::test::RunTool({"ffprobe", "-v", "error", "-select_streams", "v", "-skip_frame",
                             "nokey", "-show_entries", "frame=pts_time", "-of", "csv=p=0", path},
                            &times),
      0);
  std::vector<int64_t> keys;
  std::istringstream lines(times);
  std::string line;
  while (std::getline(lines, line))
    if (!line.empty())
      keys.push_back(std::llround(std::stod(line) * 1000));
  return keys;
}

// A paused pane shows the frame of the position it is moved to whatever wind came before: during a
// wind the key frame at or before it (or the one a B-frame delay after it, which the index may
// name), and once the chain is built again (as a wind's end builds it) every position shows its
// own frame, not the one of the wind's time line (for a rewind, the mirror from the clip's end).
TEST(DictationPlayerVideo, APausedPaneShowsThePositionsOwnFrameDuringAndAfterAWind) {
  const std::string clip = TempPath("00000001.mp4");
  ASSERT_TRUE(MakeGreyStepClip(clip, 14));
  PlayerWav("00000001.wav", 22050, 1, {"14", "sine", "440"});
  const std::vector<std::pair<int64_t, double>> frames = FfmpegFrameGreens(clip);
  ASSERT_EQ(frames.size(), 350u);
  const std::vector<int64_t> keys = FfmpegKeyFrameTimes(clip);
  struct Case {
    double windStart;  // 0: no wind
    bool windEnds;     // the chain is built again before the move
    int64_t positionMs;
  };
  const Case cases[] = {
      {-1.5, false, 3330}, {-1.5, false, 12340}, {-1.5, true, 5010},
      {-1.5, true, 12340}, {1.5, true, 7010},    {0, false, 9010},
  };
  for (const Case& c : cases) {
    FfmpegVideoSide* side = new FfmpegVideoSide;
    DictationPlayer player{std::unique_ptr<DictationVideoSide>(side)};
    side->Display().Enable();
    ASSERT_EQ(player.Load(nullptr, PlayerRecord(1, "00000001.mp4").get()), 0);
    if (c.windStart != 0.0) {
      ASSERT_TRUE(player.SetWindingSpeed(c.windStart, c.windStart * 8 / 1.5));
    }
    if (c.windEnds)
      player.ResetChain();
    ASSERT_TRUE(player.SetPosition(c.positionMs));
    std::vector<double> wanted = {FfmpegGreenAt(frames, c.positionMs)};
    if (c.windStart != 0.0 && !c.windEnds) {
      wanted.clear();
      for (int64_t key : keys)
        if (key <= c.positionMs + 80)
          wanted.insert(wanted.begin(), FfmpegGreenAt(frames, key));
      wanted.resize(std::min<size_t>(wanted.size(), 2));
    }
    EXPECT_TRUE(tarvel::test::WaitUntil([&] {
      const double shown = PresentedFrame::Green(side->Display());
      return std::any_of(wanted.begin(), wanted.end(),
                         [&](double green) { return std::fabs(shown - green) <= 3.0; });
    })) << "wind "
        << c.windStart << (c.windEnds ? " ended" : "") << " at " << c.positionMs
        << " ms: the pane shows green " << PresentedFrame::Green(side->Display()) << " for "
        << wanted[0];
    runloop::Main().RunUntilIdle();
  }
}

// Plays a video record at 150 % on a virtual output whose clock, and the run loop's, move together
// in steps of 20 ms: after 4.5 s of played sound the pane shows the clip's frame at 6.75 s, and
// what was last heard is the sound at about 6.75 s (a rising sweep, read by its pitch).
TEST(DictationPlayerVideo, At150PercentThePaneFollowsTheSound) {
  constexpr int kRateHz = 22050;           // the device follows the sound's rate
  constexpr uint32_t kPeriodFrames = 441;  // 20 ms
  const std::string capture = TempPath("heard.wav");
  coreaudio::VirtualHardware hardware;
  const coreaudio::AudioObjectId device =
      hardware.AddDevice(tarvel::test::CaptureOutputConfig(capture, kRateHz, kPeriodFrames));
  ScopedRestore installed = coreaudio::InstallHardwareForTesting(&hardware);
  ScopedRestore clock = runloop::Main().UseVirtualClockForTesting(1000);
  SettingsRegistry::SetUserString("Settings", "RangeCompressStrength", "0");

  const std::string clip = TempPath("00000001.mp4");
  ASSERT_TRUE(MakeGreyStepClip(clip, 10));
  // 100 Hz at 0 s rising by 100 Hz a second.
  PlayerWav("00000001.wav", kRateHz, 1, {"10", "sine", "100:1100", "vol", "0.5"});
  const std::vector<std::pair<int64_t, double>> frames = FfmpegFrameGreens(clip);
  {
    FfmpegVideoSide* side = new FfmpegVideoSide;
    DictationPlayer player{std::unique_ptr<DictationVideoSide>(side)};
    side->Display().Enable();
    ASSERT_EQ(player.Load(nullptr, PlayerRecord(1, "00000001.mp4").get()), 0);
    ASSERT_TRUE(player.SetSpeed(1.5));
    ASSERT_TRUE(player.Play());
    ASSERT_TRUE(WaitForGreen(*side, FfmpegGreenAt(frames, 0))) << "the first frame is shown";
    PlayDeviceFrames(hardware, device, player.player, kRateHz, kPeriodFrames, kRateHz * 9 / 2);
    const double wanted = FfmpegGreenAt(frames, 6750);
    EXPECT_TRUE(WaitForGreen(*side, wanted))
        << PresentedFrame::Green(side->Display()) << " for " << wanted;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // no frame after it comes
    EXPECT_NEAR(PresentedFrame::Green(side->Display()), wanted, 3.0);
    player.Stop();
    runloop::Main().RunUntilIdle();
  }
  // The pitch of the last 100 ms heard: the sweep's at about 6.7 s of the recording.
  const std::vector<double> heard = tarvel::test::CapturedChannel0(capture);
  ASSERT_GE(heard.size(), size_t{kRateHz} * 9 / 2);
  int64_t firstCross = -1, lastCross = -1, crossings = 0;
  for (size_t i = heard.size() - kRateHz / 10; i < heard.size(); ++i) {
    if (heard[i - 1] < 0 && heard[i] >= 0) {
      if (firstCross < 0)
        firstCross = int64_t(i);
      lastCross = int64_t(i);
      ++crossings;
    }
  }
  ASSERT_GE(crossings, 10);
  const double hz = (crossings - 1) * double(kRateHz) / double(lastCross - firstCross);
  EXPECT_NEAR(hz, 100.0 + 100.0 * 6.7, 25.0);
}

// A virtual output at 22,050 Hz whose clock and the run loop's move together in periods of 20 ms
// (Play), and record 1's media: a grey-step clip of `seconds` (`frames`: ffmpeg's frames of it)
// with a 440 Hz tone beside it.
struct VirtualClockVideo {
  static constexpr int kRateHz = 22050;
  static constexpr uint32_t kPeriodFrames = 441;

  explicit VirtualClockVideo(int seconds) {
    SettingsRegistry::SetUserString("Settings", "RangeCompressStrength", "0");
    EXPECT_TRUE(MakeGreyStepClip(clip, seconds));
    PlayerWav("00000001.wav", kRateHz, 1, {std::to_string(seconds), "sine", "440"});
    frames = FfmpegFrameGreens(clip);
  }
  // Plays `count` more frames of the player's output.
  void Play(DictationPlayer& player, int64_t count) {
    PlayDeviceFrames(hardware, device, player.player, kRateHz, kPeriodFrames, count);
  }

  coreaudio::VirtualHardware hardware;
  const coreaudio::AudioObjectId device = hardware.AddDevice(
      tarvel::test::CaptureOutputConfig(TempPath("heard.wav"), kRateHz, kPeriodFrames));
  ScopedRestore installed = coreaudio::InstallHardwareForTesting(&hardware);
  ScopedRestore clock = runloop::Main().UseVirtualClockForTesting(1000);
  const std::string clip = TempPath("00000001.mp4");
  std::vector<std::pair<int64_t, double>> frames;
};

// Whether the pane of `side` is handed a frame within two frames (80 ms) of `ms`, waited for.
bool WaitForFrameNear(FfmpegVideoSide& side,
                      const std::vector<std::pair<int64_t, double>>& frames,
                      int64_t ms) {
  return tarvel::test::WaitUntil([&] {
    const double shown = PresentedFrame::Green(side.Display());
    for (int64_t near = ms - 80; near <= ms + 80; near += 40)
      if (std::fabs(shown - FfmpegGreenAt(frames, near)) <= 3.0)
        return true;
    return false;
  });
}

// A held wind ramps the sound from 1.5 to 8 times: the pane shows the frame of the position the
// sound is heard at, within two frames, after 2 s of winding (5.2 s of the clip), backwards and
// forwards, on a virtual output whose clock and the run loop's move together in steps of 20 ms.
TEST(DictationPlayerVideo, AWindsPictureKeepsWithTheSoundAsItRampsUp) {
  VirtualClockVideo media(14);
  struct Case {
    double startSpeed;
    int64_t fromMs;
  };
  for (const Case& c : {Case{-1.5, 13000}, Case{1.5, 1000}}) {
    FfmpegVideoSide* side = new FfmpegVideoSide;
    DictationPlayer player{std::unique_ptr<DictationVideoSide>(side)};
    side->Display().Enable();
    ASSERT_EQ(player.Load(nullptr, PlayerRecord(1, "00000001.mp4").get()), 0);
    ASSERT_TRUE(player.SetWindingSpeed(c.startSpeed, c.startSpeed * 8 / 1.5));
    ASSERT_TRUE(player.SetPosition(c.fromMs));
    ASSERT_TRUE(player.Play());
    media.Play(player, VirtualClockVideo::kRateHz * 2);
    const int64_t heardMs =
        FramesToMs(player.player.output.GetHeardPosition(), VirtualClockVideo::kRateHz);
    // 5.2 s when the fill thread keeps up; a loaded machine's fill thread may leave the device a
    // few periods of silence, which the heard position does not count.
    EXPECT_GT(std::abs(heardMs - c.fromMs), 4000) << "the sound ramped up past its start speed";
    EXPECT_TRUE(WaitForFrameNear(*side, media.frames, heardMs))
        << "wind at " << c.startSpeed << ": the sound is heard at " << heardMs
        << " ms, the pane shows a frame of green " << PresentedFrame::Green(side->Display());
    player.Stop();
    runloop::Main().RunUntilIdle();
  }
}

// A sound device that starts late or renders behind the run loop's clock holds the picture with
// it: while the run loop's clock runs 3 s ahead of a device that plays nothing, the pane keeps the
// first frame, and once the device has played 1.14 s the pane shows the clip's frame at 1.14 s,
// not one 3 s later.
TEST(DictationPlayerVideo, ThePaneFollowsWhatTheDeviceHasPlayedNotTheRunLoopClock) {
  VirtualClockVideo media(6);
  FfmpegVideoSide* side = new FfmpegVideoSide;
  DictationPlayer player{std::unique_ptr<DictationVideoSide>(side)};
  side->Display().Enable();
  ASSERT_EQ(player.Load(nullptr, PlayerRecord(1, "00000001.mp4").get()), 0);
  ASSERT_TRUE(player.Play());
  ASSERT_TRUE(WaitForGreen(*side, FfmpegGreenAt(media.frames, 0))) << "the first frame is shown";
  runloop::Main().AdvanceClockForTesting(3000);
  media.Play(player, VirtualClockVideo::kRateHz * 114 / 100);
  const double wanted = FfmpegGreenAt(media.frames, 1140);
  EXPECT_TRUE(WaitForGreen(*side, wanted))
      << PresentedFrame::Green(side->Display()) << " for " << wanted;
  player.Stop();
  runloop::Main().RunUntilIdle();
}

// Another player that plays the processed source on a thread of its own (as the video preview's
// fill thread does): it reads blocks under its lock, noting where each began and whether it held
// the ramp's samples from there on.
class SharedSoundReader {
 public:
  static constexpr int64_t kBlockFrames = 256;
  struct Block {
    int64_t start;
    bool ramp;  // the samples are the ramp's from `start` on, and the position moved past them
  };

  explicit SharedSoundReader(LSoundSource source) : source_(std::move(source)) {
    thread_ = std::thread([this] { Run(); });
  }
  ~SharedSoundReader() {
    stop_.store(true, std::memory_order_relaxed);
    thread_.join();
  }
  // Lets the reader go on to `count` blocks in all. The counts are relaxed: they order nothing,
  // so that only the lock orders the reads against the main thread's moves.
  void AllowBlocks(size_t count) { allowed_.store(count, std::memory_order_relaxed); }
  bool WaitForBlocks(size_t count) {
    return tarvel::test::WaitUntil([&] { return read_.load(std::memory_order_relaxed) >= count; });
  }
  // Under the lock.
  const std::vector<Block>& Blocks() const { return blocks_; }

  LLockObject lock;

 private:
  void Run() {
    std::vector<float> samples(kBlockFrames);
    while (!stop_.load(std::memory_order_relaxed)) {
      if (read_.load(std::memory_order_relaxed) >= allowed_.load(std::memory_order_relaxed)) {
        std::this_thread::yield();
        continue;
      }
      LAutoLock hold(lock);
      const int64_t start = source_->GetPosition();
      source_->Read(samples.data(), kBlockFrames);
      bool ramp = source_->GetPosition() == start + kBlockFrames;
      for (int64_t i = 0; i < kBlockFrames; ++i)
        ramp = ramp && samples[i] == static_cast<float>(static_cast<int16_t>(start + i)) / 32767.0f;
      blocks_.push_back({start, ramp});
      read_.store(blocks_.size(), std::memory_order_relaxed);
    }
  }

  LSoundSource source_;
  std::vector<Block> blocks_;
  std::atomic<size_t> allowed_{0};
  std::atomic<size_t> read_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// While another player reads the processed source, the main window's moves of it take that
// player's lock: every block read holds the samples of where it began, and after each move the
// reading goes on from the frame sought, with no frame lost or read twice until the next move.
TEST(DictationPlayerSharedSound, MovesWhileAnotherPlayerReadsGoOnFromTheFrameSought) {
  constexpr int32_t kRampRate = 8000;
  // Sample i of the ramp is i: 3.75 s, within the positive 16-bit range.
  std::vector<int16_t> ramp(30000);
  for (size_t i = 0; i < ramp.size(); ++i)
    ramp[i] = static_cast<int16_t>(i);
  const std::string wav = TempPath("ramp.wav");
  ASSERT_TRUE(tarvel::test::WriteFileBytes(wav, tarvel::test::PcmWavForTesting(kRampRate, ramp)));
  DictationPlayer player(std::make_unique<RecordingVideoSide>());
  ASSERT_EQ(player.Load(nullptr, PlayerRecord(0, "ramp.wav").get()), 0);

  SharedSoundReader reader(player.ProcessedSource());
  player.ShareSoundWith(&reader.lock);
  const LSoundTime moves[] = {1000, 250, 2900, 0, 1875, 1876, 40, 3000, 5};
  std::vector<size_t> firstAfter;  // the first block that may have begun after each move
  size_t allowed = 2;
  reader.AllowBlocks(allowed);
  for (LSoundTime ms : moves) {
    {
      LAutoLock hold(reader.lock);
      firstAfter.push_back(reader.Blocks().size());
    }
    // The reader reads one block while the move is made, then three more.
    reader.AllowBlocks(firstAfter.back() + 1);
    EXPECT_TRUE(player.SetPosition(ms));
    allowed = firstAfter.back() + 4;
    reader.AllowBlocks(allowed);
    ASSERT_TRUE(reader.WaitForBlocks(allowed))
        << "the reader stopped reading after the move to " << ms << " ms";
  }
  player.ShareSoundWith(nullptr);

  LAutoLock hold(reader.lock);
  const std::vector<SharedSoundReader::Block>& blocks = reader.Blocks();
  for (size_t i = 0; i < blocks.size(); ++i)
    EXPECT_TRUE(blocks[i].ramp) << "block " << i << " from frame " << blocks[i].start;
  for (size_t m = 0; m < std::size(moves); ++m) {
    const int64_t sought = moves[m] * kRampRate / 1000;
    const size_t end = m + 1 < std::size(moves) ? firstAfter[m + 1] : blocks.size();
    // The block read while the move was made may come from before it.
    size_t b = firstAfter[m];
    if (b < end && blocks[b].start != sought)
      ++b;
    ASSERT_LT(b, end) << "nothing read after the move to " << moves[m] << " ms";
    EXPECT_EQ(blocks[b].start, sought) << "the move to " << moves[m] << " ms";
    for (++b; b < end; ++b)
      EXPECT_EQ(blocks[b].start, blocks[b - 1].start + SharedSoundReader::kBlockFrames)
          << "block " << b << " after the move to " << moves[m] << " ms";
  }
}

}  // namespace
