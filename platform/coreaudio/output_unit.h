#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/coreaudio/core_audio_types.h"
#include "platform/coreaudio/unit_run_state.h"

namespace coreaudio {

// An output unit: pulls interleaved signed 32-bit frames from its render callback, one period at a
// time, and plays them on a device. The client side (the format the callback delivers) is set
// through kUnitPropertyStreamFormat; the channel map routes client channels to the device's output
// channels. Properties are set while the unit is stopped (format and callback also only while it
// is uninitialised); Initialize opens the device and sizes the buffers, Start and Stop run and end
// the render thread, and Stop returns only once no callback runs any more.
//
// The owner (who made it through NewComponentInstance) uses it from one thread at a time; the
// callback runs on the back end's render thread.
class OutputUnit : public UnitRunState {
 public:
  static constexpr uint32_t kMaxDeviceChannels = 64;

  ~OutputUnit() override;

  [[nodiscard]] OSStatus GetPropertyInfo(uint32_t property,
                                         Scope scope,
                                         uint32_t element,
                                         uint32_t* size);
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
  // Forgets what a stopped unit still held; nothing for a running one. Cannot fail.
  void Reset(Scope scope, uint32_t element);

 protected:
  OutputUnit();

  // --- Back-end hooks, on the owner's thread.
  // Output channels of `device` (the channel map has one entry per channel); 0 when unknown.
  virtual uint32_t DeviceOutputChannels(AudioObjectId device) = 0;
  // The device that plays when no current device was set; kAudioObjectUnknown when none.
  virtual AudioObjectId DefaultDevice() = 0;
  virtual bool IsKnownDevice(AudioObjectId device) = 0;
  // The period the back end asks for before it is opened.
  virtual uint32_t PreferredPeriodFrames(AudioObjectId device) = 0;
  // Opens `device` for `format`; sets the device's channel count and the period in frames.
  [[nodiscard]] virtual OSStatus OpenDevice(AudioObjectId device,
                                            const audiotypes::StreamDescription& format,
                                            uint32_t* deviceChannels,
                                            uint32_t* periodFrames) = 0;
  void CloseDevice() override = 0;
  // Begins rendering: from now on the back end calls RenderPeriod once per period.
  [[nodiscard]] OSStatus StartDevice() override = 0;
  // Ends rendering; returns once no RenderPeriod call runs.
  void StopDevice() override = 0;

  // --- Render thread. Asks the callback for `frames` frames (at most the period) and writes them
  // to `deviceSamples` (frames x DeviceChannels() samples) through the channel map; what the
  // callback did not deliver is silence. Allocates nothing.
  void RenderPeriod(uint32_t frames, int32_t* deviceSamples);

  uint32_t DeviceChannels() const { return deviceChannels_; }
  uint32_t PeriodFrames() const { return periodFrames_; }
  const audiotypes::StreamDescription& ClientFormat() const { return format_; }
  // The buffer a back end hands to RenderPeriod: PeriodFrames() x DeviceChannels() samples.
  int32_t* DeviceBuffer() { return deviceBuffer_.data(); }

 private:
  // The device that plays: the current one, else the default.
  AudioObjectId ResolvedDevice();
  // Sizes the map for the device that plays, each entry naming the client channel of its index.
  void ResetChannelMap();
  void SizeChannelMap();

  audiotypes::StreamDescription format_;
  RenderCallbackStruct render_;
  AudioObjectId currentDevice_ = kAudioObjectUnknown;  // 0: follow the default device
  int32_t channelMap_[kMaxDeviceChannels] = {};
  uint32_t channelMapEntries_ = 0;  // 0: not sized for the device yet
  uint32_t deviceChannels_ = 0;
  uint32_t periodFrames_ = 0;
  std::vector<int32_t> clientBuffer_;
  std::vector<int32_t> deviceBuffer_;
};

// An output component: the description it answers to.
using AudioComponent = const AudioComponentDescription*;

// The next output component after `previous` (null: the first) that matches `description`; zero
// fields match anything. Null when there is none. The current hardware offers the HAL output and
// the default output of manufacturer kAudioUnitManufacturerSystem.
AudioComponent FindNextComponent(AudioComponent previous,
                                 const AudioComponentDescription& description);

// Makes a closed unit of `component` on the current hardware into `*unit`, which owns it (null on
// failure).
[[nodiscard]] OSStatus NewComponentInstance(AudioComponent component,
                                            std::unique_ptr<OutputUnit>* unit);

}  // namespace coreaudio
