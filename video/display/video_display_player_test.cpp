// The display player on the run loop's virtual clock (and the virtual sound output): frames at
// their times, late frames kept, the end reported once, stops during waits, seeks, and the embedded
// flavour's handling of the sound.
#include "video/display/video_display_player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/formats/wav_reader.h"
#include "image/format/pixel_formats.h"
#include "platform/runloop/run_loop.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/play_virtual_device_for_testing.h"
#include "tests/support/temp_home.h"
#include "tests/support/virtual_capture_for_testing.h"
#include "tests/support/virtual_output_for_testing.h"
#include "tests/support/wait_until.h"
#include "video/display/video_display_control.h"
#include "video/filters/frame_sources_for_testing.h"

namespace {

using tarvel::test::SyntheticFrames;
using tarvel::test::TempPath;
using tarvel::test::VirtualOutputForTesting;

// Frame `index` carries its index in its first two bytes, the low byte first.
void MarkIndex(LImageBuffer& image, int index) {
  image.GetWritablePlane()[0] = uint8_t(index);
  image.GetWritablePlane()[1] = uint8_t(index >> 8);
}

// The index MarkIndex painted into a frame.
int MarkedIndex(const LImageBuffer& image) {
  return image.GetPlane()[0] | image.GetPlane()[1] << 8;
}

// A display that records each frame handed to it: its index and the clock's time.
class RecordingDisplay : public TVVideoDisplayControl {
 public:
  struct Shown {
    int index;
    int64_t atMs;
  };
  RecordingDisplay() { Enable(); }
  bool PresentFrame(LImageBuffer& frame) override {
    {
      std::lock_guard<std::mutex> hold(mutex_);
      shown_.push_back({frame.IsValid() ? frame.GetPlane()[0] : -1, runloop::Main().NowMs()});
    }
    return TVVideoDisplayControl::PresentFrame(frame);
  }
  std::vector<Shown> Frames() {
    std::lock_guard<std::mutex> hold(mutex_);
    return shown_;
  }
  // Waits (in real time, without moving the clock) until `count` frames were shown; false when
  // they were not within a generous bound.
  bool WaitForFrames(size_t count) {
    for (int i = 0; i < 5000; ++i) {
      if (Frames().size() >= count)
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }

 private:
  std::mutex mutex_;
  std::vector<Shown> shown_;
};

// The indices of the frames shown, in order.
std::vector<int> Indices(const std::vector<RecordingDisplay::Shown>& shown) {
  std::vector<int> indices;
  for (const RecordingDisplay::Shown& frame : shown)
    indices.push_back(frame.index);
  return indices;
}

// The owner's notifications in order: "pos:<ms>" and "end".
class RecordingNotify : public LVideoNotify {
 public:
  void OnPositionChanged(int64_t positionMs, int) override {
    events.push_back("pos:" + std::to_string(positionMs));
  }
  void OnPlaybackFinished(int) override { events.push_back("end"); }
  std::vector<std::string> events;
};

// Two frames: one at 0 and one far later.
class FarApartFrames : public LVideoSourceBase {
 public:
  bool ReadFrame(LWaitInterface*, VideoFrame* frame, uint32_t) override {
    if (next_ > 1 ||
        !frame->image.AllocateStore(LImageFormat::Make(kImageFormatBgra32, 4, 4), 0, 0, 0))
      return false;
    frame->image.GetWritablePlane()[0] = uint8_t(next_);
    frame->time = next_ == 0 ? 0 : 100000;
    ++next_;
    return true;
  }
  bool Seek(int64_t ms) override {
    next_ = ms > 0 ? 1 : 0;
    return true;
  }

 private:
  int next_ = 0;
};

class VideoDisplayPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override { clock_ = runloop::Main().UseVirtualClockForTesting(1000); }
  void TearDown() override { clock_.Restore(); }

  static LVideoSource Frames(int count) {
    return LVideoSource::Make<SyntheticFrames>(kImageFormatBgra32, 8, 6, count, &MarkIndex);
  }
  // Waits until the player's thread has left by itself.
  static bool WaitForEnd(TVVideoDisplayPlayer& player) {
    for (int i = 0; i < 5000 && player.IsRunning(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return !player.IsRunning();
  }
  // Waits (in real time, without moving the clock) until the thread waits at the clock's present
  // time for a frame not yet due: whatever it would show at this time it has shown by then.
  static bool WaitUntilWaitingNow(const TVVideoDisplayPlayer& player) {
    const int64_t now = runloop::Main().NowMs();
    return tarvel::test::WaitUntil([&] { return player.WaitingAtMsForTesting() == now; });
  }

  ScopedRestore clock_;
  RecordingDisplay display_;
  RecordingNotify notify_;
};

TEST_F(VideoDisplayPlayerTest, WithoutSoundFramesFollowTheClockAndLateOnesAreAllShown) {
  TVVideoDisplayPlayer player(&display_, TVVideoDisplayPlayer::Flavour::kWindow);
  player.SetNotify(&notify_);
  ASSERT_TRUE(player.SetSources(Frames(6), LSoundSource()));
  EXPECT_TRUE(player.Start());  // a second Start changes nothing
  ASSERT_TRUE(display_.WaitForFrames(1));
  runloop::Main().AdvanceClockForTesting(39);
  ASSERT_TRUE(WaitUntilWaitingNow(player)) << "the thread waits at 39 ms for the frame at 40 ms";
  EXPECT_EQ(display_.Frames().size(), 1u);
  runloop::Main().AdvanceClockForTesting(1);
  ASSERT_TRUE(display_.WaitForFrames(2));
  // Frames 2 to 5 (80 to 200 ms) are all late at once: each is shown, in order.
  runloop::Main().AdvanceClockForTesting(300);
  ASSERT_TRUE(display_.WaitForFrames(6));
  ASSERT_TRUE(WaitForEnd(player));
  const std::vector<RecordingDisplay::Shown> shown = display_.Frames();
  ASSERT_EQ(shown.size(), 6u);
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(shown[i].index, i);
  EXPECT_EQ(shown[0].atMs, 1000);
  EXPECT_EQ(shown[1].atMs, 1040);
  for (int i = 2; i < 6; ++i)
    EXPECT_EQ(shown[i].atMs, 1340);

  runloop::Main().RunUntilIdle();
  ASSERT_FALSE(notify_.events.empty());
  EXPECT_EQ(notify_.events.back(), "end");
  EXPECT_EQ(std::count(notify_.events.begin(), notify_.events.end(), "end"), 1);
  EXPECT_EQ(notify_.events[notify_.events.size() - 2], "pos:200");
}

TEST_F(VideoDisplayPlayerTest, StopDuringALongWaitEndsAtOnceAndDropsTheSources) {
  TVVideoDisplayPlayer player(&display_, TVVideoDisplayPlayer::Flavour::kWindow);
  ASSERT_TRUE(player.SetSources(LVideoSource::Make<FarApartFrames>(), LSoundSource()));
  ASSERT_TRUE(display_.WaitForFrames(1));
  ASSERT_TRUE(WaitUntilWaitingNow(player)) << "the thread waits for the frame 100 s ahead";
  const int64_t before = runloop::Main().NowMs();
  player.Stop();
  EXPECT_FALSE(player.IsRunning());
  EXPECT_EQ(runloop::Main().NowMs(), before);
  EXPECT_TRUE(player.GetVideoSource().HasError());
  EXPECT_FALSE(player.Start());
  EXPECT_TRUE(player.SetSources(Frames(3), LSoundSource()));
  player.Stop();
}

TEST_F(VideoDisplayPlayerTest, SeekWhileStoppedShowsTheFrameAtTheNewTime) {
  for (auto flavour :
       {TVVideoDisplayPlayer::Flavour::kWindow, TVVideoDisplayPlayer::Flavour::kEmbedded}) {
    RecordingDisplay display;
    RecordingNotify notify;
    TVVideoDisplayPlayer player(&display, flavour);
    player.SetNotify(&notify);
    player.SetVideoSource(Frames(6));
    player.Seek(120);
    ASSERT_TRUE(display.WaitForFrames(1)) << "the thread shows the frame";
    ASSERT_TRUE(tarvel::test::WaitUntil([&] {
      runloop::Main().RunUntilIdle();
      return !notify.events.empty();
    })) << "the position is reported";
    ASSERT_EQ(display.Frames().size(), 1u);
    EXPECT_EQ(display.Frames()[0].index, 3);
    EXPECT_EQ(notify.events, std::vector<std::string>{"pos:120"});
    EXPECT_EQ(player.GetPosition(), 120);
  }
}

TEST_F(VideoDisplayPlayerTest, SeekWhilePlayingGoesOnFromThere) {
  TVVideoDisplayPlayer player(&display_, TVVideoDisplayPlayer::Flavour::kWindow);
  ASSERT_TRUE(player.SetSources(Frames(10), LSoundSource()));
  ASSERT_TRUE(display_.WaitForFrames(1));
  player.Seek(200);
  // The frame the thread waited for is another position's: the one at 200 ms comes next.
  for (int i = 0; i < 5000 && display_.Frames().back().index != 5; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_EQ(Indices(display_.Frames()), (std::vector<int>{0, 5}));
  EXPECT_TRUE(player.IsRunning());
  player.Stop();
}

// Playing stops while the thread waits for a frame not yet due (the clock stands at the first
// frame's time): the frame is not shown, neither ahead of its time nor to be replaced by the
// picture the stop leads to before the pane painted it. Played on after a pause, it comes first.
TEST_F(VideoDisplayPlayerTest, AFrameNotYetDueWhenPlayingStopsIsNotShown) {
  for (const bool pause : {true, false}) {
    RecordingDisplay display;
    TVVideoDisplayPlayer player(&display, TVVideoDisplayPlayer::Flavour::kWindow);
    ASSERT_TRUE(player.SetSources(Frames(6), LSoundSource()));
    ASSERT_TRUE(display.WaitForFrames(1));
    ASSERT_TRUE(WaitUntilWaitingNow(player)) << "the thread waits for the frame at 40 ms";
    // Either returns once the thread has left.
    if (pause)
      player.Pause();
    else
      player.Stop();
    EXPECT_EQ(Indices(display.Frames()), std::vector<int>{0}) << (pause ? "paused" : "stopped");
    if (pause) {
      player.Resume();
      ASSERT_TRUE(display.WaitForFrames(2)) << "the frame at 40 ms once playing goes on";
      EXPECT_EQ(Indices(display.Frames()), (std::vector<int>{0, 1}));
    }
    player.Stop();
  }
}

// The owner's sound moves on while the run loop's clock stands still (a device that plays on while
// the program's clock is held up): each frame comes once the sound reaches it, after a short wait
// for the next frame and after a long one alike.
TEST_F(VideoDisplayPlayerTest, FramesComeWhenTheOwnersSoundReachesThemWhileTheRunLoopClockStands) {
  struct Case {
    LVideoSource video;
    int64_t secondFrameMs;
  };
  for (const Case& c : {Case{Frames(3), 40}, Case{LVideoSource::Make<FarApartFrames>(), 100000}}) {
    RecordingDisplay display;
    TVVideoDisplayPlayer player(&display, TVVideoDisplayPlayer::Flavour::kEmbedded);
    std::atomic<int64_t> heardMs{0};
    player.SetVideoSource(c.video);
    player.SetSoundClock([&heardMs](int64_t* ms) {
      *ms = heardMs.load();
      return true;
    });
    ASSERT_TRUE(player.Start());
    ASSERT_TRUE(display.WaitForFrames(1)) << "the first frame at 0 ms";
    heardMs = c.secondFrameMs;
    ASSERT_TRUE(display.WaitForFrames(2))
        << "the frame at " << c.secondFrameMs << " ms once the sound is heard there";
    EXPECT_EQ(display.Frames()[1].index, 1);
    EXPECT_EQ(display.Frames()[1].atMs, runloop::Main().NowMs());
    player.Stop();
  }
  runloop::Main().RunUntilIdle();
}

TEST_F(VideoDisplayPlayerTest, EmbeddedFlavourPausesTheSoundAndStartsAtTheStoredPosition) {
  VirtualOutputForTesting output;
  const std::string wav = TempPath("tone.wav");
  ASSERT_TRUE(
      tarvel::test::RunSox({"-n", "-r", "44100", "-c", "2", wav, "synth", "1", "sine", "440"}));
  TVVideoDisplayPlayer player(&display_, TVVideoDisplayPlayer::Flavour::kEmbedded);
  struct PauseCount : LSoundPlayerNotify {
    void OnPaused(int64_t) override { ++paused; }
    int paused = 0;
  } sound;
  player.SoundPlayer().target = &sound;
  player.SetVideoSource(Frames(10));
  player.SetSoundSource(OpenWavFile(wav.c_str()));
  ASSERT_EQ(player.GetSoundSource().GetStatus(), kSourceUsable);
  player.Seek(160);  // shows frame 4 while stopped
  ASSERT_TRUE(display_.WaitForFrames(1));
  ASSERT_TRUE(player.Start());
  EXPECT_EQ(sound.paused, 1);  // paused at once; the thread starts it with the picture
  // The thread seeks the picture to the stored position: frame 4, which the pane has already, is
  // not handed over again, and the thread waits for the sound to reach frame 5.
  ASSERT_TRUE(WaitUntilWaitingNow(player)) << "the thread waits for the frame after the still";
  EXPECT_EQ(Indices(display_.Frames()), std::vector<int>{4});
  // A seek of a paused player stops the sound, never leaves it paused.
  player.Pause();
  EXPECT_EQ(sound.paused, 2);
  EXPECT_NE(player.SoundPlayer().output.flags.load() & LSoundPlayerLLCA::kPausedBit, 0);
  player.Seek(80);
  EXPECT_EQ(player.SoundPlayer().output.flags.load(), LSoundPlayerLLCA::kStopped);
  player.Stop();
  runloop::Main().RunUntilIdle();
  player.SoundPlayer().target = &player.SoundPlayer();

  // SetSources keeps the picture and drops the sound: the main window plays it.
  ASSERT_TRUE(player.SetSources(Frames(3), OpenWavFile(wav.c_str())));
  EXPECT_NE(player.GetSoundSource().GetStatus(), kSourceUsable);
  player.Stop();
  runloop::Main().RunUntilIdle();
}

// The window flavour paused, left while its output's fill queues sound, and played on from where
// it stood (as the preview's play/pause does it): the queued sound goes, so that the picture goes
// on in step with the sound heard at once rather than once the queue has been heard.
TEST_F(VideoDisplayPlayerTest, APausedWindowPlaysOnInStepWithItsSound) {
  constexpr int kRateHz = 22050;
  constexpr uint32_t kPeriodFrames = 441;  // 20 ms
  coreaudio::VirtualHardware hardware;
  const coreaudio::AudioObjectId device = hardware.AddDevice(
      tarvel::test::CaptureOutputConfig(TempPath("heard.wav"), kRateHz, kPeriodFrames));
  ScopedRestore installed = coreaudio::InstallHardwareForTesting(&hardware);
  const std::string wav = TempPath("ten seconds.wav");
  ASSERT_TRUE(tarvel::test::RunSox(
      {"-n", "-r", std::to_string(kRateHz), "-c", "1", wav, "synth", "10", "sine", "440"}));
  TVVideoDisplayPlayer player(&display_, TVVideoDisplayPlayer::Flavour::kWindow);
  auto& sound = player.SoundPlayer();
  auto lastShown = [&] { return display_.Frames().back().index; };
  ASSERT_TRUE(player.SetSources(Frames(250), OpenWavFile(wav.c_str())));
  ASSERT_TRUE(display_.WaitForFrames(1));
  tarvel::test::PlayDeviceFrames(hardware, device, sound, kRateHz, kPeriodFrames, kRateHz);
  ASSERT_TRUE(tarvel::test::WaitUntil([&] { return lastShown() >= 24; }))
      << "a second played: frame " << lastShown();

  // The fill queues sound until the ring is full; the device plays on from a full ring, whose fill
  // does not hold it up.
  auto untilTheRingIsFull = [&] {
    return tarvel::test::WaitUntil([&] {
      const int64_t queued = sound.output.ring.QueuedFrames();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      return queued > kRateHz && queued == sound.output.ring.QueuedFrames();
    });
  };
  player.Pause();
  ASSERT_TRUE(untilTheRingIsFull()) << "the paused output's fill queues sound";
  const int paused = lastShown();
  player.Seek(player.GetPosition());
  player.Resume();
  ASSERT_TRUE(untilTheRingIsFull()) << "the resumed output's fill queues sound";
  // 0.4 s on, the picture is within 0.2 s of the sound.
  tarvel::test::PlayDeviceFrames(hardware, device, sound, kRateHz, kPeriodFrames, kRateHz * 4 / 10);
  EXPECT_TRUE(tarvel::test::WaitUntil([&] { return lastShown() >= paused + 5; }))
      << "paused at frame " << paused << ", 0.4 s later at " << lastShown();
  player.Stop();
  runloop::Main().RunUntilIdle();
}

// Frames as SyntheticFrames makes them in groups (25, a second, unless told) whose first frame is a
// key frame,
// decoded as a decoder decodes them: the first read after a move to a frame decodes the group from
// its key frame up to it, a move to a key frame through kVideoQueryKeyFrame decodes that frame
// alone, and each read after it one frame. It counts the frames decoded, and the calls made on the
// main thread.
class GroupedFrames : public SyntheticFrames {
 public:
  static constexpr int kGroup = 25;
  explicit GroupedFrames(int count, int group = kGroup)
      : SyntheticFrames(kImageFormatBgra32, 8, 6, count, &MarkIndex), group_(group) {}
  bool ReadFrame(LWaitInterface* owner, VideoFrame* frame, uint32_t limitMs) override {
    Note();
    decoded += next_ - from_ + 1;
    from_ = next_ + 1;
    const bool read = SyntheticFrames::ReadFrame(owner, frame, limitMs);
    ++next_;
    return read;
  }
  bool Seek(int64_t ms) override {
    Note();
    next_ = int(ms / 40);
    from_ = next_ / group_ * group_;
    return SyntheticFrames::Seek(ms);
  }
  bool Query(int32_t id, void* data) override {
    Note();
    if (id != kVideoQueryKeyFrame)
      return false;
    auto* query = static_cast<KeyFrameQuery*>(data);
    query->keyMs = query->ms / 40 / group_ * group_ * 40;
    if (query->move) {
      (void)SyntheticFrames::Seek(query->keyMs);
      next_ = from_ = int(query->keyMs / 40);
    }
    return true;
  }

  std::atomic<int> decoded{0};
  std::atomic<int> onMainThread{0};

 private:
  void Note() {
    if (runloop::IsMainThread())
      ++onMainThread;
  }
  int group_;
  int next_ = 0;
  int from_ = 0;
};

// Whatever the pane's player is asked, the window's thread never reads, moves or asks the video,
// nor a rate filter over it, whose backward reads decode seconds of frames at a time: stills,
// moves while playing and stopped, pauses and a new source all leave that to the player's thread.
TEST_F(VideoDisplayPlayerTest, TheWindowsThreadNeverReadsOrMovesTheVideo) {
  for (const double rate : {1.0, -1.5}) {
    RecordingDisplay display;
    TVVideoDisplayPlayer player(&display, TVVideoDisplayPlayer::Flavour::kEmbedded);
    LVideoSource grouped = LVideoSource::Make<GroupedFrames>(100);
    auto& frames = *static_cast<GroupedFrames*>(grouped.Get());
    player.SetVideoSource(rate == 1.0 ? grouped
                                      : LVideoSource::MakeRateFilter(grouped, false, 22050, rate));
    size_t shown = 0;
    auto step = [&](const char* what) {
      EXPECT_TRUE(display.WaitForFrames(++shown)) << what << " at rate " << rate;
    };
    player.Seek(2000);
    step("a still");
    player.ShowFrameAt(1000);
    step("another still");
    ASSERT_TRUE(player.Start());
    // Playing starts at the still the pane has: the thread reads it again and waits for the next.
    EXPECT_TRUE(WaitUntilWaitingNow(player)) << "playing at rate " << rate;
    shown = display.Frames().size();
    player.Seek(400);
    step("a move while playing");
    player.Pause();
    player.Seek(800);
    step("a move after the pause");
    player.SetVideoSource(grouped);
    player.Seek(1200);
    step("a move on the new source");
    player.Stop();
    EXPECT_EQ(frames.onMainThread.load(), 0) << "rate " << rate;
    EXPECT_GT(frames.decoded.load(), 0);
  }
  runloop::Main().RunUntilIdle();
}

// A move costs at most the decode of the group before the position, and in key-frame mode (a
// wind's still) the key frame alone. Playing in key-frame mode follows the sound clock: the key
// frame of each group the sound enters comes first, then the group's frames up to the sound, in
// order; the picture never stands ahead of a sound that goes back.
TEST_F(VideoDisplayPlayerTest, KeyFrameModeShowsTheSoundsGroupFromItsKeyFrame) {
  struct Case {
    bool keyFrames;
    int64_t ms;
    int shown;
    int decoded;
  };
  for (const Case& c : {Case{false, 1960, 49, 25}, Case{true, 1960, 25, 1},
                        Case{false, 2000, 50, 1}, Case{true, 2040, 50, 1}}) {
    RecordingDisplay display;
    TVVideoDisplayPlayer player(&display, TVVideoDisplayPlayer::Flavour::kEmbedded);
    LVideoSource grouped = LVideoSource::Make<GroupedFrames>(200);
    auto& frames = *static_cast<GroupedFrames*>(grouped.Get());
    player.SetVideoSource(grouped);
    player.SetKeyFramesOnly(c.keyFrames);
    player.Seek(c.ms);
    ASSERT_TRUE(display.WaitForFrames(1));
    EXPECT_EQ(display.Frames()[0].index, c.shown) << c.ms << (c.keyFrames ? " key frames" : "");
    EXPECT_TRUE(tarvel::test::WaitUntil([&] { return !player.IsStarted(); }));
    EXPECT_EQ(frames.decoded.load(), c.decoded) << c.ms << (c.keyFrames ? " key frames" : "");
    player.Stop();
  }

  RecordingDisplay display;
  TVVideoDisplayPlayer player(&display, TVVideoDisplayPlayer::Flavour::kEmbedded);
  player.SetVideoSource(LVideoSource::Make<GroupedFrames>(200));
  player.SetKeyFramesOnly(true);
  std::atomic<int64_t> heardMs{-1};  // not playing yet
  player.SetSoundClock([&heardMs](int64_t* ms) {
    *ms = heardMs.load();
    return *ms >= 0;
  });
  ASSERT_TRUE(player.Start());
  auto lastShown = [&] {
    const std::vector<RecordingDisplay::Shown> frames = display.Frames();
    return frames.empty() ? -1 : frames.back().index;
  };
  // (sound position, the frame the picture ends on): into a group, back within it, back into the
  // group before, and forwards past two key frames.
  const std::pair<int64_t, int> moves[] = {{5900, 147}, {5100, 127}, {4900, 122}, {7100, 177}};
  for (const auto& [ms, index] : moves) {
    const size_t before = display.Frames().size();
    heardMs = ms;
    ASSERT_TRUE(tarvel::test::WaitUntil([&, index = index] { return lastShown() == index; }))
        << "the sound at " << ms << " ms: the picture shows frame " << lastShown();
    const std::vector<RecordingDisplay::Shown> frames = display.Frames();
    ASSERT_LT(before, frames.size());
    EXPECT_EQ(frames[before].index % GroupedFrames::kGroup, 0)
        << "the sound at " << ms << " ms: the key frame comes first";
    for (size_t i = before + 1; i < frames.size(); ++i)
      EXPECT_EQ(frames[i].index, frames[i - 1].index + 1) << "in order after the key frame";
  }
  player.Stop();
  runloop::Main().RunUntilIdle();
}

// A wind over groups of 250 frames (10 s, as a 25 fps clip with a key frame every 250 frames)
// whose decode takes time: each frame decoded costs 20 ms of the wind's clock, and each look at the
// sound 10 ms (a wait between looks), so that the sound runs on at 3 or 8 times while a frame
// decodes, forwards and backwards. Every picture shown is the key frame of the group the sound is
// in when it is shown (or of the group it left while that key frame decoded), or a later frame of
// that group up to the sound; and the key frame of each group the sound enters is shown.
TEST_F(VideoDisplayPlayerTest, AWindShowsOnlyPicturesOfTheGroupItsSoundIsIn) {
  constexpr int kGroup = 250;
  constexpr int64_t kGroupMs = kGroup * 40;
  constexpr int64_t kDecodeMs = 20;
  constexpr int64_t kLookMs = 10;
  constexpr int kFrames = 6 * kGroup;
  // Checks each picture against the sound at the time it is handed over (the player's thread).
  class GroupCheckingDisplay : public RecordingDisplay {
   public:
    GroupCheckingDisplay(std::function<int64_t()> heard, int64_t oneDecodeMs)
        : heard_(std::move(heard)), oneDecodeMs_(oneDecodeMs) {}
    bool PresentFrame(LImageBuffer& frame) override {
      const int64_t shownMs = int64_t{MarkedIndex(frame)} * 40;
      const int64_t heardMs = heard_();
      const int64_t keyMs = heardMs / kGroupMs * kGroupMs;
      // The sound left the key frame's group while it decoded, by at most one decode's run.
      const bool lateKey =
          shownMs % kGroupMs == 0 &&
          std::abs(heardMs - std::clamp(heardMs, shownMs, shownMs + kGroupMs - 1)) <= oneDecodeMs_;
      {
        std::lock_guard<std::mutex> hold(mutex_);
        if (!lateKey && (shownMs < keyMs || shownMs > heardMs))
          faults_.push_back("frame at " + std::to_string(shownMs) + " ms shown with the sound at " +
                            std::to_string(heardMs) + " ms");
        if (shownMs % kGroupMs == 0)
          keyFrames_.push_back(shownMs);
      }
      return RecordingDisplay::PresentFrame(frame);
    }
    std::vector<std::string> Faults() {
      std::lock_guard<std::mutex> hold(mutex_);
      return faults_;
    }
    std::vector<int64_t> KeyFrames() {
      std::lock_guard<std::mutex> hold(mutex_);
      return keyFrames_;
    }

   private:
    std::function<int64_t()> heard_;
    int64_t oneDecodeMs_;
    std::mutex mutex_;
    std::vector<std::string> faults_;
    std::vector<int64_t> keyFrames_;
  };
  for (const double speed : {8.0, -8.0, 3.0, -3.0}) {
    LVideoSource grouped = LVideoSource::Make<GroupedFrames>(kFrames, kGroup);
    auto& frames = *static_cast<GroupedFrames*>(grouped.Get());
    // From half a group into the first group (forwards) or the last (backwards), through the
    // three groups after it.
    const int64_t fromMs = speed > 0 ? kGroupMs / 2 : kFrames * 40 - kGroupMs / 2;
    const int64_t toMs = fromMs + (speed > 0 ? 3 : -3) * kGroupMs;
    std::atomic<int64_t> looks{0};
    const auto heardMs = [&] {
      const int64_t ms = fromMs + static_cast<int64_t>(
                                      speed * double(frames.decoded * kDecodeMs + looks * kLookMs));
      return std::clamp<int64_t>(ms, 0, kFrames * 40 - 1);
    };
    GroupCheckingDisplay display(heardMs,
                                 static_cast<int64_t>(std::abs(speed) * (kDecodeMs + 2 * kLookMs)));
    TVVideoDisplayPlayer player(&display, TVVideoDisplayPlayer::Flavour::kEmbedded);
    player.SetVideoSource(grouped);
    player.SetKeyFramesOnly(true);
    player.SetSoundClock([&](int64_t* ms) {
      ++looks;
      *ms = heardMs();
      return true;
    });
    player.Seek(fromMs);
    ASSERT_TRUE(player.Start());
    EXPECT_TRUE(tarvel::test::WaitUntil([&] {
      return speed > 0 ? heardMs() >= toMs : heardMs() <= toMs;
    })) << "the sound at "
        << speed << " times got to " << heardMs() << " ms, not " << toMs;
    player.Stop();
    for (const std::string& fault : display.Faults())
      ADD_FAILURE() << speed << " times: " << fault;
    const std::vector<int64_t> keys = display.KeyFrames();
    for (int64_t key = fromMs / kGroupMs * kGroupMs; speed > 0 ? key < toMs : key > toMs - kGroupMs;
         key += speed > 0 ? kGroupMs : -kGroupMs) {
      EXPECT_NE(std::find(keys.begin(), keys.end(), key), keys.end())
          << speed << " times: the key frame at " << key << " ms was never shown";
    }
  }
  runloop::Main().RunUntilIdle();
}

// A display whose paints the test makes: each takes the waiting frame as the pane's paint does, and
// records its index; a frame handed over while the one before it still waits replaces it unseen.
class PaintedDisplay : public RecordingDisplay {
 public:
  bool PaintNow() {
    LImageBuffer shown;
    if (!TakeNextFrame(shown))
      return false;
    painted.push_back(shown.GetPlane()[0]);
    return true;
  }
  std::vector<int> painted;
};

// The owner's sound clock moves in steps (as the device takes sound in periods), so that several
// frames can come due at once, late by a frame or more: each waits until the pane has painted the
// one before it. Once the pane falls a whole frame behind (it painted nothing for a frame's span of
// the run loop's time), frames late by a frame replace the unpainted one and the picture keeps up
// with the sound.
TEST_F(VideoDisplayPlayerTest, EachDueFrameIsPaintedUnlessThePaneFallsAFrameBehind) {
  PaintedDisplay display;
  TVVideoDisplayPlayer player(&display, TVVideoDisplayPlayer::Flavour::kEmbedded);
  // The test paints only after it has seen the player wait, which on a loaded machine can take
  // longer than the second a frame waits in the program before it replaces the unpainted one.
  player.SetPaintWaitLimitForTesting(60000);
  std::atomic<int64_t> heardMs{0};
  player.SetVideoSource(Frames(20));
  player.SetSoundClock([&heardMs](int64_t* ms) {
    *ms = heardMs.load();
    return true;
  });
  ASSERT_TRUE(player.Start());
  ASSERT_TRUE(display.WaitForFrames(1));
  ASSERT_TRUE(display.PaintNow());

  heardMs = 80;  // frames 1 and 2 are due
  ASSERT_TRUE(tarvel::test::WaitUntil(
      [&] { return display.Frames().size() >= 3 || player.WaitingForPaintForTesting(); }));
  EXPECT_EQ(display.Frames().size(), 2u) << "frame 2 came before frame 1 was painted";
  ASSERT_TRUE(display.PaintNow());
  ASSERT_TRUE(display.WaitForFrames(3));
  ASSERT_TRUE(tarvel::test::WaitUntil([&] { return display.PaintNow(); }));
  EXPECT_EQ(display.painted, (std::vector<int>{0, 1, 2}));

  heardMs = 320;  // frames 3 to 8 are due, 3 to 7 by a frame or more
  ASSERT_TRUE(tarvel::test::WaitUntil([&] {
    return player.WaitingForPaintForTesting() && display.Frames().back().index == 3;
  })) << "frame "
      << display.Frames().back().index << " handed over last";
  ASSERT_TRUE(display.PaintNow());
  ASSERT_TRUE(tarvel::test::WaitUntil([&] {
    return player.WaitingForPaintForTesting() && display.Frames().back().index == 4;
  })) << "frame "
      << display.Frames().back().index << " handed over last";
  EXPECT_EQ(display.painted.back(), 3);

  // The pane paints nothing for a frame's span: the frames late by a frame replace frame 4 one
  // after the other up to frame 7; frame 8, due but not late, waits for the paint of frame 7.
  runloop::Main().AdvanceClockForTesting(TVVideoDisplayPlayer::kDefaultSpanMs);
  ASSERT_TRUE(tarvel::test::WaitUntil([&] {
    return player.WaitingForPaintForTesting() && display.Frames().back().index == 7;
  })) << "frame "
      << display.Frames().back().index << " handed over last";
  ASSERT_TRUE(display.PaintNow());
  ASSERT_TRUE(WaitUntilWaitingNow(player)) << "frame 9 waits for its time";
  EXPECT_EQ(display.Frames().back().index, 8);
  ASSERT_TRUE(display.PaintNow());
  EXPECT_EQ(display.painted, (std::vector<int>{0, 1, 2, 3, 7, 8}));
  // Painted again, the pane has its time for each frame once more.
  heardMs = 400;  // frames 9 and 10 are due
  ASSERT_TRUE(tarvel::test::WaitUntil([&] {
    return player.WaitingForPaintForTesting() && display.Frames().back().index == 9;
  })) << "frame "
      << display.Frames().back().index << " handed over last";
  player.Stop();
  runloop::Main().RunUntilIdle();
}

// The pane at a speed whose picture keeps the run loop's clock: playing starts at the still the
// pane was handed and has not painted yet (the main thread is busy starting the sound), and the
// clock runs on a whole frame and more before the pane paints. The still is not handed over again
// and not replaced: the first frame of the play waits for its paint, then each frame after it,
// late as they are, is painted.
TEST_F(VideoDisplayPlayerTest, PlayingFromAStillNeverReplacesIt) {
  PaintedDisplay display;
  TVVideoDisplayPlayer player(&display, TVVideoDisplayPlayer::Flavour::kEmbedded);
  player.SetPaintWaitLimitForTesting(60000);
  player.SetVideoSource(Frames(20));
  player.Seek(80);
  ASSERT_TRUE(tarvel::test::WaitUntil([&] { return display.PaintNow(); })) << "frame 2 painted";
  player.Seek(120);
  ASSERT_TRUE(tarvel::test::WaitUntil([&] { return display.FrameWaitsForPaint(); }))
      << "frame 3 handed over";
  ASSERT_TRUE(player.Start());
  const int64_t started = runloop::Main().NowMs();
  ASSERT_TRUE(tarvel::test::WaitUntil([&] {
    return player.WaitingAtMsForTesting() == started || player.WaitingForPaintForTesting();
  })) << "the thread plays from frame 3";
  runloop::Main().AdvanceClockForTesting(200);  // frames 4 to 8 are due, 4 to 7 by a frame or more
  // Paints each frame the player waits on, until it waits for frame 9's time.
  const int64_t now = runloop::Main().NowMs();
  for (;;) {
    ASSERT_TRUE(tarvel::test::WaitUntil([&] {
      return player.WaitingAtMsForTesting() == now ||
             (player.WaitingForPaintForTesting() && display.FrameWaitsForPaint());
    })) << "frame "
        << display.Frames().back().index << " handed over last";
    if (player.WaitingAtMsForTesting() == now)
      break;
    (void)display.PaintNow();
  }
  (void)display.PaintNow();
  EXPECT_EQ(Indices(display.Frames()), (std::vector<int>{2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(display.painted, (std::vector<int>{2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(display.GetFrameCounts().replaced, 0);
  player.Stop();
  runloop::Main().RunUntilIdle();
}

// Frames as SyntheticFrames makes them, of which one read waits until the test opens it: a decoder
// that is slow for a moment (its first pictures, or a busy machine) while the sound plays on.
class SlowReadFrames : public SyntheticFrames {
 public:
  struct Gate {
    std::atomic<bool> waiting{false};
    std::atomic<bool> open{false};
  };
  SlowReadFrames(int count, int slowIndex, Gate* gate)
      : SyntheticFrames(kImageFormatBgra32, 8, 6, count, &MarkIndex),
        slowIndex_(slowIndex),
        gate_(gate) {}
  bool ReadFrame(LWaitInterface* owner, VideoFrame* frame, uint32_t limitMs) override {
    if (reads_++ == slowIndex_) {
      gate_->waiting = true;
      (void)tarvel::test::WaitUntil([this] { return gate_->open.load(); });
      gate_->waiting = false;
    }
    return SyntheticFrames::ReadFrame(owner, frame, limitMs);
  }

 private:
  int reads_ = 0;
  const int slowIndex_;
  Gate* gate_;
};

// The main pane at 100 %: the picture follows the heard position of the sound player's output,
// which moves only when the output reports what its device took, every third period of 512 frames
// at 44.1 kHz (35 ms), as the virtual device plays. The decoder is slow for four reports at frame
// 2, so that the picture falls more than a frame behind the sound and frames 2 to 4 come due at
// once. A pane that keeps up (it paints each frame it is handed before the device plays its next
// period) paints every frame, and the picture catches up with the sound.
TEST_F(VideoDisplayPlayerTest, APaneThatKeepsUpPaintsEveryFrameOfASoundClockThatMovesInSteps) {
  constexpr int kFrames = 50;
  constexpr int kSlowFrame = 2;
  constexpr int64_t kRateHz = 44100;
  constexpr int64_t kPeriodFrames = 512;
  constexpr int kPeriodsPerReport = 3;
  constexpr int kSlowPeriods = 4 * kPeriodsPerReport;
  PaintedDisplay display;
  TVVideoDisplayPlayer player(&display, TVVideoDisplayPlayer::Flavour::kEmbedded);
  player.SetPaintWaitLimitForTesting(60000);
  std::atomic<int64_t> heardMs{0};
  SlowReadFrames::Gate slowRead;
  player.SetVideoSource(LVideoSource::Make<SlowReadFrames>(kFrames, kSlowFrame, &slowRead));
  player.SetSoundClock([&heardMs](int64_t* ms) {
    *ms = heardMs.load();
    return true;
  });
  const int64_t startMs = runloop::Main().NowMs();
  int64_t playedFrames = 0;
  int period = 0;
  // The device plays one period; the run loop's clock moves with it.
  auto playPeriod = [&] {
    playedFrames += kPeriodFrames;
    if (++period % kPeriodsPerReport == 0)
      heardMs = playedFrames * 1000 / kRateHz;
    runloop::Main().AdvanceClockForTesting(startMs + playedFrames * 1000 / kRateHz -
                                           runloop::Main().NowMs());
  };
  // Paints each frame the player waits on, until it waits for a frame not yet due at the run
  // loop's present time (and then paints the last one handed over), or has played every frame.
  auto paintUntilSettled = [&] {
    const int64_t now = runloop::Main().NowMs();
    auto settled = [&] {
      return player.WaitingAtMsForTesting() == now || slowRead.waiting || !player.IsRunning();
    };
    for (;;) {
      if (!tarvel::test::WaitUntil([&] {
            return settled() ||
                   (player.WaitingForPaintForTesting() && display.FrameWaitsForPaint());
          }))
        return false;
      const bool done = settled();
      (void)display.PaintNow();
      if (done)
        return true;
    }
  };
  ASSERT_TRUE(player.Start());
  ASSERT_TRUE(paintUntilSettled());
  while (!slowRead.waiting) {
    playPeriod();
    ASSERT_TRUE(paintUntilSettled()) << "the player settles after period " << period;
  }
  // Frame 1 is painted, and the read of frame 2 takes four reports of the sound.
  EXPECT_EQ(display.painted, (std::vector<int>{0, 1}));
  for (int i = 0; i < kSlowPeriods; ++i)
    playPeriod();
  slowRead.open = true;
  ASSERT_TRUE(tarvel::test::WaitUntil([&] { return !slowRead.waiting; }));
  while (player.IsRunning() && period < 1000) {
    ASSERT_TRUE(paintUntilSettled()) << "the player settles after period " << period;
    playPeriod();
  }
  ASSERT_TRUE(WaitForEnd(player));
  (void)display.PaintNow();
  std::vector<int> every(kFrames);
  for (int i = 0; i < kFrames; ++i)
    every[i] = i;
  EXPECT_EQ(display.painted, every);
  // The frames that came due at once went to the pane together: from the next one on, each is
  // shown less than a frame after its time.
  for (const RecordingDisplay::Shown& shown : display.Frames()) {
    if (shown.index > kSlowFrame + 2) {
      EXPECT_LT(shown.atMs - startMs - shown.index * 40, 40) << "frame " << shown.index;
    }
  }
  player.Stop();
  runloop::Main().RunUntilIdle();
}

// A display control off the main thread: frames before Enable are ignored, 4:2:0 frames become
// BGRA with their aspect reduced, packed frames change places, an empty frame clears.
TEST(VideoDisplayControlPresentTest, FramesFromAWorker) {
  class Probe : public TVVideoDisplayControl {
   public:
    LImageFormat Next() {
      LAutoLock hold(painterLock);
      return next.GetFormat();
    }
    bool HasNew() {
      LAutoLock hold(painterLock);
      return newFrame;
    }
  } control;
  auto present = [&](LImageBuffer& frame) {
    bool taken = false;
    std::thread worker([&] { taken = control.PresentFrame(frame); });
    worker.join();
    return taken;
  };
  LImageFormat yuvFormat = LImageFormat::Make(kImageFormatYuv420, 16, 12);
  yuvFormat.aspect = LRational{16, 12};
  LImageBuffer yuv;
  ASSERT_TRUE(yuv.AllocateStore(yuvFormat, 0, 0, 0));
  EXPECT_FALSE(present(yuv));
  EXPECT_FALSE(control.HasNew());

  control.Enable();
  ASSERT_TRUE(present(yuv));
  EXPECT_EQ(control.Next().formatId, kImageFormatBgra32);
  EXPECT_EQ(control.Next().width, 16);
  EXPECT_EQ(control.Next().aspect.num, 4);
  EXPECT_EQ(control.Next().aspect.den, 3);

  LImageBuffer packed;
  ASSERT_TRUE(packed.AllocateStore(LImageFormat::Make(kImageFormatRgb24, 6, 4), 0, 0, 0));
  const LImageBufferStore* store = packed.GetStore();
  ASSERT_TRUE(present(packed));
  EXPECT_EQ(control.Next().formatId, kImageFormatRgb24);
  EXPECT_EQ(packed.GetFormat().formatId, kImageFormatBgra32);  // the former next came back
  EXPECT_NE(packed.GetStore(), store);

  LImageBuffer empty;
  ASSERT_TRUE(present(empty));
  EXPECT_EQ(control.Next().formatId, kImageFormatNone);
  control.Shutdown();
  EXPECT_FALSE(present(packed));
}

}  // namespace
