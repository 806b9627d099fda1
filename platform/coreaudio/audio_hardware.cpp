/*
 * Decides which sound back end the process uses: the one installed for testing if there is one,
 * else one chosen from the environment or by probing ALSA. The system choice is made at the first
 * use that finds nothing installed and then holds, so later changes to the environment do not
 * alter it.
 */
#include "platform/coreaudio/audio_hardware.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/coreaudio/hardware_alsa.h"
#include "platform/coreaudio/hardware_virtual.h"
#include "platform/testing/scoped_restore.h"

namespace coreaudio {

namespace {

constexpr char kBackendVariable[] = "TARVEL_AUDIO_BACKEND";
constexpr char kCaptureVariable[] = "TARVEL_VIRTUAL_AUDIO_WAV";
constexpr char kInputVariable[] = "TARVEL_VIRTUAL_INPUT_WAV";
constexpr uint32_t kVirtualChannels = 2;

std::atomic<AudioHardware*> g_installed{nullptr};

// A machine without a sound card plays on and records from one virtual device in real time.
AudioHardware* MakeRealTimeVirtualHardware() {
  auto* hardware = new VirtualHardware;
  VirtualDeviceConfig config;
  config.uid = "virtual";
  config.name = "Virtual Output";
  config.outputStreams = {kVirtualChannels};
  config.inputStreams = {kVirtualChannels};
  if (const char* path = getenv(kCaptureVariable))
    config.captureWavPath = path;
  if (const char* path = getenv(kInputVariable))
    config.inputWavPath = path;
  hardware->AddDevice(config);
  hardware->Clock().StartRealTimePacing();
  return hardware;
}

AudioHardware* MakeSystemHardware() {
  const char* choice = getenv(kBackendVariable);
  if (choice && strcmp(choice, "virtual") == 0)
    return MakeRealTimeVirtualHardware();
  // Asking for "alsa" skips the probe, so ALSA is used even when its default device does not open.
  // Any value other than the two known ones counts as unset.
  if ((choice && strcmp(choice, "alsa") == 0) || AlsaHardware::DefaultPlaybackOpens())
    return new AlsaHardware;
  return MakeRealTimeVirtualHardware();
}

AudioHardware& SystemHardware() {
  // Made once and kept for the life of the process: units may still play at exit.
  static AudioHardware* const hardware = MakeSystemHardware();
  return *hardware;
}

}  // namespace

AudioHardware& CurrentHardware() {
  if (AudioHardware* installed = g_installed.load())
    return *installed;
  return SystemHardware();
}

ScopedRestore InstallHardwareForTesting(AudioHardware* hardware) {
  // The restorer puts back what was installed before, so nested installs must be undone in reverse
  // order. A null pointer brings back the system hardware.
  AudioHardware* before = g_installed.exchange(hardware);
  return ScopedRestore([before] { g_installed = before; });
}

}  // namespace coreaudio
