#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/coreaudio/audio_hardware.h"

namespace coreaudio {

// The sound devices of ALSA (which also reaches PulseAudio and PipeWire through their plugins).
// Devices come from ALSA's name hints, behind the "default" device, which always leads the list;
// a device's UID is its ALSA device string and its name the hint's description. Output devices
// have one stream of two channels (ALSA's plug layer converts); input channels, rates and element
// names are probed by opening the device. Rates cannot be set device-wide. Ids stay the same for a
// device string for the life of the process. Any thread.
class AlsaHardware : public AudioHardware {
 public:
  // The period that output units ask ALSA for, and the channels of every output device.
  static constexpr uint32_t kPeriodFrames = 1024;
  static constexpr uint32_t kOutputChannels = 2;

  AlsaHardware();

  void GetDevices(std::vector<AudioObjectId>* devices) override;
  AudioObjectId GetDefaultDevice(Scope scope) override;
  bool HasDevice(AudioObjectId device) override;
  OSStatus GetDeviceName(AudioObjectId device, std::string* name) override;
  OSStatus GetDeviceUid(AudioObjectId device, std::string* uid) override;
  OSStatus GetStreamCount(AudioObjectId device, Scope scope, uint32_t* count) override;
  OSStatus GetStreamChannels(AudioObjectId device,
                             Scope scope,
                             std::vector<uint32_t>* channels) override;
  OSStatus GetElementName(AudioObjectId device,
                          Scope scope,
                          uint32_t element,
                          std::string* name) override;
  OSStatus GetNominalRate(AudioObjectId device, double* rateHz) override;
  OSStatus GetAvailableRates(AudioObjectId device, std::vector<ValueRange>* ranges) override;
  OSStatus IsNominalRateSettable(AudioObjectId device, bool* settable) override;
  [[nodiscard]] OSStatus SetNominalRate(AudioObjectId device, double rateHz) override;
  std::unique_ptr<OutputUnit> NewOutputUnit() override;
  std::unique_ptr<InputUnit> NewInputUnit() override;

  // The ALSA device string of `device`; false when unknown.
  [[nodiscard]] bool DeviceString(AudioObjectId device, std::string* text);
  // True when `device` plays (its hint allows output).
  bool IsOutputDevice(AudioObjectId device);

  // True when ALSA's "default" playback device opens: the machine can play through ALSA.
  [[nodiscard]] static bool DefaultPlaybackOpens();

 private:
  struct Device {
    AudioObjectId id = kAudioObjectUnknown;
    std::string uid;
    std::string name;
    bool output = false;
    bool input = false;
  };

  // Reads the name hints into devices_; under mutex_.
  void RefreshLocked();
  // Finds the device, listing the devices first if that never happened.
  [[nodiscard]] bool Lookup(AudioObjectId device, Device* found);
  AudioObjectId IdFor(const std::string& uid);

  std::mutex mutex_;
  std::vector<Device> devices_;
  bool listed_ = false;
  std::map<std::string, AudioObjectId> ids_;
  AudioObjectId nextId_ = 0x100;
};

// Keeps alsa-lib from printing its errors to standard error; every ALSA caller of ours calls it
// before its first ALSA call.
void QuietAlsaErrors();

}  // namespace coreaudio
