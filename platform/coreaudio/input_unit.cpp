/*
 * Holds the part of an input unit that does not depend on the back end: its properties, the
 * opening sequence and the conversion from device channels to client channels. Properties are
 * settled first, then Initialize turns them into an OpenDevice call and a buffer of one period.
 * While capturing, the back end calls DeliverPeriod, which exposes the period through delivering_
 * for the length of the input callback, and the callback copies it out with Render. Format,
 * channel map and buffer size are read on the capture thread without a lock, which works because
 * SetProperty refuses changes while the unit is initialised.
 */
#include "platform/coreaudio/input_unit.h"

#include <cstring>

#include "platform/coreaudio/audio_hardware.h"
#include "platform/coreaudio/int32_format.h"
#include "platform/coreaudio/render_thread.h"

namespace coreaudio {

namespace {

constexpr uint32_t kBytesPerSample = 4;
constexpr double kDefaultRateHz = 44100;
constexpr uint32_t kDefaultChannels = 2;

// Accepts only a value of exactly four bytes. The copy makes no demand on the alignment of the
// caller's data.
bool ReadU32(const void* data, uint32_t size, uint32_t* value) {
  if (size != sizeof *value)
    return false;
  memcpy(value, data, sizeof *value);
  return true;
}

}  // namespace

InputUnit::InputUnit() : format_(Int32StreamFormat(kDefaultRateHz, kDefaultChannels)) {
  ResetChannelMap();
}

InputUnit::~InputUnit() = default;

// Looked up afresh on each call, so a unit without a chosen device follows the default input until
// Initialize fixes the device it opens.
AudioObjectId InputUnit::ResolvedDevice() {
  return currentDevice_ != kAudioObjectUnknown ? currentDevice_ : DefaultDevice();
}

// Maps each client channel to the device channel of the same number. All 64 entries are filled, so
// a later format with more channels already has valid entries.
void InputUnit::ResetChannelMap() {
  for (uint32_t i = 0; i < kMaxClientChannels; ++i)
    channelMap_[i] = static_cast<int32_t>(i);
}

OSStatus InputUnit::GetProperty(uint32_t property,
                                Scope scope,
                                uint32_t element,
                                void* data,
                                uint32_t* size) {
  // On entry *size is the room in `data`, on success the bytes written. When the room is too
  // small, neither is touched.
  auto put = [&](const void* value, uint32_t bytes) {
    if (*size < bytes)
      return kErrBadPropertySize;
    memcpy(data, value, bytes);
    *size = bytes;
    return kNoErr;
  };
  switch (property) {
    case kOutputUnitPropertyEnableIO: {
      uint32_t enabled = 0;
      if (scope == Scope::kInput && element == kElementInputBus)
        enabled = inputEnabled_;
      else if (scope == Scope::kOutput && element == kElementOutputBus)
        enabled = outputEnabled_;
      else
        return kErrUnknownProperty;
      return put(&enabled, sizeof enabled);
    }
    case kOutputUnitPropertyCurrentDevice: {
      AudioObjectId device = ResolvedDevice();
      return put(&device, sizeof device);
    }
    case kUnitPropertyStreamFormat: {
      if (element != kElementInputBus)
        return kErrUnknownProperty;
      // The output scope of element 1 is the client's format; the other scopes report the device
      // side, computed from the device's present rate and channels.
      if (scope == Scope::kOutput)
        return put(&format_, sizeof format_);
      // The device side: its rate and channels.
      const AudioObjectId device = ResolvedDevice();
      audiotypes::StreamDescription side =
          Int32StreamFormat(DeviceRate(device), DeviceInputChannels(device));
      return put(&side, sizeof side);
    }
    case kOutputUnitPropertyChannelMap: {
      if (scope != Scope::kOutput || element != kElementInputBus)
        return kErrUnknownProperty;
      // Unlike the other properties, a short buffer gets a partial answer instead of an error.
      // Room for four entries with a stereo client returns two entries and a size of 8.
      uint32_t entries = *size / sizeof(int32_t);
      if (entries > format_.channelsPerFrame)
        entries = format_.channelsPerFrame;
      memcpy(data, channelMap_, entries * sizeof(int32_t));
      *size = entries * sizeof(int32_t);
      return kNoErr;
    }
    case kDevicePropertyBufferFrameSize:
      return put(&bufferFrames_, sizeof bufferFrames_);
    case kDevicePropertyBufferFrameSizeRange: {
      ValueRange range = BufferFrameRange(ResolvedDevice());
      return put(&range, sizeof range);
    }
    case kOutputUnitPropertySetInputCallback:
      return put(&input_, sizeof input_);
    default:
      return kErrUnknownProperty;
  }
}

OSStatus InputUnit::SetProperty(uint32_t property,
                                Scope scope,
                                uint32_t element,
                                const void* data,
                                uint32_t size) {
  // The opened device and the period buffer were set up from these values, so they may not change
  // until the unit is uninitialised.
  if (initialized_)
    return kErrIllegalOperation;
  uint32_t value = 0;
  switch (property) {
    case kOutputUnitPropertyEnableIO:
      if (!ReadU32(data, size, &value))
        return kErrBadPropertySize;
      if (scope == Scope::kInput && element == kElementInputBus)
        inputEnabled_ = value != 0;
      else if (scope == Scope::kOutput && element == kElementOutputBus)
        outputEnabled_ = value != 0;
      else
        return kErrUnknownProperty;
      return kNoErr;
    case kOutputUnitPropertyCurrentDevice: {
      if (!ReadU32(data, size, &value))
        return kErrBadPropertySize;
      // Only a device that captures can be chosen. Unknown is refused too, so a unit cannot be
      // switched back to following the default input.
      if (value == kAudioObjectUnknown || DeviceInputChannels(value) == 0)
        return kErrBadDevice;
      currentDevice_ = value;
      return kNoErr;
    }
    case kUnitPropertyStreamFormat: {
      if (scope != Scope::kOutput || element != kElementInputBus)
        return kErrIllegalOperation;
      if (size != sizeof(audiotypes::StreamDescription))
        return kErrBadPropertySize;
      audiotypes::StreamDescription format;
      memcpy(&format, data, sizeof format);
      // The layout is checked first, since asking about the rate can have an effect: a virtual
      // device uses up one arranged refusal for each question.
      if (!IsInt32StreamFormat(format, InputUnit::kMaxClientChannels) ||
          !AcceptsClientRate(ResolvedDevice(), format.sampleRate))
        return kErrUnsupportedFormat;
      format_ = format;
      return kNoErr;
    }
    case kOutputUnitPropertyChannelMap: {
      if (scope != Scope::kOutput || element != kElementInputBus)
        return kErrUnknownProperty;
      const uint32_t entries = size / sizeof(int32_t);
      // Only whole entries are taken: 10 bytes would be two and a half, and are refused.
      if (size % sizeof(int32_t) != 0 || entries > kMaxClientChannels)
        return kErrBadPropertySize;
      const int32_t* map = static_cast<const int32_t*>(data);
      // The whole map is checked before any of it is copied, so a refused map leaves the old one
      // intact. An entry beyond the device's channels is accepted here and yields silence in
      // Render.
      for (uint32_t i = 0; i < entries; ++i) {
        if (map[i] < -1)
          return kErrIllegalOperation;
      }
      // A shorter map replaces only the leading entries; the rest keep their earlier values.
      memcpy(channelMap_, map, size);
      return kNoErr;
    }
    case kDevicePropertyBufferFrameSize: {
      if (!ReadU32(data, size, &value))
        return kErrBadPropertySize;
      // Both ends of the range are allowed. The check uses the device resolved now, so the device
      // should be chosen before the size.
      const ValueRange range = BufferFrameRange(ResolvedDevice());
      if (value < range.minimum || value > range.maximum)
        return kErrIllegalOperation;
      bufferFrames_ = value;
      return kNoErr;
    }
    case kOutputUnitPropertySetInputCallback:
      if (size != sizeof(InputCallbackStruct))
        return kErrBadPropertySize;
      memcpy(&input_, data, sizeof input_);
      return kNoErr;
    default:
      return kErrUnknownProperty;
  }
}

OSStatus InputUnit::Initialize() {
  if (initialized_)
    return kNoErr;
  // Output starts enabled and input disabled, so a caller has to set both switches before this
  // succeeds.
  if (!inputEnabled_ || outputEnabled_)
    return kErrIllegalOperation;
  const AudioObjectId device = ResolvedDevice();
  const uint32_t channels = device == kAudioObjectUnknown ? 0 : DeviceInputChannels(device);
  if (channels == 0)
    return kErrBadDevice;
  // The state below is set only after the device has opened, so a failure leaves the unit
  // uninitialised and Initialize can be tried again. The hook gets the channel count as an
  // argument because DeviceChannels() does not hold it yet.
  OSStatus status = OpenDevice(device, format_.sampleRate, channels, bufferFrames_);
  if (status != kNoErr)
    return status;
  device_ = device;
  deviceChannels_ = channels;
  // Allocated here so that the capture thread need not allocate: 512 frames of two channels take
  // 1024 samples.
  deviceBuffer_.assign(static_cast<size_t>(bufferFrames_) * channels, 0);
  initialized_ = true;
  return kNoErr;
}

// Nothing to forget, because DeliverPeriod drops its period as soon as the callback returns.
void InputUnit::Reset(Scope, uint32_t) {}

OSStatus InputUnit::DeliverPeriod(const int32_t* deviceSamples, uint32_t frames) {
  // Without a callback the period is discarded but still reported as a success.
  if (!input_.callback)
    return kNoErr;
  RenderScope renderScope;
  // Borrowed from the back end for the duration of the callback. Clearing it afterwards is what
  // makes Render fail outside a callback.
  delivering_ = deviceSamples;
  deliveringFrames_ = frames;
  OSStatus status = input_.callback(input_.ref, frames);
  delivering_ = nullptr;
  deliveringFrames_ = 0;
  return status;
}

// Keeps no read position: a second call within the same callback starts again from the first frame
// of the period.
OSStatus InputUnit::Render(uint32_t element, uint32_t frames, audiotypes::AudioBuffer* buffer) {
  if (!delivering_ || element != kElementInputBus)
    return kErrIllegalOperation;
  const uint32_t clientChannels = format_.channelsPerFrame;
  // Whole client frames that fit: at 8 bytes per stereo frame, 100 bytes hold 12 frames, and
  // byteSize ends up as 96. The result is the smallest of the frames asked for, delivered and
  // fitting.
  uint32_t fits = buffer->byteSize / (clientChannels * kBytesPerSample);
  if (frames > deliveringFrames_)
    frames = deliveringFrames_;
  if (frames > fits)
    frames = fits;
  int32_t* out = static_cast<int32_t*>(buffer->data);
  for (uint32_t f = 0; f < frames; ++f) {
    const int32_t* in = delivering_ + static_cast<size_t>(f) * deviceChannels_;
    for (uint32_t c = 0; c < clientChannels; ++c) {
      // The map {1, 0} swaps a stereo pair. An entry of -1, or of 5 on a two-channel device,
      // writes zeros.
      const int32_t source = channelMap_[c];
      *out++ = source >= 0 && static_cast<uint32_t>(source) < deviceChannels_ ? in[source] : 0;
    }
  }
  buffer->byteSize = frames * clientChannels * kBytesPerSample;
  return kNoErr;
}

OSStatus NewComponentInstance(const AudioComponentDescription* component,
                              std::unique_ptr<InputUnit>* unit) {
  // Cleared first so that the caller holds null after a refused component.
  unit->reset();
  if (!component || component->subType != kAudioUnitSubTypeHalOutput)
    return kErrBadObject;
  *unit = CurrentHardware().NewInputUnit();
  return *unit ? kNoErr : kErrDeviceFailed;
}

}  // namespace coreaudio
