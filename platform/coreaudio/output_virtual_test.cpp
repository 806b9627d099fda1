/*
 * Drives output units on virtual hardware through the public component and property calls, with no
 * sound card and no waiting: the tests move the clock by hand, so rendering happens inside
 * AdvanceMs on the test's own thread. Counter supplies numbered samples, and the capture file
 * shows which of them reached the device and where. A unit must be destroyed before its capture is
 * read, since that closes the file. The last tests cover refusals and the properties that devices
 * report.
 */
#include "platform/coreaudio/output_virtual.h"
#include "platform/coreaudio/render_thread.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/coreaudio/audio_object.h"
#include "platform/coreaudio/hardware_virtual.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/temp_home.h"

namespace coreaudio {
namespace {

constexpr uint32_t kRate = 8000;

// Builds the packed signed 32-bit format the client side accepts. Interleaved frames take four
// bytes per channel, so two channels give 8 bytes per frame, and a packet is one frame.
audiotypes::StreamDescription Int32(uint32_t channels) {
  audiotypes::StreamDescription f;
  f.sampleRate = kRate;
  f.formatId = audiotypes::kFormatLinearPcm;
  f.formatFlags = audiotypes::kFormatFlagIsSignedInteger | audiotypes::kFormatFlagIsPacked;
  f.bitsPerChannel = 32;
  f.channelsPerFrame = channels;
  f.bytesPerFrame = f.bytesPerPacket = channels * 4;
  f.framesPerPacket = 1;
  return f;
}

// A render callback that counts calls and delivers frame numbers on client channel 0 and their
// negatives on channel 1, delivering only `deliver` frames when that is set.
struct Counter {
  uint32_t calls = 0;
  int32_t next = 1;
  uint32_t deliver = 0;
  bool allOnRenderThread = true;
  // Numbers go on across calls, so a lost or repeated frame shows up as a gap or a repeat in the
  // capture.
  static OSStatus Render(void* ref, uint32_t frames, audiotypes::AudioBuffer* buffer) {
    auto* self = static_cast<Counter*>(ref);
    self->calls++;
    self->allOnRenderThread = self->allOnRenderThread && OnRenderThread();
    auto* out = static_cast<int32_t*>(buffer->data);
    // Zero means the whole request is delivered, so a test cannot use it to ask for an empty
    // delivery.
    uint32_t n = self->deliver ? self->deliver : frames;
    for (uint32_t f = 0; f < n; ++f) {
      for (uint32_t c = 0; c < buffer->channels; ++c)
        out[f * buffer->channels + c] = c == 0 ? self->next : -self->next;
      self->next++;
    }
    // The byte size tells the unit how much was delivered: 30 frames of two channels give 240
    // bytes, and the rest of the period becomes silence.
    buffer->byteSize = n * buffer->channels * 4;
    return kNoErr;
  }
};

class VirtualOutputTest : public ::testing::Test {
 protected:
  // From here on NewComponentInstance and the property functions work on this fixture's hardware,
  // until TearDown puts the former one back.
  void SetUp() override { installed_ = InstallHardwareForTesting(&hardware_); }
  void TearDown() override { installed_.Restore(); }

  std::unique_ptr<OutputUnit> NewUnit() {
    AudioComponentDescription hal{kAudioUnitTypeOutput, kAudioUnitSubTypeHalOutput,
                                  kAudioUnitManufacturerSystem};
    std::unique_ptr<OutputUnit> unit;
    EXPECT_EQ(kNoErr, NewComponentInstance(FindNextComponent(nullptr, hal), &unit));
    return unit;
  }

  // Declared before installed_, so it is destroyed after it. Units keep a plain pointer to the
  // hardware; those made in a test body are gone before the fixture is.
  VirtualHardware hardware_;
  ScopedRestore installed_;
};

// Reads a capture with a plain 44-byte WAV header: the channel count is at offset 22 and the size
// of the sample data at offset 40. The fields are copied as they stand, which assumes a
// little-endian host. A missing file or a bad header gives an empty vector and leaves `channels`
// untouched, so callers set it to 0 first.
std::vector<int32_t> ReadCaptureSamples(const std::string& path, uint16_t* channels) {
  std::vector<int32_t> samples;
  FILE* file = fopen(path.c_str(), "rb");
  if (!file)
    return samples;
  uint8_t header[44];
  if (fread(header, 1, sizeof header, file) == sizeof header && memcmp(header, "RIFF", 4) == 0) {
    memcpy(channels, header + 22, 2);
    uint32_t bytes;
    memcpy(&bytes, header + 40, 4);
    samples.resize(bytes / 4);
    // Trims the vector to the samples really read, so a file shorter than its header says fails
    // the size checks instead of passing with zeros.
    samples.resize(fread(samples.data(), 4, samples.size(), file));
  }
  fclose(file);
  return samples;
}

TEST_F(VirtualOutputTest, RendersDuePeriodsOnlyWhileRunningAndWritesTheCapture) {
  VirtualDeviceConfig config;
  config.uid = "out";
  config.outputStreams = {2};
  config.periodFrames = 80;  // 10 ms at 8000 Hz
  config.captureWavPath = tarvel::test::TempPath("capture.wav");
  AudioObjectId device = hardware_.AddDevice(config);
  std::unique_ptr<OutputUnit> unit = NewUnit();
  ASSERT_EQ(kNoErr, unit->SetProperty(kOutputUnitPropertyCurrentDevice, Scope::kGlobal, 0, &device,
                                      sizeof device));
  audiotypes::StreamDescription format = Int32(2);
  ASSERT_EQ(kNoErr,
            unit->SetProperty(kUnitPropertyStreamFormat, Scope::kInput, 0, &format, sizeof format));
  Counter counter;
  RenderCallbackStruct callback{&Counter::Render, &counter};
  ASSERT_EQ(kNoErr, unit->SetProperty(kUnitPropertySetRenderCallback, Scope::kInput, 0, &callback,
                                      sizeof callback));
  ASSERT_EQ(kNoErr, unit->Initialize());
  uint32_t maxFrames = 0;
  uint32_t size = sizeof maxFrames;
  ASSERT_EQ(kNoErr, unit->GetProperty(kUnitPropertyMaximumFramesPerSlice, Scope::kGlobal, 0,
                                      &maxFrames, &size));
  EXPECT_EQ(80u, maxFrames);

  // Time that passes before Start must not count: the unit starts at 100 ms on the clock and owes
  // nothing for them.
  hardware_.Clock().AdvanceMs(100);
  EXPECT_EQ(0u, counter.calls);  // not started
  ASSERT_EQ(kNoErr, unit->Start());
  hardware_.Clock().AdvanceMs(9);
  EXPECT_EQ(0u, counter.calls);
  hardware_.Clock().AdvanceMs(1);
  EXPECT_EQ(1u, counter.calls);
  // 35 ms after Start 280 frames are due, which hold three whole periods (240 frames); the other
  // 40 wait.
  hardware_.Clock().AdvanceMs(25);
  EXPECT_EQ(3u, counter.calls);
  counter.deliver = 30;  // a short delivery: the rest of the period is silence
  // At 45 ms 360 frames are due, enough for the fourth period, which ends at frame 320.
  hardware_.Clock().AdvanceMs(10);
  EXPECT_EQ(4u, counter.calls);
  unit->Stop();
  hardware_.Clock().AdvanceMs(100);
  EXPECT_EQ(4u, counter.calls);
  EXPECT_TRUE(counter.allOnRenderThread);  // the clock's thread renders, marked as such
  EXPECT_FALSE(OnRenderThread());          // and only while it renders
  // Four periods of 80 frames count in full, the silent part of the short one included.
  EXPECT_EQ(320, hardware_.DeviceState(device)->framesPlayed.load());
  unit.reset();  // closes the capture

  uint16_t channels = 0;
  std::vector<int32_t> samples = ReadCaptureSamples(config.captureWavPath, &channels);
  ASSERT_EQ(2u, channels);
  // 320 frames of two channels. The samples are interleaved, so frame f has its channel 0 at 2 * f
  // and its channel 1 right after it.
  ASSERT_EQ(640u, samples.size());
  EXPECT_EQ(1, samples[0]);
  EXPECT_EQ(-1, samples[1]);
  EXPECT_EQ(240, samples[2 * 239]);
  EXPECT_EQ(241, samples[2 * 240]);  // first frame of the short period
  EXPECT_EQ(270, samples[2 * 269]);  // its last delivered frame
  EXPECT_EQ(0, samples[2 * 270]);    // silence after it
  EXPECT_EQ(0, samples[2 * 319 + 1]);
}

TEST_F(VirtualOutputTest, ChannelMapRoutesClientChannelsToDeviceChannels) {
  VirtualDeviceConfig config;
  config.uid = "four";
  config.outputStreams = {2, 2};
  config.periodFrames = 8;
  config.captureWavPath = tarvel::test::TempPath("four.wav");
  // No current device is set in this test, so the unit has to follow the default one.
  hardware_.AddDevice(config);  // the default output
  std::unique_ptr<OutputUnit> unit = NewUnit();
  audiotypes::StreamDescription format = Int32(2);
  ASSERT_EQ(kNoErr,
            unit->SetProperty(kUnitPropertyStreamFormat, Scope::kInput, 0, &format, sizeof format));

  // Larger than the map needs, so the size that comes back shows how many entries there are.
  int32_t map[8] = {};
  uint32_t size = sizeof map;
  ASSERT_EQ(kNoErr, unit->GetProperty(kOutputUnitPropertyChannelMap, Scope::kInput, 0, map, &size));
  ASSERT_EQ(4 * sizeof(int32_t), size);  // one entry per device channel, identity at first
  EXPECT_EQ(3, map[3]);
  // Each entry stands for a device channel and names the client channel it plays; -1 leaves the
  // device channel silent.
  const int32_t routed[4] = {1, 0, -1, 0};
  ASSERT_EQ(kNoErr, unit->SetProperty(kOutputUnitPropertyChannelMap, Scope::kInput, 0, routed,
                                      sizeof routed));
  // Below -1 there is no meaning for an entry. The routing checked at the end also shows that this
  // refused call left the earlier map in place.
  const int32_t bad[1] = {-2};
  EXPECT_NE(kNoErr,
            unit->SetProperty(kOutputUnitPropertyChannelMap, Scope::kInput, 0, bad, sizeof bad));
  Counter counter;
  RenderCallbackStruct callback{&Counter::Render, &counter};
  ASSERT_EQ(kNoErr, unit->SetProperty(kUnitPropertySetRenderCallback, Scope::kInput, 0, &callback,
                                      sizeof callback));
  ASSERT_EQ(kNoErr, unit->Initialize());
  ASSERT_EQ(kNoErr, unit->Start());
  hardware_.Clock().AdvanceMs(1);  // 8 frames
  // The unit is still running here, so its destructor has to stop it before it closes the device
  // and the file.
  unit.reset();                    // closes the capture

  uint16_t channels = 0;
  std::vector<int32_t> samples = ReadCaptureSamples(config.captureWavPath, &channels);
  ASSERT_EQ(4u, channels);
  ASSERT_EQ(32u, samples.size());
  // The first frame carries 1 on client channel 0 and -1 on channel 1. Through the map {1, 0, -1,
  // 0} that becomes -1, 1, silence, 1.
  EXPECT_EQ((std::vector<int32_t>{-1, 1, 0, 1}),
            std::vector<int32_t>(samples.begin(), samples.begin() + 4));
}

TEST_F(VirtualOutputTest, RefusesWhatItCannotPlay) {
  VirtualDeviceConfig input;
  input.uid = "mic";
  input.inputStreams = {1};
  // This device has input streams only, so its output channel count is 0 and an output unit does
  // not accept it.
  AudioObjectId mic = hardware_.AddDevice(input);
  std::unique_ptr<OutputUnit> unit = NewUnit();
  EXPECT_EQ(kErrBadDevice, unit->Initialize());  // no output device at all
  EXPECT_EQ(kErrBadDevice, unit->SetProperty(kOutputUnitPropertyCurrentDevice, Scope::kGlobal, 0,
                                             &mic, sizeof mic));
  audiotypes::StreamDescription floats = Int32(2);
  floats.formatFlags = audiotypes::kFormatFlagIsFloat | audiotypes::kFormatFlagIsPacked;
  EXPECT_EQ(kErrUnsupportedFormat,
            unit->SetProperty(kUnitPropertyStreamFormat, Scope::kInput, 0, &floats, sizeof floats));
  // Initialize failed above, so Start is refused before it reaches the back end.
  EXPECT_EQ(kErrUninitialized, unit->Start());

  AudioComponentDescription other{audiotypes::FourCharCode("aumu"), 0, 0};
  EXPECT_EQ(nullptr, FindNextComponent(nullptr, other));
  // Zero fields match anything, so this finds both output components, one after the other, and
  // then null.
  AudioComponentDescription anyOutput{kAudioUnitTypeOutput, 0, 0};
  AudioComponent first = FindNextComponent(nullptr, anyOutput);
  AudioComponent second = FindNextComponent(first, anyOutput);
  ASSERT_NE(nullptr, second);
  EXPECT_EQ(nullptr, FindNextComponent(second, anyOutput));
}

// Checks what the property functions report for one input device with two streams, of two channels
// and one, and without any output.
TEST_F(VirtualOutputTest, PropertiesDescribeTheDevices) {
  VirtualDeviceConfig config;
  config.uid = "usb-1";
  config.name = "USB Microphone";
  config.inputStreams = {2, 1};
  config.inputElementNames = {"Left", ""};
  config.availableRates = {{8000, 8000}, {48000, 48000}};
  AudioObjectId device = hardware_.AddDevice(config);

  uint32_t size = 0;
  ASSERT_EQ(kNoErr, GetPropertyDataSize(kAudioObjectSystem, {kPropertyDevices}, &size));
  // One device, and so one four-byte object id.
  EXPECT_EQ(4u, size);
  AudioObjectId defaultInput = 0;
  size = sizeof defaultInput;
  ASSERT_EQ(kNoErr, GetPropertyData(kAudioObjectSystem, {kPropertyDefaultInputDevice}, &size,
                                    &defaultInput));
  EXPECT_EQ(device, defaultInput);

  // Room for seven characters and the closing NUL, fewer than the name has.
  char name[8];
  size = sizeof name;
  ASSERT_EQ(kNoErr, GetPropertyData(device, {kPropertyName}, &size, name));
  EXPECT_STREQ("USB Mic", name);  // cut to the buffer, NUL kept

  ASSERT_EQ(kNoErr, GetPropertyDataSize(device, {kPropertyStreams, Scope::kOutput}, &size));
  // A scope without streams is an empty list, not an error.
  EXPECT_EQ(0u, size);
  // The layout is the number of streams followed by the channel count of each, so two streams take
  // three values.
  uint32_t layout[3] = {};
  size = sizeof layout;
  ASSERT_EQ(kNoErr,
            GetPropertyData(device, {kPropertyStreamConfiguration, Scope::kInput}, &size, layout));
  EXPECT_EQ(2u, layout[0]);  // streams
  EXPECT_EQ(2u, layout[1]);
  EXPECT_EQ(1u, layout[2]);

  EXPECT_TRUE(HasProperty(device, {kPropertyElementName, Scope::kInput, 1}));
  // Names were given for two elements only, although the device has three input channels.
  EXPECT_FALSE(HasProperty(device, {kPropertyElementName, Scope::kInput, 3}));
  // An id that belongs to no object is an error, unlike the empty list above.
  EXPECT_EQ(kErrBadObject, GetPropertyDataSize(0x7777, {kPropertyName}, &size));

  // Starts as true, so the check below passes only if the call wrote false.
  bool settable = true;
  ASSERT_EQ(kNoErr,
            IsPropertySettable(device, {kPropertyNominalSampleRate, Scope::kInput}, &settable));
  EXPECT_FALSE(settable);
  // One of the rates the device lists, so the value itself gives no ground for the refusal.
  double rate = 48000;
  EXPECT_NE(kNoErr, SetPropertyData(device, {kPropertyNominalSampleRate, Scope::kInput},
                                    sizeof rate, &rate));
}

}  // namespace
}  // namespace coreaudio
