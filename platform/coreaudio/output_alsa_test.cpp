#include "platform/coreaudio/output_alsa.h"

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/coreaudio/audio_object.h"
#include "platform/coreaudio/hardware_alsa.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/temp_home.h"
#include "tests/support/thread_count.h"
#include "tests/support/wait_until.h"

namespace coreaudio {
namespace {

constexpr uint32_t kRateHz = 44100;

// Points ALSA's default device at its "null" plugin and adds a second, hinted null device, through
// the test home's ~/.asoundrc. ALSA keeps the configuration it read first for the life of the
// process: it is dropped, so that this test's file is read even after another test used ALSA.
class AlsaOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    snd_config_update_free_global();
    std::ofstream asoundrc(tarvel::test::TempPath(".asoundrc"));
    asoundrc << "pcm.!default { type null }\n"
                "pcm.tarvelnull { type null hint { show on description \"Test null output\" } }\n";
    asoundrc.close();
    installed_ = InstallHardwareForTesting(&hardware_);
  }
  void TearDown() override { installed_.Restore(); }

  AlsaHardware hardware_;
  ScopedRestore installed_;
};

struct FrameCounter {
  std::atomic<uint64_t> frames{0};
  static OSStatus Render(void* ref, uint32_t frames, audiotypes::AudioBuffer* buffer) {
    auto* out = static_cast<int32_t*>(buffer->data);
    for (uint32_t i = 0; i < frames * buffer->channels; ++i)
      out[i] = 1 << 20;
    static_cast<FrameCounter*>(ref)->frames += frames;
    return kNoErr;
  }
};

TEST_F(AlsaOutputTest, ListsTheDefaultDeviceFirstAndTheHintedDevices) {
  EXPECT_TRUE(AlsaHardware::DefaultPlaybackOpens());
  std::vector<AudioObjectId> devices;
  hardware_.GetDevices(&devices);
  ASSERT_GE(devices.size(), 2u);
  EXPECT_EQ(devices[0], hardware_.GetDefaultDevice(Scope::kOutput));
  std::vector<std::string> uids;
  for (AudioObjectId device : devices) {
    std::string uid;
    ASSERT_EQ(kNoErr, hardware_.GetDeviceUid(device, &uid));
    uids.push_back(uid);
  }
  EXPECT_EQ("default", uids[0]);
  auto test = std::find(uids.begin(), uids.end(), "tarvelnull");
  ASSERT_NE(uids.end(), test);
  AudioObjectId testDevice = devices[test - uids.begin()];
  char name[64];
  uint32_t size = sizeof name;
  ASSERT_EQ(kNoErr, GetPropertyData(testDevice, {kPropertyName}, &size, name));
  EXPECT_STREQ("Test null output", name);

  // The same device string keeps its id across listings.
  std::vector<AudioObjectId> again;
  hardware_.GetDevices(&again);
  EXPECT_EQ(devices, again);

  // Input channels are probed by opening the device; ALSA names none of them.
  uint32_t layout[2] = {};
  size = sizeof layout;
  ASSERT_EQ(kNoErr, GetPropertyData(testDevice, {kPropertyStreamConfiguration, Scope::kInput},
                                    &size, layout));
  EXPECT_EQ(1u, layout[0]);
  EXPECT_EQ(2u, layout[1]);
  char element[8] = "x";
  size = sizeof element;
  ASSERT_EQ(kNoErr,
            GetPropertyData(testDevice, {kPropertyElementName, Scope::kInput, 1}, &size, element));
  EXPECT_STREQ("", element);
}

TEST_F(AlsaOutputTest, PlaysOneSecondOnTheNullDevice) {
  AudioComponentDescription defaultOutput{kAudioUnitTypeOutput, kAudioUnitSubTypeDefaultOutput,
                                          kAudioUnitManufacturerSystem};
  std::unique_ptr<OutputUnit> unit;
  ASSERT_EQ(kNoErr, NewComponentInstance(FindNextComponent(nullptr, defaultOutput), &unit));
  audiotypes::StreamDescription format;
  format.sampleRate = kRateHz;
  format.formatId = audiotypes::kFormatLinearPcm;
  format.formatFlags = audiotypes::kFormatFlagIsSignedInteger | audiotypes::kFormatFlagIsPacked;
  format.bitsPerChannel = 32;
  format.channelsPerFrame = 1;
  format.bytesPerFrame = format.bytesPerPacket = 4;
  format.framesPerPacket = 1;
  ASSERT_EQ(kNoErr,
            unit->SetProperty(kUnitPropertyStreamFormat, Scope::kInput, 0, &format, sizeof format));
  FrameCounter counter;
  RenderCallbackStruct callback{&FrameCounter::Render, &counter};
  ASSERT_EQ(kNoErr, unit->SetProperty(kUnitPropertySetRenderCallback, Scope::kInput, 0, &callback,
                                      sizeof callback));
  ASSERT_EQ(kNoErr, unit->Initialize());
  uint32_t period = 0;
  uint32_t size = sizeof period;
  ASSERT_EQ(kNoErr, unit->GetProperty(kUnitPropertyMaximumFramesPerSlice, Scope::kGlobal, 0,
                                      &period, &size));
  EXPECT_GT(period, 0u);
  audiotypes::StreamDescription device;
  size = sizeof device;
  ASSERT_EQ(kNoErr,
            unit->GetProperty(kUnitPropertyStreamFormat, Scope::kOutput, 0, &device, &size));
  EXPECT_EQ(2u, device.channelsPerFrame);

  ASSERT_EQ(kNoErr, unit->Start());
  EXPECT_EQ(1, tarvel::test::ThreadsNamed("AlsaRender"));
  // The null device takes periods as fast as they come; wait until a second has gone through.
  EXPECT_TRUE(tarvel::test::WaitUntil([&] { return counter.frames >= kRateHz; }));
  unit->Stop();
  const uint64_t played = counter.frames;
  EXPECT_GE(played, kRateHz);
  EXPECT_EQ(0u, played % period);  // whole periods only
  // Stop has ended the render thread, so nothing can render after it (the virtual output's test
  // shows the same on its clock).
  EXPECT_EQ(0, tarvel::test::ThreadsNamed("AlsaRender"));

  // A second run on the same unit.
  ASSERT_EQ(kNoErr, unit->Start());
  EXPECT_TRUE(tarvel::test::WaitUntil([&] { return counter.frames >= played + period; }));
}

TEST_F(AlsaOutputTest, AnUnknownDeviceStringFailsToInitialize) {
  std::ofstream(tarvel::test::TempPath(".asoundrc"), std::ios::app)
      << "pcm.broken { type hw card 99 hint { show on description \"Broken\" } }\n";
  std::vector<AudioObjectId> devices;
  hardware_.GetDevices(&devices);
  AudioObjectId broken = kAudioObjectUnknown;
  for (AudioObjectId device : devices) {
    std::string uid;
    hardware_.GetDeviceUid(device, &uid);
    if (uid == "broken")
      broken = device;
  }
  ASSERT_NE(kAudioObjectUnknown, broken);
  AudioComponentDescription hal{kAudioUnitTypeOutput, kAudioUnitSubTypeHalOutput,
                                kAudioUnitManufacturerSystem};
  std::unique_ptr<OutputUnit> unit;
  ASSERT_EQ(kNoErr, NewComponentInstance(FindNextComponent(nullptr, hal), &unit));
  ASSERT_EQ(kNoErr, unit->SetProperty(kOutputUnitPropertyCurrentDevice, Scope::kGlobal, 0, &broken,
                                      sizeof broken));
  EXPECT_EQ(kErrDeviceFailed, unit->Initialize());
  EXPECT_EQ(kErrUninitialized, unit->Start());
}

}  // namespace
}  // namespace coreaudio
