/*
 * The device-independent half of an output unit: it keeps the client's settings, opens the device
 * through virtual functions and spreads the client's samples over the device's channels.
 * Initialize fixes the period and sizes both buffers; after that the subclass calls RenderPeriod
 * for each period. Format, callback and device cannot change while the unit is initialized, nor
 * the channel map while it runs, which lets RenderPeriod read them without a lock. The functions
 * at the end find a component and make a unit from the current hardware.
 */
#include "platform/coreaudio/output_unit.h"

#include <cstring>

#include "platform/coreaudio/audio_hardware.h"
#include "platform/coreaudio/int32_format.h"
#include "platform/coreaudio/render_thread.h"

namespace coreaudio {

namespace {

constexpr uint32_t kUnitBytesPerSample = 4;
constexpr double kUnitDefaultRateHz = 44100;
constexpr uint32_t kUnitDefaultChannels = 2;
constexpr uint32_t kMaxClientChannels = 256;

// The order is the search order: a description that matches both entries finds the HAL output
// first.
constexpr AudioComponentDescription kComponents[] = {
    {kAudioUnitTypeOutput, kAudioUnitSubTypeHalOutput, kAudioUnitManufacturerSystem},
    {kAudioUnitTypeOutput, kAudioUnitSubTypeDefaultOutput, kAudioUnitManufacturerSystem},
};

// A zero field matches anything, so an all-zero description matches every component.
bool Matches(const AudioComponentDescription& c, const AudioComponentDescription& wanted) {
  return (wanted.type == 0 || wanted.type == c.type) &&
         (wanted.subType == 0 || wanted.subType == c.subType) &&
         (wanted.manufacturer == 0 || wanted.manufacturer == c.manufacturer);
}

}  // namespace

OutputUnit::OutputUnit() : format_(Int32StreamFormat(kUnitDefaultRateHz, kUnitDefaultChannels)) {}

OutputUnit::~OutputUnit() = default;

AudioObjectId OutputUnit::ResolvedDevice() {
  // Until a device is set the default is looked up on each call, so the unit follows a change of
  // default up to Initialize.
  return currentDevice_ != kAudioObjectUnknown ? currentDevice_ : DefaultDevice();
}

// Builds the identity map, in which device channel d plays client channel d: {0, 1} for a stereo
// device. The count is capped at the size of the fixed array.
void OutputUnit::ResetChannelMap() {
  uint32_t entries = DeviceOutputChannels(ResolvedDevice());
  channelMapEntries_ = entries < kMaxDeviceChannels ? entries : kMaxDeviceChannels;
  for (uint32_t i = 0; i < channelMapEntries_; ++i)
    channelMap_[i] = static_cast<int32_t>(i);
}

void OutputUnit::SizeChannelMap() {
  // Zero entries means that no map has been built yet. A map that exists is kept, so a client's
  // own map survives later calls.
  if (channelMapEntries_ == 0)
    ResetChannelMap();
}

OSStatus OutputUnit::GetPropertyInfo(uint32_t property,
                                     Scope scope,
                                     uint32_t element,
                                     uint32_t* size) {
  *size = 0;
  if (element != kElementMain)
    return kErrUnknownProperty;
  switch (property) {
    case kUnitPropertyStreamFormat:
      *size = sizeof(audiotypes::StreamDescription);
      return kNoErr;
    case kUnitPropertyMaximumFramesPerSlice:
      *size = sizeof(uint32_t);
      return kNoErr;
    case kUnitPropertySetRenderCallback:
      *size = sizeof(RenderCallbackStruct);
      return scope == Scope::kInput ? kNoErr : kErrUnknownProperty;
    case kOutputUnitPropertyCurrentDevice:
      *size = sizeof(AudioObjectId);
      return kNoErr;
    case kOutputUnitPropertyChannelMap:
      // Builds the map on demand, so a client can ask for its size before Initialize.
      SizeChannelMap();
      *size = channelMapEntries_ * sizeof(int32_t);
      return kNoErr;
    default:
      return kErrUnknownProperty;
  }
}

OSStatus OutputUnit::GetProperty(uint32_t property,
                                 Scope scope,
                                 uint32_t element,
                                 void* data,
                                 uint32_t* size) {
  uint32_t needed = 0;
  OSStatus status = GetPropertyInfo(property, scope, element, &needed);
  if (status != kNoErr)
    return status;
  // Unlike the other properties, the map may be read in part: with room for 4 bytes the caller
  // gets the first entry and a size of 4.
  if (property == kOutputUnitPropertyChannelMap) {
    uint32_t entries = *size / sizeof(int32_t);
    if (entries > channelMapEntries_)
      entries = channelMapEntries_;
    memcpy(data, channelMap_, entries * sizeof(int32_t));
    *size = entries * sizeof(int32_t);
    return kNoErr;
  }
  if (*size < needed)
    return kErrBadPropertySize;
  *size = needed;
  switch (property) {
    case kUnitPropertyStreamFormat: {
      audiotypes::StreamDescription format = format_;
      // The device's channel count is known only once it is open; before that the output scope
      // reports the client's format too.
      if (scope == Scope::kOutput && initialized_) {
        format = Int32StreamFormat(format_.sampleRate, deviceChannels_);
      }
      memcpy(data, &format, sizeof format);
      return kNoErr;
    }
    case kUnitPropertyMaximumFramesPerSlice: {
      // Before Initialize this is the subclass's preference; afterwards it is the period the
      // device really uses, which can differ.
      uint32_t frames = initialized_ ? periodFrames_ : PreferredPeriodFrames(ResolvedDevice());
      memcpy(data, &frames, sizeof frames);
      return kNoErr;
    }
    case kUnitPropertySetRenderCallback:
      memcpy(data, &render_, sizeof render_);
      return kNoErr;
    case kOutputUnitPropertyCurrentDevice: {
      AudioObjectId device = ResolvedDevice();
      memcpy(data, &device, sizeof device);
      return kNoErr;
    }
    default:
      return kErrUnknownProperty;
  }
}

OSStatus OutputUnit::SetProperty(uint32_t property,
                                 Scope scope,
                                 uint32_t element,
                                 const void* data,
                                 uint32_t size) {
  if (element != kElementMain)
    return kErrUnknownProperty;
  // Applies to every property. Between Initialize and Start only the channel map can still be set,
  // as the other cases refuse an initialized unit.
  if (IsRunning())
    return kErrIllegalOperation;
  switch (property) {
    case kUnitPropertyStreamFormat: {
      if (scope != Scope::kInput)
        return kErrIllegalOperation;
      if (size != sizeof(audiotypes::StreamDescription))
        return kErrBadPropertySize;
      if (initialized_)
        return kErrIllegalOperation;
      audiotypes::StreamDescription format;
      memcpy(&format, data, sizeof format);
      if (!IsInt32StreamFormat(format, kMaxClientChannels))
        return kErrUnsupportedFormat;
      format_ = format;
      return kNoErr;
    }
    case kUnitPropertySetRenderCallback:
      if (scope != Scope::kInput)
        return kErrUnknownProperty;
      if (size != sizeof(RenderCallbackStruct))
        return kErrBadPropertySize;
      if (initialized_)
        return kErrIllegalOperation;
      memcpy(&render_, data, sizeof render_);
      return kNoErr;
    case kOutputUnitPropertyCurrentDevice: {
      if (size != sizeof(AudioObjectId))
        return kErrBadPropertySize;
      if (initialized_)
        return kErrIllegalOperation;
      AudioObjectId device;
      memcpy(&device, data, sizeof device);
      if (device == kAudioObjectUnknown || !IsKnownDevice(device))
        return kErrBadDevice;
      currentDevice_ = device;
      // Has to follow the assignment, since the map is sized for the resolved device. It discards
      // an earlier map, so a client sets the device first and the map second.
      ResetChannelMap();
      return kNoErr;
    }
    case kOutputUnitPropertyChannelMap: {
      SizeChannelMap();
      uint32_t entries = size / sizeof(int32_t);
      // A shorter map is accepted and replaces only the leading entries: 4 bytes on a stereo
      // device change entry 0 and leave entry 1 as it was.
      if (size % sizeof(int32_t) != 0 || entries > channelMapEntries_)
        return kErrBadPropertySize;
      const int32_t* map = static_cast<const int32_t*>(data);
      // The entries are checked before any is copied, so a refused map changes nothing. -1 means
      // silence; an index past the client's channels is accepted and also plays as silence in
      // RenderPeriod.
      for (uint32_t i = 0; i < entries; ++i) {
        if (map[i] < -1)
          return kErrIllegalOperation;
      }
      memcpy(channelMap_, map, size);
      return kNoErr;
    }
    case kUnitPropertyMaximumFramesPerSlice:
      // Read-only for clients: the period comes from the device when it is opened.
      return kErrIllegalOperation;
    default:
      return kErrUnknownProperty;
  }
}

OSStatus OutputUnit::Initialize() {
  if (initialized_)
    return kNoErr;
  AudioObjectId device = ResolvedDevice();
  if (device == kAudioObjectUnknown || !IsKnownDevice(device))
    return kErrBadDevice;
  SizeChannelMap();
  uint32_t channels = 0;
  uint32_t period = 0;
  OSStatus status = OpenDevice(device, format_, &channels, &period);
  if (status != kNoErr)
    return status;
  // RenderPeriod can do nothing with an empty period or no channels, so the device is closed again
  // and the unit stays uninitialized.
  if (channels == 0 || period == 0) {
    CloseDevice();
    return kErrDeviceFailed;
  }
  deviceChannels_ = channels;
  periodFrames_ = period;
  // Both buffers get their full size here, so that RenderPeriod needs no allocation. The product
  // is taken in size_t to keep it from wrapping at 32 bits.
  clientBuffer_.assign(static_cast<size_t>(period) * format_.channelsPerFrame, 0);
  deviceBuffer_.assign(static_cast<size_t>(period) * channels, 0);
  // Set last, so that after a failure above the client can change its settings and call Initialize
  // again.
  initialized_ = true;
  return kNoErr;
}

void OutputUnit::Reset(Scope, uint32_t) {}

// Writes `frames` interleaved frames of deviceChannels_ samples each, so `deviceSamples` needs
// room for that many. A request above the period is cut to it, as clientBuffer_ holds no more.
void OutputUnit::RenderPeriod(uint32_t frames, int32_t* deviceSamples) {
  RenderScope renderScope;
  if (frames > periodFrames_)
    frames = periodFrames_;
  const uint32_t clientChannels = format_.channelsPerFrame;
  uint32_t delivered = 0;
  if (render_.callback) {
    audiotypes::AudioBuffer buffer;
    buffer.channels = clientChannels;
    buffer.byteSize = frames * clientChannels * kUnitBytesPerSample;
    buffer.data = clientBuffer_.data();
    render_.callback(render_.ref, frames, &buffer);
    // The callback may lower byteSize to deliver less. With two channels, 512 frames are 4096
    // bytes; if it leaves 1604, that makes 200 whole frames, the odd 4 bytes are ignored and
    // frames 200 to 511 play as silence. The returned status has no part in this.
    uint32_t whole = buffer.byteSize / (clientChannels * kUnitBytesPerSample);
    delivered = whole < frames ? whole : frames;
  }
  const int32_t* client = clientBuffer_.data();
  for (uint32_t f = 0; f < frames; ++f) {
    for (uint32_t d = 0; d < deviceChannels_; ++d) {
      // The map is indexed by device channel: with {1, -1}, device channel 0 plays client channel
      // 1 and device channel 1 is silent. Device channels beyond the map are silent too.
      int32_t source = d < channelMapEntries_ ? channelMap_[d] : -1;
      bool plays = f < delivered && source >= 0 && static_cast<uint32_t>(source) < clientChannels;
      *deviceSamples++ = plays ? client[f * clientChannels + source] : 0;
    }
  }
}

AudioComponent FindNextComponent(AudioComponent previous,
                                 const AudioComponentDescription& description) {
  const AudioComponentDescription* begin = kComponents;
  const AudioComponentDescription* end = kComponents + sizeof kComponents / sizeof kComponents[0];
  // `previous` points into kComponents, so the search resumes at the next entry; after the last
  // one the loop does not run and the result is null.
  const AudioComponentDescription* from = previous ? previous + 1 : begin;
  for (const AudioComponentDescription* c = from; c >= begin && c < end; ++c) {
    if (Matches(*c, description))
      return c;
  }
  return nullptr;
}

OSStatus NewComponentInstance(AudioComponent component, std::unique_ptr<OutputUnit>* unit) {
  // Any unit the caller held is destroyed first, so the pointer is null after a failure. The
  // component is only tested for null: either entry yields whatever unit the current hardware
  // makes.
  unit->reset();
  if (!component)
    return kErrBadObject;
  *unit = CurrentHardware().NewOutputUnit();
  return *unit ? kNoErr : kErrDeviceFailed;
}

}  // namespace coreaudio
