/*
 * Runs an ALSA input unit from end to end against a PCM defined in a temporary ALSA configuration,
 * and checks that the samples written to a raw file come out of the input callback unchanged. The
 * file and configuration must exist before the hardware lists its devices. The unit is then
 * configured, initialised and started, and the Collector gathers samples on the capture thread
 * while the test thread polls its size.
 */
#include "platform/coreaudio/input_alsa.h"

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/coreaudio/hardware_alsa.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/temp_home.h"

namespace coreaudio {
namespace {

// Serves both as the unit's buffer frame size and as the size of the Collector's block, so one
// Render call takes a whole period.
constexpr uint32_t kPeriod = 256;

// Collects what the callback renders.
struct Collector {
  InputUnit* unit = nullptr;
  std::mutex mutex;
  std::vector<int32_t> samples;
  // Runs on the capture thread. Render sets byteSize to what it wrote, so a full period of 256
  // stereo frames gives 2048 bytes, or 512 samples to append.
  static OSStatus Callback(void* ref, uint32_t frames) {
    auto* self = static_cast<Collector*>(ref);
    int32_t block[kPeriod * 2];
    audiotypes::AudioBuffer buffer{2, sizeof block, block};
    OSStatus status = self->unit->Render(kElementInputBus, frames, &buffer);
    std::lock_guard<std::mutex> hold(self->mutex);
    self->samples.insert(self->samples.end(), block, block + buffer.byteSize / 4);
    return status;
  }
  // Takes the lock because the callback may be growing the vector at the same moment.
  size_t Size() {
    std::lock_guard<std::mutex> hold(mutex);
    return samples.size();
  }
};

// ALSA's "file" plugin over its "null" device captures what a raw file holds: the test device
// "tarvelin" plays back a known stereo S32_LE ramp through the real capture path.
TEST(AlsaInput, CapturesThroughTheRealAlsaPath) {
  const std::string raw = tarvel::test::TempPath("in.raw");
  std::vector<int32_t> ramp(kPeriod * 8 * 2);
  // Gives 4096, -8192, 12288, -16384 and so on: no two samples are equal and the sign tells the
  // channels apart, so lost, repeated or swapped samples all show. The largest magnitude, 4096 *
  // 4096, still fits in 32 bits.
  for (size_t i = 0; i < ramp.size(); ++i)
    ramp[i] = static_cast<int32_t>((i + 1) * 4096) * (i % 2 ? -1 : 1);
  std::ofstream(raw, std::ios::binary)
      .write(reinterpret_cast<const char*>(ramp.data()), std::streamsize(ramp.size() * 4));
  std::ofstream asoundrc(tarvel::test::TempPath(".asoundrc"));
  // The hint block makes ALSA list this PCM among its named devices, which is how the test finds
  // it below.
  asoundrc << "pcm.!default { type null }\n"
              "pcm.tarvelin { type file slave.pcm \"null\" file \"/dev/null\" infile \""
           << raw << "\" format \"raw\" hint { show on description \"Test input\" } }\n";
  // Flushes the configuration to disk before ALSA reads it.
  asoundrc.close();
  // ALSA keeps the configuration it read first for the life of the process: dropped, so that this
  // test's file is read even after another test used ALSA.
  snd_config_update_free_global();

  AlsaHardware hardware;
  ScopedRestore installed = InstallHardwareForTesting(&hardware);
  std::vector<AudioObjectId> devices;
  hardware.GetDevices(&devices);
  AudioObjectId device = kAudioObjectUnknown;
  for (AudioObjectId id : devices) {
    std::string uid;
    if (hardware.GetDeviceUid(id, &uid) == kNoErr && uid == "tarvelin")
      device = id;
  }
  ASSERT_NE(device, kAudioObjectUnknown);

  std::unique_ptr<InputUnit> unit = hardware.NewInputUnit();
  Collector collector;
  collector.unit = unit.get();
  const uint32_t on = 1, off = 0;
  ASSERT_EQ(kNoErr, unit->SetProperty(kOutputUnitPropertyEnableIO, Scope::kInput, kElementInputBus,
                                      &on, sizeof on));
  // Output is on by default, and Initialize refuses a unit that has it on.
  ASSERT_EQ(kNoErr, unit->SetProperty(kOutputUnitPropertyEnableIO, Scope::kOutput,
                                      kElementOutputBus, &off, sizeof off));
  // Chosen before the format, because a client rate is checked against the device selected at that
  // time.
  ASSERT_EQ(kNoErr, unit->SetProperty(kOutputUnitPropertyCurrentDevice, Scope::kGlobal, 0, &device,
                                      sizeof device));
  // Starts from the device side's format and changes only the rate, so the client keeps the
  // device's two channels and the default channel map passes them straight through.
  audiotypes::StreamDescription format;
  uint32_t size = sizeof format;
  ASSERT_EQ(kNoErr, unit->GetProperty(kUnitPropertyStreamFormat, Scope::kInput, kElementInputBus,
                                      &format, &size));
  ASSERT_EQ(format.channelsPerFrame, 2u);
  format.sampleRate = 8000;
  ASSERT_EQ(kNoErr, unit->SetProperty(kUnitPropertyStreamFormat, Scope::kOutput, kElementInputBus,
                                      &format, sizeof format));
  ASSERT_EQ(kNoErr, unit->SetProperty(kDevicePropertyBufferFrameSize, Scope::kGlobal, 0, &kPeriod,
                                      sizeof kPeriod));
  InputCallbackStruct callback{&Collector::Callback, &collector};
  ASSERT_EQ(kNoErr, unit->SetProperty(kOutputUnitPropertySetInputCallback, Scope::kGlobal, 0,
                                      &callback, sizeof callback));
  ASSERT_EQ(kNoErr, unit->Initialize());
  ASSERT_EQ(kNoErr, unit->Start());
  // Waits for about five seconds at least before giving up; the ramp's 2048 frames last 256 ms at
  // 8000 Hz.
  for (int i = 0; i < 5000 && collector.Size() < ramp.size(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // No callback runs once Stop has returned, so the samples can be read below without the lock.
  unit->Stop();
  unit->Uninitialize();
  installed.Restore();
  ASSERT_GE(collector.samples.size(), ramp.size());
  // Capturing may go on past the ramp before Stop takes effect; the surplus is cut off.
  collector.samples.resize(ramp.size());
  EXPECT_EQ(collector.samples, ramp);
}

}  // namespace
}  // namespace coreaudio
