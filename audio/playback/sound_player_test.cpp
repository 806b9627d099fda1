#include "audio/playback/sound_player_template.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "audio/playback/sound_player_llca.h"
#include "platform/coreaudio/hardware_alsa.h"
#include "platform/coreaudio/hardware_virtual.h"
#include "platform/runloop/run_loop.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/temp_home.h"
#include "tests/support/wait_until.h"

namespace {

using Player = LSoundPlayerTemplate<LSoundPlayerLLCA>;
using tarvel::test::WaitUntil;

constexpr int32_t kRateHz = 44100;
constexpr uint32_t kPeriodFrames = 512;

// What the fill thread and the source did, on a virtual clock that only their waits move.
struct PollLog {
  void Add(const std::string& what, int64_t ms) {
    std::lock_guard<std::mutex> hold(mutex);
    nowMs += ms;
    entries.push_back(what);
    times.push_back(nowMs);
  }
  size_t Count(const std::string& what) {
    std::lock_guard<std::mutex> hold(mutex);
    return std::count(entries.begin(), entries.end(), what);
  }
  std::mutex mutex;
  int64_t nowMs = 0;
  std::vector<std::string> entries;
  std::vector<int64_t> times;
};

// A source whose samples are never 0 on channel 0: frame f holds (f mod 1000 + 1) / 2048 there
// and its negative on channel 1; or `level` everywhere when that is set. It may grow.
class ToneSource : public LSoundSourceBase {
 public:
  ToneSource(uint8_t channels, int64_t lengthFrames, float maxAmplitude = 0.5f, float level = 0)
      : LSoundSourceBase(kRateHz, channels, maxAmplitude), length(lengthFrames), level_(level) {}

  static float Value(int64_t frame, uint32_t channel) {
    const float v = static_cast<float>(frame % 1000 + 1) / 2048.0f;
    return channel == 0 ? v : -v;
  }

  void Read(float* out, int64_t frames) override {
    int64_t at = position.load();
    const int64_t end = length.load();
    for (int64_t i = 0; i < frames; ++i, ++at) {
      for (uint32_t c = 0; c < channels_; ++c)
        *out++ = at < end ? (level_ != 0 ? level_ : Value(at, c)) : 0.0f;
    }
    position = at;
  }
  int64_t GetPosition() override { return position; }
  int64_t GetLength() override { return length; }
  void Seek(int64_t frame) override { position = frame; }
  bool IsGrowing() override { return growing; }
  void Sleep(uint32_t ms) override {
    if (log)
      log->Add("sleep:" + std::to_string(ms), ms);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  std::atomic<int64_t> length;
  std::atomic<int64_t> position{0};
  std::atomic<bool> growing{false};
  PollLog* log = nullptr;

 private:
  float level_;
};

// Everything the player tells its owner, in order.
class RecordingTarget : public LSoundPlayerNotify {
 public:
  void OnStarted(int64_t) override { events.push_back("started"); }
  void OnStopped(int64_t) override { events.push_back("stopped"); }
  void OnPosition(LSoundTime* positionMs, int64_t) override {
    events.push_back("position:" + std::to_string(*positionMs));
  }
  void OnLevels(LDBMultiChannel<LdB<signed char> >*, int64_t) override { ++levelReports; }
  int Stops() const {
    return static_cast<int>(std::count(events.begin(), events.end(), "stopped"));
  }

  std::vector<std::string> events;
  int levelReports = 0;
};

// A player whose pauses between fill passes go into a log.
class WatchedPlayer : public Player {
 public:
  explicit WatchedPlayer(PollLog* log) : log_(log) {}
  ~WatchedPlayer() override { StopAndWait(); }

 protected:
  void PauseBetweenPasses(int ms) override {
    log_->Add("pause:" + std::to_string(ms), ms);
    Player::PauseBetweenPasses(ms);
  }

 private:
  PollLog* log_;
};

std::vector<int32_t> ReadCapture(const std::string& path) {
  std::vector<int32_t> samples;
  std::ifstream file(path, std::ios::binary);
  char header[44];
  if (!file.read(header, sizeof header))
    return samples;
  uint32_t bytes;
  memcpy(&bytes, header + 40, 4);
  samples.resize(bytes / 4);
  file.read(reinterpret_cast<char*>(samples.data()), bytes);
  return samples;
}

class SoundPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    coreaudio::VirtualDeviceConfig config;
    config.uid = "out";
    config.name = "Out";
    config.outputStreams = {2};
    config.periodFrames = kPeriodFrames;
    config.captureWavPath = capturePath_;
    device_ = hardware_.AddDevice(config);
    installed_ = coreaudio::InstallHardwareForTesting(&hardware_);
  }
  void TearDown() override { installed_.Restore(); }

  // Plays period after period on the virtual clock until `done` holds, delivering the player's
  // notifications in between. Before each period the fill thread gets a moment to queue one.
  bool PlayUntil(Player& player, const std::function<bool()>& done, int maxPeriods = 3000) {
    const int64_t periodUs = (int64_t{kPeriodFrames} * 1000000 + kRateHz - 1) / kRateHz;
    for (int i = 0; i < maxPeriods; ++i) {
      runloop::Main().RunUntilIdle();
      if (done())
        return true;
      for (int wait = 0; wait < 200 && !player.fillEnded.IsSet() &&
                         player.output.ring.QueuedFrames() < kPeriodFrames;
           ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      hardware_.Clock().AdvanceUs(periodUs);
    }
    runloop::Main().RunUntilIdle();
    return done();
  }

  int64_t FramesPlayed() { return hardware_.DeviceState(device_)->framesPlayed.load(); }

  std::string capturePath_ = tarvel::test::TempPath("played.wav");
  coreaudio::VirtualHardware hardware_;
  coreaudio::AudioObjectId device_ = 0;
  ScopedRestore installed_;
};

// Also when less is left than the first fill holds (a short source, or one moved to just before
// its end, as a player opened at a video's end is): that fill holds all there is, and the device
// starts on it at once rather than wait for data that never comes.
TEST_F(SoundPlayerTest, ASourceThatEndsIsPlayedToItsEndThenReportsItsLengthAndStopsOnce) {
  struct Case {
    int64_t lengthFrames;
    int64_t startFrame;
  };
  for (const Case& c : {Case{10000, 0}, Case{1000, 0}, Case{100000, 99000}}) {
    SCOPED_TRACE(testing::Message() << c.lengthFrames << " from " << c.startFrame);
    auto* tone = new ToneSource(1, c.lengthFrames);
    tone->position = c.startFrame;
    LSoundSource source = LSoundSource::Adopt(tone);
    RecordingTarget target;
    {
      Player player;
      player.target = &target;
      player.cookie = 7;
      ASSERT_TRUE(player.SetSource(source, 0));
      ASSERT_EQ(std::vector<std::string>{"started"}, target.events);
      EXPECT_EQ(LSoundPlayerLLCA::kRunning, player.output.flags.load()) << "the device started";
      ASSERT_TRUE(PlayUntil(player, [&] { return target.Stops() > 0; }));
      ASSERT_GE(target.events.size(), 3u);
      EXPECT_EQ("position:" + std::to_string(c.lengthFrames * 1000 / kRateHz),
                target.events[target.events.size() - 2]);
      EXPECT_EQ("stopped", target.events.back());
      EXPECT_GT(target.levelReports, 0);
      EXPECT_FALSE(player.playing);
      EXPECT_EQ(0, player.output.flags.load());
      PlayUntil(
          player, [] { return false; }, 20);
      EXPECT_EQ(1, target.Stops());
    }
    // Both device channels played the mono source, every frame of it from the start, in order.
    std::vector<int32_t> played = ReadCapture(capturePath_);
    const int64_t frames = c.lengthFrames - c.startFrame;
    ASSERT_GE(played.size(), 2u * frames);
    for (int64_t f = 0; f < frames; ++f) {
      const int32_t expected = LCARingBuffer::ToInt32(ToneSource::Value(c.startFrame + f, 0));
      ASSERT_EQ(expected, played[2 * f]) << f;
      ASSERT_EQ(expected, played[2 * f + 1]) << f;
    }
  }
}

TEST_F(SoundPlayerTest, StopsAndRefusalsNotifyOnlyWhatHappened) {
  auto* tone = new ToneSource(2, 100000);
  LSoundSource source = LSoundSource::Adopt(tone);
  RecordingTarget target;
  Player player;
  player.target = &target;

  LSoundSource silent;
  EXPECT_FALSE(player.SetSource(silent, 0));
  EXPECT_TRUE(target.events.empty());

  ASSERT_TRUE(player.SetSource(source, 0));
  player.Stop();
  player.Stop();
  EXPECT_EQ((std::vector<std::string>{"started", "stopped"}), target.events);

  // Idle: a seek does nothing at all.
  const int64_t position = tone->position;
  player.Seek(500);
  EXPECT_EQ(position, tone->position.load());
  EXPECT_EQ(2u, target.events.size());

  // A refused source while playing still stops what played.
  ASSERT_TRUE(player.SetSource(source, 0));
  EXPECT_FALSE(player.SetSource(silent, 0));
  EXPECT_EQ((std::vector<std::string>{"started", "stopped", "started", "stopped"}), target.events);
  EXPECT_FALSE(player.playing);
  EXPECT_EQ(kSourceSilent, player.source.GetStatus());
}

TEST_F(SoundPlayerTest, ASeekWhilePausedRefillsAndReportsWithoutStartingTheDevice) {
  auto* tone = new ToneSource(1, 100000);
  LSoundSource source = LSoundSource::Adopt(tone);
  RecordingTarget target;
  {
    Player player;
    player.target = &target;
    ASSERT_TRUE(player.SetSource(source, Player::kModePrepare));
    EXPECT_EQ((std::vector<std::string>{"started"}), target.events);
    EXPECT_NE(0, player.output.flags & LSoundPlayerLLCA::kPausedBit);
    hardware_.Clock().AdvanceMs(100);
    EXPECT_EQ(0, FramesPlayed());

    player.Seek(22050);
    // The position reported is the source's after the first fill of 1470 frames.
    EXPECT_EQ((std::vector<std::string>{"started", "position:533"}), target.events);
    EXPECT_NE(0, player.output.flags & LSoundPlayerLLCA::kPausedBit);
    EXPECT_GE(player.output.ring.QueuedSamples(), 1470u);
    hardware_.Clock().AdvanceMs(100);
    EXPECT_EQ(0, FramesPlayed());

    // The owner resumes the output: it plays from the new position.
    ASSERT_EQ(LOutputStart::kStarted, player.output.Start());
    PlayUntil(player, [&] { return FramesPlayed() >= kPeriodFrames; });
    player.Stop();
  }
  std::vector<int32_t> played = ReadCapture(capturePath_);
  ASSERT_GE(played.size(), 2u * kPeriodFrames);
  EXPECT_EQ(LCARingBuffer::ToInt32(ToneSource::Value(22050, 0)), played[0]);
  EXPECT_EQ(LCARingBuffer::ToInt32(ToneSource::Value(22050 + 511, 0)), played[2 * 511]);
}

// Also when the first fill took all the source held so far: the device starts on it at once.
TEST_F(SoundPlayerTest, AGrowingSourceIsPolledEvery155MsUntilMoreArrives) {
  for (int64_t heldFrames : {3000, 1000}) {
    SCOPED_TRACE(testing::Message() << heldFrames << " frames held at the start");
    PollLog log;
    auto* tone = new ToneSource(1, heldFrames);
    tone->growing = true;
    tone->log = &log;
    LSoundSource source = LSoundSource::Adopt(tone);
    RecordingTarget target;
    const int64_t playedBefore = FramesPlayed();
    WatchedPlayer player(&log);
    player.target = &target;
    ASSERT_TRUE(player.SetSource(source, 0));
    EXPECT_EQ(LSoundPlayerLLCA::kRunning, player.output.flags.load()) << "the device started";
    ASSERT_TRUE(WaitUntil([&] { return log.Count("sleep:150") >= 4; }));

    {
      std::lock_guard<std::mutex> hold(log.mutex);
      auto first = std::find(log.entries.begin(), log.entries.end(), "sleep:150");
      size_t at = first - log.entries.begin();
      for (int poll = 0; poll < 3; ++poll, at += 2) {
        ASSERT_EQ("sleep:150", log.entries[at]);
        ASSERT_EQ("pause:5", log.entries[at + 1]);
        EXPECT_EQ(155, log.times[at + 2] - log.times[at]);  // the next poll, on the virtual clock
      }
    }
    runloop::Main().RunUntilIdle();
    EXPECT_EQ(LSoundPlayerLLCA::kRunning, player.output.flags.load());
    EXPECT_TRUE(player.fillBoosted);
    EXPECT_EQ(0, target.Stops());

    // More frames arrive and the file is complete: playing goes on to the new end.
    tone->length = 6000;
    tone->growing = false;
    ASSERT_TRUE(PlayUntil(player, [&] { return target.Stops() > 0; }));
    EXPECT_EQ("position:136", target.events[target.events.size() - 2]);
    EXPECT_GE(FramesPlayed() - playedBefore, 6000);
  }
}

TEST_F(SoundPlayerTest, OnlyASourceThatCanExceedFullScalePlaysThroughTheLimiter) {
  // Both sources hold samples of 1.5; only the first says it may.
  const float declared[] = {16.0f, kMaxAmplitude16Bit};
  std::vector<int32_t> peaks;
  for (float maxAmplitude : declared) {
    LSoundSource source = MakeSource<ToneSource>(1, 100000, maxAmplitude, 1.5f);
    const int64_t before = FramesPlayed();
    {
      Player player;
      ASSERT_TRUE(player.SetSource(source, 0));
      EXPECT_EQ(kMaxAmplitude16Bit, player.source.GetMaxAmplitude());
      ASSERT_TRUE(PlayUntil(player, [&] { return FramesPlayed() - before >= 8 * kPeriodFrames; }));
    }
    std::vector<int32_t> played = ReadCapture(capturePath_);
    ASSERT_GE(played.size(), 16u * kPeriodFrames);
    int32_t peak = 0;
    for (int32_t sample : played)
      peak = std::max(peak, sample);
    peaks.push_back(peak);
    std::remove(capturePath_.c_str());
  }
  // Through the limiter the samples stay under the limit; without it they saturate.
  EXPECT_LE(peaks[0], LCARingBuffer::ToInt32(kMaxAmplitude16Bit));
  EXPECT_GT(peaks[0], LCARingBuffer::ToInt32(0.99f));
  EXPECT_EQ(2147483647, peaks[1]);
}

TEST_F(SoundPlayerTest, DiscardBufferedGivesBackQueuedAudioOnlyUnderTheExternalLock) {
  auto* tone = new ToneSource(1, 10000000);
  LSoundSource source = LSoundSource::Adopt(tone);
  Player player;
  ASSERT_TRUE(player.SetSource(source, 0));
  LCARingBuffer& ring = player.output.ring;
  // The device does not run: the fill thread fills the ring until a block no longer fits.
  ASSERT_TRUE(WaitUntil([&] { return ring.FreeSamples() < LCARingBuffer::kBlockFrames; }));
  // With the ring full the done handler holds the real-time priority, not the fill thread.
  ASSERT_TRUE(WaitUntil([&] { return player.doneBoosted.load(); }));
  EXPECT_FALSE(player.fillBoosted);
  const uint64_t queued = ring.QueuedSamples();
  const int64_t position = tone->position;

  EXPECT_EQ(0, player.DiscardBuffered(true));
  EXPECT_EQ(queued, ring.QueuedSamples());
  EXPECT_EQ(position, tone->position.load());
  EXPECT_EQ(0, player.crossfade.IsActive());

  const int64_t kept = ring.keptFrames;
  ASSERT_EQ(4 * kPeriodFrames, kept);
  std::optional<Player::ChainEdit> edit;
  edit.emplace(player);
  EXPECT_EQ(position, player.lockedPosition);
  const int64_t discarded = player.DiscardBuffered(false);
  EXPECT_EQ(static_cast<int64_t>(queued) - kept, discarded);
  EXPECT_EQ(position - discarded, tone->position.load());
  EXPECT_EQ(static_cast<uint64_t>(kept), ring.QueuedSamples());
  EXPECT_EQ(1, player.crossfade.IsActive());  // the next block fades into the new rendering
  EXPECT_EQ(position - discarded, player.output.GetHeardPosition());

  // With a refill, a first block follows the kept frames at once (and takes the fade).
  const int64_t again = player.DiscardBuffered(true);
  EXPECT_EQ(0, again);
  EXPECT_EQ(static_cast<uint64_t>(kept) + 1470, ring.QueuedSamples());
  EXPECT_EQ(0, player.crossfade.IsActive());
  edit.reset();
  EXPECT_FALSE(player.IsChainLocked());

  // Playing goes on from there.
  ASSERT_TRUE(PlayUntil(player, [&] { return FramesPlayed() >= 4 * kPeriodFrames; }));
  player.Stop();
}

TEST_F(SoundPlayerTest, StopReleasesTheLockOfAChainEditThatIsStillOpen) {
  auto* tone = new ToneSource(1, 100000);
  LSoundSource source = LSoundSource::Adopt(tone);
  Player player;
  ASSERT_TRUE(player.SetSource(source, 0));
  Player::ChainEdit edit(player);
  ASSERT_TRUE(edit.IsHeld());
  const int64_t position = tone->position;
  player.Seek(100);  // refused during the edit
  EXPECT_EQ(position, tone->position.load());
  player.Stop();  // must not wait for the fill thread while holding its lock
  EXPECT_FALSE(edit.IsHeld());
  EXPECT_FALSE(player.IsChainLocked());
  // The player plays again while the spent edit is still in scope; its end releases nothing.
  ASSERT_TRUE(player.SetSource(source, 0));
  ASSERT_TRUE(PlayUntil(player, [&] { return FramesPlayed() >= kPeriodFrames; }));
}

// A player whose waits for the device are held open until the test releases them, each logged on
// the virtual clock: "wait" when it begins, and the whole wait's length when it ends.
class HeldWaitPlayer : public Player {
 public:
  explicit HeldWaitPlayer(PollLog* log) : log_(log) {}
  ~HeldWaitPlayer() override { StopAndWait(); }

  LSignalObject release;

 protected:
  void WaitForDevice(int ms) override {
    log_->Add("wait", 0);
    // Bounded, so that a fill loop that held the lock here fails the test instead of hanging it.
    release.Wait(10000);
    log_->Add("waited:" + std::to_string(ms), ms);
    Player::WaitForDevice(0);
  }

 private:
  PollLog* log_;
};

TEST_F(SoundPlayerTest, AChainEditDoesNotWaitForTheFillLoopsWaitForTheDevice) {
  PollLog log;
  auto* tone = new ToneSource(1, 3000);
  LSoundSource source = LSoundSource::Adopt(tone);
  HeldWaitPlayer player(&log);
  ASSERT_TRUE(player.SetSource(source, 0));
  // The device does not run: the fill thread queues all 3000 frames and waits for the device to
  // drain them.
  ASSERT_TRUE(WaitUntil([&] { return log.Count("wait") == 1; }));
  ASSERT_EQ(3000, tone->position.load());
  {
    Player::ChainEdit edit(player);
    log.Add("edit", 0);
    EXPECT_EQ(3000, player.lockedPosition);
    // Everything beyond the kept 4 slices goes back, and is read again.
    EXPECT_EQ(int64_t{3000} - 4 * int64_t{kPeriodFrames}, player.DiscardBuffered(true));
  }
  player.release.Set();
  ASSERT_TRUE(WaitUntil([&] { return log.Count("waited:1000") > 0; }));
  {
    std::lock_guard<std::mutex> hold(log.mutex);
    ASSERT_GE(log.entries.size(), 3u);
    EXPECT_EQ((std::vector<std::string>{"wait", "edit", "waited:1000"}),
              std::vector<std::string>(log.entries.begin(), log.entries.begin() + 3));
    EXPECT_EQ(0, log.times[1]);  // the edit came before the wait's 1000 ms passed
  }
  player.Stop();
}

TEST_F(SoundPlayerTest, ADeviceThatFailsToOpenOrStartFailsSetSourceWithoutAStart) {
  const coreaudio::VirtualDeviceFault faults[] = {coreaudio::VirtualDeviceFault::kOpen,
                                                  coreaudio::VirtualDeviceFault::kStart};
  for (coreaudio::VirtualDeviceFault fault : faults) {
    SCOPED_TRACE(static_cast<int>(fault));
    LSoundSource source = MakeSource<ToneSource>(1, 100000);
    RecordingTarget target;
    Player player;
    player.target = &target;
    {
      coreaudio::ScopedVirtualDeviceFault failing = hardware_.FailForTesting(device_, fault);
      EXPECT_FALSE(player.SetSource(source, 0));
      EXPECT_TRUE(target.events.empty());
      EXPECT_FALSE(player.playing);
      EXPECT_EQ(LSoundPlayerLLCA::kStopped, player.output.flags.load());
      EXPECT_EQ(kSourceSilent, player.source.GetStatus());
      EXPECT_EQ(0, hardware_.DeviceState(device_)->runningUnits.load());
    }
    // Once the device works again, so does the player.
    ASSERT_TRUE(player.SetSource(source, 0));
    EXPECT_EQ(std::vector<std::string>{"started"}, target.events);
    ASSERT_TRUE(PlayUntil(player, [&] { return FramesPlayed() >= kPeriodFrames; }));
    player.Stop();
  }
}

using SoundPlayerDeathTest = SoundPlayerTest;

TEST_F(SoundPlayerDeathTest, AnOwnerCallFromAnotherThreadStopsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Player player;
  EXPECT_DEATH(std::thread([&] { player.Stop(); }).join(),
               "check failed: runloop::IsMainThread\\(\\)");
}

TEST(SoundPlayerAlsaTest, PlaysOneSecondOnTheAlsaNullDevice) {
  std::ofstream(tarvel::test::TempPath(".asoundrc")) << "pcm.!default { type null }\n";
  coreaudio::AlsaHardware alsa;
  const ScopedRestore installed = coreaudio::InstallHardwareForTesting(&alsa);
  RecordingTarget target;
  {
    LSoundSource source = MakeSource<ToneSource>(2, kRateHz);
    Player player;
    player.target = &target;
    ASSERT_TRUE(player.SetSource(source, 0));
    for (int i = 0; i < 2000 && target.Stops() == 0; ++i)
      runloop::Main().RunFor(10, false);
    ASSERT_EQ(1, target.Stops());
    EXPECT_EQ("position:1000", target.events[target.events.size() - 2]);
  }
}

}  // namespace
