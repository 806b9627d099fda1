#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/coreaudio/audio_hardware.h"
#include "platform/coreaudio/virtual_clock.h"

namespace coreaudio {

// What a virtual device is made of.
struct VirtualDeviceConfig {
  std::string uid;
  std::string name;
  std::vector<uint32_t> outputStreams;  // channels of each output stream
  std::vector<uint32_t> inputStreams;   // channels of each input stream
  // Input channel names by element - 1; a channel beyond the list has no name property at all.
  std::vector<std::string> inputElementNames;
  double nominalRateHz = 44100;
  std::vector<ValueRange> availableRates;  // empty: the device has no rate list
  bool rateSettable = false;
  bool rateSetFails = false;  // a settable rate whose set call fails
  uint32_t periodFrames = 512;
  std::string captureWavPath;                // when set, output units write what they play here
  std::string inputWavPath;                  // when set, what input units capture (else silence)
  ValueRange bufferFrameRange = {32, 8192};  // capture buffer sizes the device allows

  // Channels of all output, and of all input streams.
  uint32_t OutputChannels() const;
  uint32_t InputChannels() const;
};

// What a virtual device refuses while a fault is in force: opening an output unit on it
// (OutputUnit::Initialize) or starting one (OutputUnit::Start).
enum class VirtualDeviceFault { kNone, kOpen, kStart };

// What tests can see of a virtual device's playing.
struct VirtualDeviceState {
  VirtualDeviceConfig config;
  AudioObjectId id = kAudioObjectUnknown;
  std::atomic<int64_t> framesPlayed{0};
  std::atomic<int64_t> periodsPlayed{0};
  std::atomic<int32_t> runningUnits{0};
  std::atomic<VirtualDeviceFault> fault{VirtualDeviceFault::kNone};
  // Capture: periods handed to input callbacks, and those the callback refused.
  std::atomic<int64_t> periodsCaptured{0};
  std::atomic<int64_t> periodsDropped{0};
  // How many client formats the device still refuses for their rate (as a device whose rate
  // changed under the unit does).
  std::atomic<int32_t> clientRateRefusals{0};
};

// Keeps a fault on a virtual device for the life of a scope (VirtualHardware::FailForTesting).
class ScopedVirtualDeviceFault {
 public:
  explicit ScopedVirtualDeviceFault(std::shared_ptr<VirtualDeviceState> device)
      : device_(std::move(device)) {}
  ~ScopedVirtualDeviceFault() {
    if (device_)
      device_->fault = VirtualDeviceFault::kNone;
  }
  ScopedVirtualDeviceFault(const ScopedVirtualDeviceFault&) = delete;
  ScopedVirtualDeviceFault& operator=(const ScopedVirtualDeviceFault&) = delete;

 private:
  std::shared_ptr<VirtualDeviceState> device_;
};

// Virtual sound devices for tests and for machines without a sound card: a device list made of
// configurations, default devices chosen by hand, and output and input units whose callbacks are
// driven by the hardware's VirtualClock. The hardware must outlive the units made on it. Any
// thread.
class VirtualHardware : public AudioHardware {
 public:
  VirtualHardware();
  ~VirtualHardware() override;

  // Appends a device and returns its id; the first output device becomes the default output and
  // the first input device the default input.
  AudioObjectId AddDevice(const VirtualDeviceConfig& config);
  // kAudioObjectUnknown: no default device for that side.
  void SetDefaultDevice(Scope scope, AudioObjectId device);
  VirtualClock& Clock() { return clock_; }
  // Null for an unknown device.
  std::shared_ptr<VirtualDeviceState> DeviceState(AudioObjectId device);
  // Makes `device` refuse what `fault` names until the returned switch goes out of scope.
  [[nodiscard]] ScopedVirtualDeviceFault FailForTesting(AudioObjectId device,
                                                        VirtualDeviceFault fault);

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

 private:
  // Device ids start here so that they never meet the system object's id.
  static constexpr AudioObjectId kFirstDeviceId = 0x40;

  std::shared_ptr<VirtualDeviceState> Find(AudioObjectId device);

  VirtualClock clock_;
  std::mutex mutex_;  // guards the members below
  std::vector<std::shared_ptr<VirtualDeviceState>> devices_;
  AudioObjectId defaultOutput_ = kAudioObjectUnknown;
  AudioObjectId defaultInput_ = kAudioObjectUnknown;
  bool defaultOutputChosen_ = false;
  bool defaultInputChosen_ = false;
};

}  // namespace coreaudio
