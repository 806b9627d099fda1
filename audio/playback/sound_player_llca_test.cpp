/*
 * Runs the device side of the sound player against a virtual audio device and a clock that the
 * tests move by hand. The render callback is reached by two routes: Render calls it directly on
 * the test thread with a chosen buffer, and once Start has the unit running, advancing the clock
 * makes the virtual device pull its periods. Open already queues a first fill from the source, so
 * a test that needs exact ring contents empties the ring and fills it again. The tests play the
 * part of the player's fill thread by setting the two signals, for arrived data and for an ended
 * fill, that each output is built with.
 */
#include "audio/playback/sound_player_llca.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#include "audio/effects/db_level.h"
#include "platform/coreaudio/hardware_virtual.h"
#include "platform/coreaudio/render_thread.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/fake_source.h"
#include "tests/support/recording_wait_for_testing.h"

namespace {

// Two periods (1024 frames) stay below the 1470 frames of a report and three (1536) pass it; the
// report tests count on this.
constexpr uint32_t kDevicePeriodFrames = 512;
constexpr int32_t kDeviceRateHz = 44100;

// Every sample is `value`.
class ConstantSource : public LSoundSourceBase {
 public:
  // `length` is reported but not enforced: Read goes on past it. The tests pass 1000000 frames and
  // read at most 7350 (a first fill of 1470 and four more), so the end stays far away.
  ConstantSource(uint8_t channels, float value, int64_t length)
      : LSoundSourceBase(kDeviceRateHz, channels, 0.9f), value_(value), length_(length) {}
  void Read(float* out, int64_t frames) override {
    // The samples are interleaved, so one frame takes channels_ floats, while the position below
    // counts frames.
    for (int64_t i = 0; i < frames * channels_; ++i)
      out[i] = value_;
    position_ += frames;
  }
  int64_t GetPosition() override { return position_; }
  int64_t GetLength() override { return length_; }
  void Seek(int64_t frame) override { position_ = frame; }

 private:
  float value_;
  int64_t length_;
  int64_t position_ = 0;
};

class SoundPlayerLlcaTest : public ::testing::Test {
 protected:
  // The virtual hardware goes in before a test body builds its output and is restored after the
  // body's locals are gone, so an output never outlives the hardware it was opened on.
  void SetUp() override {
    coreaudio::VirtualDeviceConfig config;
    config.uid = "out";
    config.name = "Out";
    // Two streams of two channels give four device channels, which lets the channel map test
    // choose channels 2 and 3.
    config.outputStreams = {2, 2};
    config.periodFrames = kDevicePeriodFrames;
    device_ = hardware_.AddDevice(config);
    installed_ = coreaudio::InstallHardwareForTesting(&hardware_);
  }
  void TearDown() override { installed_.Restore(); }

  // Calls the render callback for `frames` frames into `out`; returns the bytes delivered.
  uint32_t Render(LSoundPlayerLLCA& output, uint32_t frames, std::vector<int32_t>* out) {
    // The pattern is not zero, so a sample that the callback leaves unwritten cannot pass for
    // silence.
    out->assign(frames * output.channels, 0x5A5A5A5A);
    audiotypes::AudioBuffer buffer;
    buffer.channels = output.channels;
    // Goes in as the room in the buffer and comes back as the bytes delivered, which is less when
    // the ring runs short.
    buffer.byteSize = static_cast<uint32_t>(out->size() * sizeof(int32_t));
    buffer.data = out->data();
    coreaudio::RenderScope renderScope;  // this thread stands in for the device's
    EXPECT_EQ(coreaudio::kNoErr, LSoundPlayerLLCA::RenderCallback(&output, frames, &buffer));
    return buffer.byteSize;
  }

  std::vector<int32_t> ChannelMap(LSoundPlayerLLCA& output) {
    int32_t map[16];
    // In: the room in bytes. Out: the bytes the unit wrote, so the result has as many entries as
    // the unit's map, 4 for this device.
    uint32_t size = sizeof map;
    EXPECT_EQ(coreaudio::kNoErr, output.unit->GetProperty(coreaudio::kOutputUnitPropertyChannelMap,
                                                          coreaudio::Scope::kInput, 0, map, &size));
    return std::vector<int32_t>(map, map + size / sizeof(int32_t));
  }

  coreaudio::VirtualHardware hardware_;
  coreaudio::AudioObjectId device_ = 0;
  LSignalObject dataAvailable_;
  LSignalObject fillEnded_;
  ScopedRestore installed_;
};

// -47 is the last audible step: it still takes its gain from the table, while -48 gives 0. The
// volume itself is stored as set even when the gain is silent.
TEST_F(SoundPlayerLlcaTest, VolumeComesFromTheDbTableAndIsSilentBelowMinus47) {
  LSoundPlayerLLCA output(&dataAvailable_, &fillEnded_);
  EXPECT_EQ(1.0f, output.gain.load());
  const std::pair<int, float> cases[] = {{-47, LevelToAmplitude(-47)},
                                         {-48, 0.0f},
                                         {kLevelSilence, 0.0f},
                                         {127, LevelToAmplitude(127)},
                                         {0, 1.0f}};
  for (const auto& [db, gain] : cases) {
    output.SetVolume(static_cast<LdB<signed char> >(db));
    EXPECT_EQ(gain, output.gain.load()) << db;
    EXPECT_EQ(db, output.volume.load());
  }
  // The cases above compare the gain with the table; this checks a table entry against the
  // formula, 10^(-47/20), about 0.00447.
  EXPECT_FLOAT_EQ(std::pow(10.0, -47 / 20.0), LevelToAmplitude(-47));
}

// The scale is 2147483647 in both directions, so -1.0 gives -2147483647 and the lowest integer is
// reached only by saturation. NaN has no nearest integer and becomes 0.
TEST_F(SoundPlayerLlcaTest, ConversionToIntegersRoundsAndSaturates) {
  const std::pair<float, int32_t> cases[] = {
      {0.0f, 0},
      {0.5f, 1073741824},  // 1073741823.5 rounds away from zero
      {-0.5f, -1073741824},
      {1.0f, 2147483647},
      {-1.0f, -2147483647},
      {1.5f, std::numeric_limits<int32_t>::max()},
      {-1.5f, std::numeric_limits<int32_t>::min()},
      {std::numeric_limits<float>::infinity(), std::numeric_limits<int32_t>::max()},
      {std::numeric_limits<float>::quiet_NaN(), 0},
  };
  for (const auto& [sample, expected] : cases)
    EXPECT_EQ(expected, LCARingBuffer::ToInt32(sample)) << sample;
}

// An empty ring still delivers the full 4096 bytes. Such a period does not count as a short
// buffer, so the report here comes from the frame count alone.
TEST_F(SoundPlayerLlcaTest, AnEmptyRingPlaysZerosWithSilentLevels) {
  LSoundPlayerLLCA output(&dataAvailable_, &fillEnded_);
  LSoundSource stereo = MakeSource<FakeSource>(kDeviceRateHz, 2, 100000);
  ASSERT_TRUE(output.Open(stereo, 0, nullptr));
  output.ring.Empty();  // Open queued a first fill
  std::vector<int32_t> out;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(kDevicePeriodFrames * 2 * 4, Render(output, kDevicePeriodFrames, &out));
    for (int32_t sample : out)
      ASSERT_EQ(0, sample);
  }
  ASSERT_TRUE(output.report.IsSet());  // 1536 frames reach 1470
  EXPECT_EQ(2, output.levels.count);
  EXPECT_EQ(kLevelSilence, output.levels.levels[0]);
  EXPECT_EQ(kLevelSilence, output.levels.levels[1]);
}

using SoundPlayerLlcaDeathTest = SoundPlayerLlcaTest;

// The render callback reads the ring without waiting; from any thread but the device's it would
// race the fill side, so such a call stops the process.
TEST_F(SoundPlayerLlcaDeathTest, ARenderCallOutsideTheDevicesCallbackStopsTheProcess) {
  LSoundPlayerLLCA output(&dataAvailable_, &fillEnded_);
  LSoundSource stereo = MakeSource<FakeSource>(kDeviceRateHz, 2, 100000);
  ASSERT_TRUE(output.Open(stereo, 0, nullptr));
  std::vector<int32_t> out(kDevicePeriodFrames * 2);
  audiotypes::AudioBuffer buffer;
  buffer.channels = 2;
  buffer.byteSize = static_cast<uint32_t>(out.size() * sizeof(int32_t));
  buffer.data = out.data();
  // The callback checks its thread before it touches the output or the buffer. No RenderScope is
  // open here, unlike in Render, so the check fails, and its message must name the condition.
  EXPECT_DEATH((void)LSoundPlayerLLCA::RenderCallback(&output, kDevicePeriodFrames, &buffer),
               "OnRenderThread");
}

TEST_F(SoundPlayerLlcaTest, ReportsLevelsEvery1470FramesAndAtOnceAfterAShortBuffer) {
  LSoundPlayerLLCA output(&dataAvailable_, &fillEnded_);
  LSoundSource half = MakeSource<ConstantSource>(1, 0.5f, 1000000);
  ASSERT_TRUE(output.Open(half, 0, nullptr));
  output.SetVolume(-6);
  // Drops the 1470 frames that Open queued, so that the counts below start from exactly 5880.
  output.ring.Empty();
  for (int i = 0; i < 4; ++i)
    output.FillFromSource(1470);  // 5880 frames queued
  std::vector<int32_t> out;
  std::vector<bool> reported;
  for (int i = 0; i < 6; ++i) {
    Render(output, kDevicePeriodFrames, &out);
    reported.push_back(output.report.IsSet());
    // Reset after each callback, so that each entry tells whether that one callback reported.
    output.report.Reset();
  }
  // The count reaches 1536 at the third callback and starts again from 0, so the sixth is next.
  EXPECT_EQ((std::vector<bool>{false, false, true, false, false, true}), reported);
  // Levels are measured before the volume: a constant 0.5 has the level of a sine peaking at 0.5.
  EXPECT_EQ(-3, output.levels.levels[0]);
  EXPECT_EQ(LCARingBuffer::ToInt32(0.5f * LevelToAmplitude(-6)), out[0]);

  // 2808 frames are left: the fifth buffer from here comes short and reports at once.
  Render(output, kDevicePeriodFrames, &out);
  output.report.Reset();
  for (int i = 0; i < 4; ++i)
    Render(output, kDevicePeriodFrames, &out);
  output.report.Reset();
  EXPECT_EQ(2808u - 5 * kDevicePeriodFrames, 248u);
  // 248 mono frames of 4 bytes are 992 bytes, where a full period would be 2048.
  EXPECT_EQ(248u * 4, Render(output, kDevicePeriodFrames, &out));
  EXPECT_TRUE(output.report.IsSet());
}

TEST_F(SoundPlayerLlcaTest, ARenderThatFindsTheRingHeldPlaysSilenceAndLeavesTheRing) {
  LSoundPlayerLLCA output(&dataAvailable_, &fillEnded_);
  LSoundSource half = MakeSource<ConstantSource>(1, 0.5f, 1000000);
  ASSERT_TRUE(output.Open(half, 0, nullptr));  // queues a first fill of 1470 frames
  LSignalObject locked;
  LSignalObject release;
  // The mutex is recursive, so a hold on the test thread would not keep the callback out; another
  // thread has to own it.
  std::thread holder([&] {
    std::lock_guard<std::recursive_mutex> hold(output.mutex);
    locked.Set();
    release.Wait(-1);
  });
  // Without this wait the render could run before the holder has the mutex and would then play
  // real data.
  ASSERT_TRUE(locked.Wait(-1));
  std::vector<int32_t> out;
  EXPECT_EQ(kDevicePeriodFrames * 4, Render(output, kDevicePeriodFrames, &out));
  EXPECT_EQ(0, out[0]);
  // The silent period took nothing from the queue, so the sound goes on afterwards where it
  // stopped.
  EXPECT_EQ(1470u, output.ring.QueuedSamples());
  release.Set();
  holder.join();
  Render(output, kDevicePeriodFrames, &out);
  EXPECT_NE(0, out[0]);
  EXPECT_EQ(1470u - kDevicePeriodFrames, output.ring.QueuedSamples());
}

TEST_F(SoundPlayerLlcaTest, ThePlayedPositionIsNeverNegative) {
  LSoundPlayerLLCA output(&dataAvailable_, &fillEnded_);
  // The plain pointer stays at hand so that the test can move the source and change its factor
  // while the output holds it.
  auto* fake = new FakeSource(kDeviceRateHz, 1, 100000);
  LSoundSource source = LSoundSource::Adopt(fake);
  ASSERT_TRUE(output.Open(source, 0, nullptr));  // queues a first fill of 1470 frames
  ASSERT_EQ(1470, fake->position);
  dataAvailable_.Set();
  ASSERT_EQ(LOutputStart::kStarted, output.Start());
  ASSERT_EQ(LSoundPlayerLLCA::kRunning, output.flags.load());
  // Queued frames count three source frames each here: 1470 - 3 x 1470 is clamped.
  EXPECT_EQ(0, output.GetPlayedPosition());
  fake->Seek(0);
  EXPECT_EQ(0, output.GetPlayedPosition());
  // With one source frame for each queued frame, 1470 - 1470 is exactly 0, with no clamping.
  fake->Seek(1470);
  fake->queryFactor = 1;
  EXPECT_EQ(0, output.GetPlayedPosition());
  // A period lasts about 11.6 ms, so 12 ms brings one and not a second. It leaves 958 frames
  // queued, and 1470 - 958 is 512.
  hardware_.Clock().AdvanceMs(12);  // one period of 512 frames
  EXPECT_EQ(512, output.GetPlayedPosition());
  EXPECT_TRUE(output.HasQueuedBlock());
  EXPECT_EQ(512, output.GetHeardPosition());
}

// The source runs ahead of the listener: after two fills it stands at 2940 with 2940 frames
// queued, so 0 is heard. One period leaves 2428 queued, and 2940 - 2428 is 512.
TEST_F(SoundPlayerLlcaTest, FillsQueuedBeforeTheStartAreNotHeard) {
  LSoundPlayerLLCA output(&dataAvailable_, &fillEnded_);
  auto* fake = new FakeSource(kDeviceRateHz, 1, 100000);
  fake->queryFactor = 1;
  LSoundSource source = LSoundSource::Adopt(fake);
  ASSERT_TRUE(output.Open(source, 0, nullptr));  // queues a first fill of 1470 frames
  ASSERT_EQ(LSoundPlayerLLCA::kStopped, output.flags.load());
  EXPECT_EQ(0, output.GetHeardPosition());
  output.FillFromSource(1470);
  ASSERT_EQ(2940, fake->position);
  EXPECT_EQ(0, output.GetHeardPosition());
  dataAvailable_.Set();
  ASSERT_EQ(LOutputStart::kStarted, output.Start());
  hardware_.Clock().AdvanceMs(12);  // one period of 512 frames
  EXPECT_TRUE(output.HasQueuedBlock());
  EXPECT_EQ(512, output.GetHeardPosition());
}

TEST_F(SoundPlayerLlcaTest, AStartWithoutDataLeavesTheOutputStopped) {
  LSoundPlayerLLCA output(&dataAvailable_, &fillEnded_);
  LSoundSource source = MakeSource<FakeSource>(kDeviceRateHz, 1, 100000);
  ASSERT_TRUE(output.Open(source, 0, nullptr));
  // Replaces the real wait, so the time-out comes at once; its log shows the limit that Start
  // asked for.
  RecordingWaitForTesting wait;
  wait.waitResult = kWaitTimedOut;
  output.SetStartWaitForTesting(&wait);
  // Cleared first, so that ENOMEM below can only come from this start.
  errno = 0;
  EXPECT_TRUE(output.StartByMode());  // no data is not a device failure
  EXPECT_EQ("waitfds:5000;", wait.log);
  EXPECT_EQ(ENOMEM, errno);
  EXPECT_EQ(LSoundPlayerLLCA::kStopped, output.flags.load());
  EXPECT_EQ(0, hardware_.DeviceState(device_)->runningUnits.load());

  // The fill ended before any data came: the same.
  wait.waitResult = kWaitReady;
  // The wait now succeeds, yet an ended fill still counts as no data.
  fillEnded_.Set();
  EXPECT_EQ(LOutputStart::kNoData, output.Start());
  EXPECT_EQ(LSoundPlayerLLCA::kStopped, output.flags.load());

  // Data arrived: the unit starts.
  fillEnded_.Reset();
  EXPECT_EQ(LOutputStart::kStarted, output.Start());
  EXPECT_EQ(LSoundPlayerLLCA::kRunning, output.flags.load());
  EXPECT_EQ(1, hardware_.DeviceState(device_)->runningUnits.load());
  // Stop also lets go of the source, which is why the output's source reads as silent afterwards.
  output.Stop();
  EXPECT_EQ(0, hardware_.DeviceState(device_)->runningUnits.load());
  EXPECT_EQ(kSourceSilent, output.source.GetStatus());
}

TEST_F(SoundPlayerLlcaTest, MapsTheSourceChannelsOntoTheChosenDeviceChannels) {
  struct Case {
    uint8_t channels;
    int32_t first, second;
    std::vector<int32_t> map;
    int32_t storedSecond;
  };
  // The first two map entries take the chosen channels and the other two keep their own numbers.
  // For mono, both entries take the first channel, but the stored second channel stays as chosen:
  // {1, 2, 3} maps to 2, 2 and still stores 3.
  const Case cases[] = {
      {1, 2, 3, {2, 2, 2, 3}, 3},  // mono goes to the first channel on both entries
      {2, 0, 0, {0, 1, 2, 3}, 1},  // the same channel twice: the second becomes 1
      {2, 1, 1, {1, 0, 2, 3}, 0},  // ... or first - 1
      {2, 3, 2, {3, 2, 2, 3}, 2},
  };
  for (const Case& c : cases) {
    LSoundPlayerLLCA output(&dataAvailable_, &fillEnded_);
    ASSERT_TRUE(output.SetDevice(LSoundPlayDevice{0, c.first, c.second}));
    LSoundSource source = MakeSource<FakeSource>(kDeviceRateHz, c.channels, 1000);
    ASSERT_TRUE(output.Open(source, 0, nullptr));
    EXPECT_EQ(c.map, ChannelMap(output)) << int(c.channels) << " " << c.first << " " << c.second;
    EXPECT_EQ(c.storedSecond, output.device.secondOutputChannel);
  }
}

// The second Open reuses the same output: the ring takes the new shape and holds just the new
// first fill, with nothing left of the mono frames.
TEST_F(SoundPlayerLlcaTest, ShapesTheRingForEachFormat) {
  LSoundPlayerLLCA output(&dataAvailable_, &fillEnded_);
  EXPECT_EQ(2, output.ring.channels);
  LSoundSource mono = MakeSource<FakeSource>(kDeviceRateHz, 1, 1000);
  ASSERT_TRUE(output.Open(mono, 0, nullptr));
  EXPECT_EQ(1, output.ring.channels);
  EXPECT_EQ(262144, output.ring.capacityFrames);
  EXPECT_EQ(4 * kDevicePeriodFrames, output.ring.keptFrames);
  // The first fill is the smaller of rate / 30 and what the source has left: 1470 against 1000
  // gives 1000.
  EXPECT_EQ(1000u, output.ring.QueuedSamples());  // the first fill: all 1000 frames

  LSoundSource stereo = MakeSource<FakeSource>(22050, 2, 100000);
  ASSERT_TRUE(output.Open(stereo, 0, nullptr));
  EXPECT_EQ(2, output.ring.channels);
  EXPECT_EQ(131072, output.ring.capacityFrames);
  EXPECT_EQ(22050, output.rate);
  // The queue is counted in samples, so 735 stereo frames are 1470.
  EXPECT_EQ(735u * 2, output.ring.QueuedSamples());  // rate / 30 frames
  audiotypes::StreamDescription format;
  uint32_t size = sizeof format;
  ASSERT_EQ(coreaudio::kNoErr,
            output.unit->GetProperty(coreaudio::kUnitPropertyStreamFormat, coreaudio::Scope::kInput,
                                     0, &format, &size));
  EXPECT_EQ(22050.0, format.sampleRate);
  EXPECT_EQ(2u, format.channelsPerFrame);
}

TEST_F(SoundPlayerLlcaTest, WithoutADefaultOutputTheDeviceIsMinusOneAndNothingOpens) {
  coreaudio::VirtualHardware empty;
  // Must come before the output is built, because the device number is already -1 after
  // construction. The fixture's hardware returns when this goes out of scope, after the output is
  // gone.
  const ScopedRestore installed = coreaudio::InstallHardwareForTesting(&empty);
  LSoundPlayerLLCA output(&dataAvailable_, &fillEnded_);
  EXPECT_EQ(-1, output.device.deviceNumber);
  LSoundSource source = MakeSource<FakeSource>(kDeviceRateHz, 1, 1000);
  EXPECT_FALSE(output.Open(source, 0, nullptr));
}

}  // namespace
