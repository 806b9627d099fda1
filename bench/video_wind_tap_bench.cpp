// A tap of the rewind key (F7) on a stopped video dictation, as the main window makes it: the key's
// press rewinds (the chain built for a wind, the winding speed, the move back by the wind's step
// and the start of the sound and the picture), the release ends the wind (the stop, the move to
// where the wind got to, the chain built again and the move that shows that position's own
// picture). Run over an 80-s 1920x1080 H.264 clip with a key frame every 10 s (GOP 250) and an 80-s
// 1280x720 one with a key frame every 2 s (GOP 50), both made once by ffmpeg in $TMPDIR, each with
// its sound beside it. For five taps at positions 4.9 s into a group of pictures it prints the
// median and the longest time the window's thread spent in the tap (the time the window cannot
// answer), and the median CPU seconds of the whole process from the tap until the pane's player has
// shown the picture where the tap ended; beside them the CPU seconds of one group's decode (a
// frame-exact seek to the frame before a key frame, through the same indexed reader). The first tap
// after the load is told apart (what a first wind sets up shows there), and each clip's sound is
// tapped again alone, as a sound dictation.
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/mainwindow/player/dictation_player.h"
#include "app/mainwindow/player/ffmpeg_video_side.h"
#include "app/mainwindow/player/multichannel_display.h"
#include "app/mainwindow/player/playback_chain.h"
#include "bench/bench_support.h"
#include "core/settings/ini_file.h"
#include "core/settings/settings_registry.h"
#include "dictation/record/dictation.h"
#include "platform/runloop/run_loop.h"
#include "video/open/video_frame_index_builder.h"
#include "video/source/video_source.h"

namespace {

constexpr int kTaps = 5;
constexpr int kClipSeconds = 80;

struct Clip {
  const char* name;
  const char* size;
  int gop;
};

// The main window as the chain builder sees it: hidden, so that no channel display opens.
struct HiddenWindow : PlaybackChainWindow {
  bool IsPlaybackWindowShown() override { return false; }
  LWindow* ChannelDisplayOwner() override { return nullptr; }
  void ReapplyWindowLevel() override {}
};

// Settings and records in a folder of their own, so that a run touches no user's files; the
// virtual sound device.
bool UseBenchHome() {
  std::string home = bench::TempFolder() + "/tarvel-wind-tap-bench-XXXXXX";
  if (!mkdtemp(home.data()))
    return false;
  for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
    setenv(name, home.c_str(), 1);
  setenv("TARVEL_AUDIO_BACKEND", "virtual", 1);
  SettingsRegistry::SetUserString("Settings", "RangeCompressStrength", "0");
  return true;
}

// The clip and its sound ("<base>.wav"), made once; the path of the clip.
std::string MakeClip(const Clip& clip) {
  const std::string base = bench::TempFolder() + "/tarvel_wind_tap_" + clip.name;
  const std::string seconds = std::to_string(kClipSeconds);
  const std::string gop = std::to_string(clip.gop);
  if (!bench::MakeOnce(base + ".mp4",
                       {"ffmpeg", "-y", "-f", "lavfi", "-i",
                        std::string("testsrc2=size=") + clip.size + ":rate=25:duration=" + seconds,
                        "-c:v", "libx264", "-preset", "veryfast", "-g", gop, "-keyint_min", gop,
                        "-sc_threshold", "0", base + ".mp4"},
                       clip.name) ||
      !bench::MakeOnce(base + ".wav",
                       {"ffmpeg", "-y", "-f", "lavfi", "-i", "sine=f=440:duration=" + seconds,
                        "-ar", "22050", base + ".wav"},
                       "its sound"))
    return {};
  return base + ".mp4";
}

// The record of the clip, in the clip's folder: a video dictation, or one of its sound alone.
std::unique_ptr<Dictation> Record(const std::string& clip, bool video) {
  const std::string base = clip.substr(0, clip.size() - 4);
  const std::string dat = base + (video ? ".dat" : "_sound.dat");
  const std::string media = video ? clip : base + ".wav";
  IniFile::WriteInt(dat.c_str(), "file", "number", 1);
  IniFile::WriteInt(dat.c_str(), "file", "mediatype", video ? 1 : 0);
  IniFile::WriteString(dat.c_str(), "file", "mediafilename",
                       media.substr(media.rfind('/') + 1).c_str());
  return std::make_unique<Dictation>(dat.c_str());
}

// Until the pane's player has no work left (its still shown), running the window's notices.
void WaitForThePane(FfmpegVideoSide& side) {
  while (side.Player().IsStarted()) {
    runloop::Main().RunUntilIdle();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  runloop::Main().RunUntilIdle();
}

// Where the sound is: the output's played position while it plays, else the processed source's.
int64_t LivePositionMs(DictationPlayer& player) {
  if (player.player.playing) {
    LAutoLock hold(player.player.mutex);
    return FramesToMs(player.player.output.GetPlayedPosition(), player.player.source.GetRate());
  }
  return player.ProcessedPositionMs();
}

struct Tap {
  double windowSeconds;   // the window's thread inside the tap
  double longestSeconds;  // its longest single stretch (the press or the release)
  double cpuSeconds;      // the process, until the pane has shown where the tap ended
};

// One tap at `positionMs` with the main window's settings (a step of 500 ms, 1.5 to 8 times).
Tap TapRewind(DictationPlayer& player, FfmpegVideoSide& side, int64_t positionMs) {
  LMCDisp channels;
  HiddenWindow window;
  const double cpu = bench::ProcessCpuSeconds();
  double wall = bench::WallSeconds();
  // The press.
  player.Stop();
  (void)BuildPlaybackChain(player, channels, window, true);
  (void)player.SetWindingSpeed(-1.5, -8.0);
  player.SetPosition(positionMs - 500);
  (void)player.Play();
  const double press = bench::WallSeconds() - wall;
  runloop::Main().RunUntilIdle();
  // The release.
  wall = bench::WallSeconds();
  const int64_t at = LivePositionMs(player);
  player.Stop();
  player.SetPosition(at);
  (void)BuildPlaybackChain(player, channels, window, false);
  player.SetPosition(LivePositionMs(player));
  const double release = bench::WallSeconds() - wall;
  WaitForThePane(side);
  return {press + release, std::max(press, release), bench::ProcessCpuSeconds() - cpu};
}

// The CPU seconds of one group's decode: a frame-exact move to the frame before the key frame at
// `keyMs`, from far away.
double OneGroupCpuSeconds(const std::string& clip, int64_t keyMs) {
  VideoFrameIndex index;
  if (BuildVideoFrameIndex(nullptr, clip.c_str(), &index) != FrameIndexResult::kDone)
    return -1;
  LVideoSource video = LVideoSource::OpenFfmpegFile(clip.c_str(), index);
  VideoFrame frame;
  // The decoder's own threads count.
  const double cpu = bench::ProcessCpuSeconds();
  if (video.HasError() || !video.Seek(keyMs - 40) || !video.ReadFrame(nullptr, &frame, 0xffffffffu))
    return -1;
  return bench::ProcessCpuSeconds() - cpu;
}

// Five taps on the loaded record, the first right after the load: the window's thread inside the
// first tap, and the median, longest stretch and CPU of the other four.
struct Taps {
  double firstMs = 0;
  double laterMs = 0;
  double longestMs = 0;
  double cpuSeconds = 0;
};
Taps TapFiveTimes(DictationPlayer& player, FfmpegVideoSide& side, int64_t groupMs) {
  Taps taps;
  std::vector<double> window, longest, cpu;
  for (int i = 0; i < kTaps; ++i) {
    // 4.9 s into a group, stopped and shown there.
    const int64_t positionMs = groupMs * (2 + i) + 4900;
    LMCDisp channels;
    HiddenWindow hidden;
    (void)BuildPlaybackChain(player, channels, hidden, false);
    player.SetPosition(positionMs);
    WaitForThePane(side);
    const Tap tap = TapRewind(player, side, positionMs);
    if (i == 0) {
      taps.firstMs = tap.windowSeconds * 1000;
      continue;
    }
    window.push_back(tap.windowSeconds * 1000);
    longest.push_back(tap.longestSeconds * 1000);
    cpu.push_back(tap.cpuSeconds);
  }
  taps.laterMs = bench::Median(window);
  taps.longestMs = bench::Percentile(longest, 1.0);
  taps.cpuSeconds = bench::Median(cpu);
  return taps;
}

}  // namespace

int main() {
  if (!UseBenchHome())
    return 1;
  const Clip clips[] = {{"1080p_gop250", "1920x1080", 250}, {"720p_gop50", "1280x720", 50}};
  for (const Clip& clip : clips) {
    const std::string path = MakeClip(clip);
    if (path.empty())
      return 1;
    const int64_t groupMs = int64_t(clip.gop) * 40;
    // The clip as a video dictation, then its sound alone as a sound dictation.
    for (const bool video : {true, false}) {
      auto* side = new FfmpegVideoSide;
      DictationPlayer player{std::unique_ptr<DictationVideoSide>(side)};
      side->Display().Enable();
      std::unique_ptr<Dictation> record = Record(path, video);
      if (player.Load(nullptr, record.get()) != 0) {
        fprintf(stderr, "%s could not be loaded\n", path.c_str());
        return 1;
      }
      const Taps taps = TapFiveTimes(player, *side, groupMs);
      player.Unload();
      runloop::Main().RunUntilIdle();
      printf(
          "%s%s: first F7 tap after the load, window's thread %.1f ms; later taps %.1f ms median "
          "(longest stretch %.1f ms), tap CPU %.3f s median",
          clip.name, video ? "" : " sound only", taps.firstMs, taps.laterMs, taps.longestMs,
          taps.cpuSeconds);
      if (video)
        printf("; one group's decode %.3f s CPU", OneGroupCpuSeconds(path, groupMs * 4));
      printf("\n");
    }
  }
  return 0;
}
