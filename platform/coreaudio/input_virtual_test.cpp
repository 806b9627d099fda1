/*
 * Runs a capture unit end to end on a virtual device whose clock the tests move by hand. The
 * fixture writes a short stereo WAV, makes it the device's input and installs the hardware;
 * OpenUnit then builds a configured unit whose callback is Taker's. Periods are delivered inside
 * AdvanceMs, on the test's own thread, so each check can follow the advance directly, without
 * waiting or locking. The expected counts all come from 800-frame periods at 8000 Hz.
 */
#include "platform/coreaudio/input_virtual.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/coreaudio/hardware_virtual.h"
#include "platform/coreaudio/int32_format.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/temp_home.h"

namespace coreaudio {
namespace {

constexpr double kVirtualRateHz = 8000;
constexpr uint32_t kVirtualPeriod = 800;  // 100 ms

// Takes every period with Render, or refuses it.
struct Taker {
  // Not owned. OpenUnit fills it in before the unit can start, because Callback pulls its samples
  // through it.
  InputUnit* unit = nullptr;
  std::vector<int32_t> samples;
  // Has to equal the client format's channel count, since Callback sizes its block from it;
  // OpenUnit sets it to the map's length.
  uint32_t channels = 2;
  bool refuse = false;
  static OSStatus Callback(void* ref, uint32_t frames) {
    auto* self = static_cast<Taker*>(ref);
    // Returning before Render leaves `samples` untouched, so a refused period shows only in the
    // device's counters.
    if (self->refuse)
      return kErrDeviceFailed;
    // For a full period on three channels this is 800 * 3 = 2400 samples, or 9600 bytes.
    std::vector<int32_t> block(frames * self->channels);
    audiotypes::AudioBuffer buffer;
    buffer.channels = self->channels;
    buffer.byteSize = static_cast<uint32_t>(block.size() * 4);
    buffer.data = block.data();
    OSStatus status = self->unit->Render(kElementInputBus, frames, &buffer);
    // The length comes from the byteSize that Render leaves behind, not from the block, so a short
    // render shows up as missing samples in the tests' size checks.
    self->samples.insert(self->samples.end(), block.begin(), block.begin() + buffer.byteSize / 4);
    return status;
  }
};

class VirtualInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Two input channels: a ramp on the left, its negative on the right (sox's 16-bit samples).
    wav_ = tarvel::test::TempPath("input.wav");
    // 0.25 s at 8000 Hz is 2000 frames, two and a half periods, so the file ends in the middle of
    // the third. The channels carry different tones, so a mix-up in the channel map cannot go
    // unnoticed.
    ASSERT_TRUE(tarvel::test::RunSox({"-n", "-r", "8000", "-c", "2", "-b", "16", wav_, "synth",
                                      "0.25", "sine", "440", "sine", "880"}));
    VirtualDeviceConfig config;
    config.uid = "mic";
    config.name = "Mic";
    config.inputStreams = {2};
    config.nominalRateHz = kVirtualRateHz;
    config.inputWavPath = wav_;
    device_ = hardware_.AddDevice(config);
    // OpenUnit names no hardware when it asks for a unit, so hardware_ has to be installed before
    // the test body runs.
    installed_ = InstallHardwareForTesting(&hardware_);
  }
  // Restored here rather than left to the destructor: installed_ is declared before hardware_ and
  // so is destroyed after it, which would leave a dead object installed in between.
  void TearDown() override { installed_.Restore(); }
  ScopedRestore installed_;

  // A unit set up as a recorder sets it up: capture on, play off, device, format, period, map.
  std::unique_ptr<InputUnit> OpenUnit(Taker* taker, std::vector<int32_t> map) {
    AudioComponentDescription wanted{kAudioUnitTypeOutput, kAudioUnitSubTypeHalOutput,
                                     kAudioUnitManufacturerSystem};
    std::unique_ptr<InputUnit> unit;
    // EXPECT is used throughout because gtest's fatal assertions need a function that returns
    // void.
    EXPECT_EQ(kNoErr, NewComponentInstance(&wanted, &unit));
    const uint32_t on = 1, off = 0;
    EXPECT_EQ(kNoErr, unit->SetProperty(kOutputUnitPropertyEnableIO, Scope::kInput,
                                        kElementInputBus, &on, sizeof on));
    EXPECT_EQ(kNoErr, unit->SetProperty(kOutputUnitPropertyEnableIO, Scope::kOutput,
                                        kElementOutputBus, &off, sizeof off));
    EXPECT_EQ(kNoErr, unit->SetProperty(kOutputUnitPropertyCurrentDevice, Scope::kGlobal, 0,
                                        &device_, sizeof device_));
    // The client has one channel per map entry, so a map of three entries gives a three-channel
    // client on this two-channel device.
    auto format = Int32StreamFormat(kVirtualRateHz, static_cast<uint32_t>(map.size()));
    EXPECT_EQ(kNoErr, unit->SetProperty(kUnitPropertyStreamFormat, Scope::kOutput, kElementInputBus,
                                        &format, sizeof format));
    EXPECT_EQ(kNoErr,
              unit->SetProperty(kOutputUnitPropertyChannelMap, Scope::kOutput, kElementInputBus,
                                map.data(), static_cast<uint32_t>(map.size() * 4)));
    EXPECT_EQ(kNoErr, unit->SetProperty(kDevicePropertyBufferFrameSize, Scope::kGlobal, 0,
                                        &kVirtualPeriod, sizeof kVirtualPeriod));
    // The unit keeps calling back into `taker` while it runs, so the taker must outlive it; the
    // tests declare it first.
    InputCallbackStruct callback{&Taker::Callback, taker};
    EXPECT_EQ(kNoErr, unit->SetProperty(kOutputUnitPropertySetInputCallback, Scope::kGlobal, 0,
                                        &callback, sizeof callback));
    taker->unit = unit.get();
    taker->channels = static_cast<uint32_t>(map.size());
    return unit;
  }

  std::string wav_;
  VirtualHardware hardware_;
  AudioObjectId device_ = 0;
};

TEST_F(VirtualInputTest, CapturesTheWavThroughTheChannelMapOnTheClock) {
  Taker taker;
  // Each entry names the device channel that feeds the client channel at its position: client 0
  // gets the right channel, client 1 silence, client 2 the left.
  auto unit = OpenUnit(&taker, {1, -1, 0});
  ASSERT_EQ(kNoErr, unit->Initialize());
  ASSERT_EQ(kNoErr, unit->Start());
  // 150 ms is 1200 frames: 800 make the first period, and the other 400 wait until the clock
  // reaches 200 ms.
  hardware_.Clock().AdvanceMs(150);  // one period due
  EXPECT_EQ(taker.samples.size(), size_t{kVirtualPeriod} * 3);
  // The clock now stands at 400 ms, or 3200 frames, which completes the periods ending at 200, 300
  // and 400 ms.
  hardware_.Clock().AdvanceMs(250);  // three more: the WAV ends in the third, then silence
  unit->Stop();
  hardware_.Clock().AdvanceMs(500);  // a stopped unit captures nothing
  ASSERT_EQ(taker.samples.size(), size_t{kVirtualPeriod} * 4 * 3);
  EXPECT_EQ(hardware_.DeviceState(device_)->periodsCaptured.load(), 4);

  std::vector<int32_t> left = tarvel::test::SoxSignedSamples(wav_, 16);
  // Both channels are in the list, interleaved, hence two values for each of the 2000 frames.
  ASSERT_EQ(left.size(), 2u * 2000);
  for (size_t f = 0; f < kVirtualPeriod * 4; ++f) {
    // Multiplying by 65536 moves a 16-bit sample to the top half of 32 bits; the lowest, -32768,
    // becomes exactly the lowest int32_t. Frames 2000 to 3199 lie past the end of the WAV and must
    // be zero.
    const int32_t l = f < 2000 ? left[2 * f] * 65536 : 0;
    const int32_t r = f < 2000 ? left[2 * f + 1] * 65536 : 0;
    ASSERT_EQ(taker.samples[3 * f], r) << f;
    ASSERT_EQ(taker.samples[3 * f + 1], 0) << f;
    ASSERT_EQ(taker.samples[3 * f + 2], l) << f;
  }
  audiotypes::AudioBuffer buffer{1, 4, taker.samples.data()};
  // Render is for use from within the callback; called from outside on a stopped unit, it is
  // refused.
  EXPECT_EQ(kErrIllegalOperation, unit->Render(kElementInputBus, 1, &buffer));
}

TEST_F(VirtualInputTest, RefusalsOfRateBufferSizeAndDroppedPeriods) {
  Taker taker;
  auto unit = OpenUnit(&taker, {0, 1});
  ValueRange range;
  uint32_t size = sizeof range;
  ASSERT_EQ(kNoErr, unit->GetProperty(kDevicePropertyBufferFrameSizeRange, Scope::kGlobal, 0,
                                      &range, &size));
  const uint32_t tooLarge = static_cast<uint32_t>(range.maximum) + 1;
  EXPECT_EQ(kErrIllegalOperation, unit->SetProperty(kDevicePropertyBufferFrameSize, Scope::kGlobal,
                                                    0, &tooLarge, sizeof tooLarge));
  // Asks the device to refuse one client rate. The first attempt below uses the refusal up, so the
  // identical second attempt succeeds.
  hardware_.DeviceState(device_)->clientRateRefusals = 1;
  auto format = Int32StreamFormat(kVirtualRateHz, 2);
  EXPECT_EQ(kErrUnsupportedFormat, unit->SetProperty(kUnitPropertyStreamFormat, Scope::kOutput,
                                                     kElementInputBus, &format, sizeof format));
  EXPECT_EQ(kNoErr, unit->SetProperty(kUnitPropertyStreamFormat, Scope::kOutput, kElementInputBus,
                                      &format, sizeof format));

  ASSERT_EQ(kNoErr, unit->Initialize());
  ASSERT_EQ(kNoErr, unit->Start());
  // Set before the clock moves, so both periods due in the 200 ms are refused: they count as
  // dropped and not as captured.
  taker.refuse = true;
  hardware_.Clock().AdvanceMs(200);
  EXPECT_EQ(hardware_.DeviceState(device_)->periodsDropped.load(), 2);
  EXPECT_EQ(hardware_.DeviceState(device_)->periodsCaptured.load(), 0);
  unit->Uninitialize();

  // Without capture switched on the unit does not open.
  std::unique_ptr<InputUnit> plain = hardware_.NewInputUnit();
  EXPECT_EQ(kErrIllegalOperation, plain->Initialize());
}

}  // namespace
}  // namespace coreaudio
