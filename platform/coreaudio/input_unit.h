#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/coreaudio/core_audio_types.h"
#include "platform/coreaudio/unit_run_state.h"

namespace coreaudio {

// The input side of the HAL unit: captures interleaved signed 32-bit frames from a device and hands
// each captured period to its input callback, which takes the frames with Render. Capture is
// enabled with kOutputUnitPropertyEnableIO (1 on the input scope of element 1; the output of
// element 0 is switched off, this unit does not play). The client side (kUnitPropertyStreamFormat
// on the output scope of element 1) must be at a rate the device accepts; the channel map (output
// scope of element 1) names, for each client channel, the device channel it takes or -1 for
// silence. The buffer frame size is the capture period. Properties are set while the unit is
// uninitialised; Initialize opens the device, Start and Stop run and end capturing, and Stop
// returns only once no callback runs any more.
//
// The owner (who made it through NewComponentInstance) uses it from one thread at a time; the
// callback runs on the back end's capture thread.
class InputUnit : public UnitRunState {
 public:
  static constexpr uint32_t kMaxClientChannels = 64;

  ~InputUnit() override;

  [[nodiscard]] OSStatus GetProperty(uint32_t property,
                                     Scope scope,
                                     uint32_t element,
                                     void* data,
                                     uint32_t* size);
  [[nodiscard]] OSStatus SetProperty(uint32_t property,
                                     Scope scope,
                                     uint32_t element,
                                     const void* data,
                                     uint32_t size);

  [[nodiscard]] OSStatus Initialize();
  // Forgets a period still held; nothing for a running unit.
  void Reset(Scope scope, uint32_t element);

  // Inside the input callback only: copies up to `frames` frames of the period being delivered,
  // through the channel map, into `buffer` (client format; byteSize becomes what was written).
  // kErrIllegalOperation outside a callback or for another element than 1.
  [[nodiscard]] OSStatus Render(uint32_t element, uint32_t frames, audiotypes::AudioBuffer* buffer);

 protected:
  InputUnit();

  // --- Back-end hooks, on the owner's thread.
  // Input channels of `device`; 0 for a device that does not capture.
  virtual uint32_t DeviceInputChannels(AudioObjectId device) = 0;
  // The default input device; kAudioObjectUnknown when none.
  virtual AudioObjectId DefaultDevice() = 0;
  // The device's current rate; 0 when unknown.
  virtual double DeviceRate(AudioObjectId device) = 0;
  // True when the device captures at `rateHz`.
  virtual bool AcceptsClientRate(AudioObjectId device, double rateHz) = 0;
  // The buffer sizes the device allows.
  virtual ValueRange BufferFrameRange(AudioObjectId device) = 0;
  // Opens `device` for `channels` channels at `rateHz` with periods of `periodFrames` frames.
  [[nodiscard]] virtual OSStatus OpenDevice(AudioObjectId device,
                                            double rateHz,
                                            uint32_t channels,
                                            uint32_t periodFrames) = 0;
  void CloseDevice() override = 0;
  [[nodiscard]] OSStatus StartDevice() override = 0;
  // Ends capturing; returns once no DeliverPeriod call runs.
  void StopDevice() override = 0;

  void OnUninitialized() override { device_ = kAudioObjectUnknown; }

  // --- Capture thread: hands `frames` frames of DeviceChannels() samples to the callback and
  // returns its result. Allocates nothing.
  OSStatus DeliverPeriod(const int32_t* deviceSamples, uint32_t frames);

  uint32_t DeviceChannels() const { return deviceChannels_; }
  uint32_t PeriodFrames() const { return bufferFrames_; }
  const audiotypes::StreamDescription& ClientFormat() const { return format_; }
  AudioObjectId OpenedDevice() const { return device_; }
  // A buffer of PeriodFrames() x DeviceChannels() samples for the back end to capture into.
  int32_t* DeviceBuffer() { return deviceBuffer_.data(); }

 private:
  AudioObjectId ResolvedDevice();
  void ResetChannelMap();

  audiotypes::StreamDescription format_;
  InputCallbackStruct input_;
  AudioObjectId currentDevice_ = kAudioObjectUnknown;  // 0: the default input
  AudioObjectId device_ = kAudioObjectUnknown;         // the device opened
  bool inputEnabled_ = false;
  bool outputEnabled_ = true;
  int32_t channelMap_[kMaxClientChannels] = {};
  uint32_t bufferFrames_ = 512;
  uint32_t deviceChannels_ = 0;
  std::vector<int32_t> deviceBuffer_;
  // The period a callback may Render from: set during DeliverPeriod only.
  const int32_t* delivering_ = nullptr;
  uint32_t deliveringFrames_ = 0;
};

// Makes a closed input unit of the HAL component on the current hardware into `*unit` (null on
// failure). Only the HAL output component (kAudioUnitSubTypeHalOutput) captures.
[[nodiscard]] OSStatus NewComponentInstance(const AudioComponentDescription* component,
                                            std::unique_ptr<InputUnit>* unit);

}  // namespace coreaudio
