/*
 * Answers the property calls on audio objects by asking the current hardware and turning its
 * answers into raw bytes. A read goes through ReadProperty, which tells the system object from
 * devices and rejects unknown ids, to a reader that fills a PropertyValue. The size query, the
 * data query and the existence test share that path, so they agree on which properties there are.
 * No value is kept between calls. The nominal sample rate is the one property that can be set.
 */
#include "platform/coreaudio/audio_object.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/coreaudio/audio_hardware.h"

namespace coreaudio {

namespace {

// Stream ids are derived from the device: its id times this, plus the stream's index from 1.
constexpr uint32_t kStreamIdFactor = 256;

bool IsSideScope(Scope scope) {
  return scope == Scope::kInput || scope == Scope::kOutput;
}

// The property's whole data, built on demand; both the size and the data query use it.
struct PropertyValue {
  std::vector<uint8_t> bytes;
  bool isText = false;
  // The smallest piece a caller can use, in bytes; a copy is rounded down to a multiple of it. It
  // must not be 0, as it is a divisor.
  uint32_t elementSize = 1;
};

void AppendU32(std::vector<uint8_t>* bytes, uint32_t value) {
  const uint8_t* raw = reinterpret_cast<const uint8_t*>(&value);
  bytes->insert(bytes->end(), raw, raw + sizeof value);
}

void SetText(PropertyValue* value, const std::string& text) {
  value->bytes.assign(text.begin(), text.end());
  // The terminator counts towards the reported size, so "Mic" takes 4 bytes.
  value->bytes.push_back(0);
  value->isText = true;
}

OSStatus ReadSystemProperty(AudioHardware& hardware,
                            const PropertyAddress& address,
                            PropertyValue* value) {
  value->elementSize = sizeof(AudioObjectId);
  switch (address.selector) {
    case kPropertyDevices: {
      std::vector<AudioObjectId> devices;
      hardware.GetDevices(&devices);
      for (AudioObjectId id : devices)
        AppendU32(&value->bytes, id);
      return kNoErr;
    }
    case kPropertyDefaultOutputDevice:
      AppendU32(&value->bytes, hardware.GetDefaultDevice(Scope::kOutput));
      return kNoErr;
    case kPropertyDefaultInputDevice:
      AppendU32(&value->bytes, hardware.GetDefaultDevice(Scope::kInput));
      return kNoErr;
    default:
      return kErrUnknownProperty;
  }
}

OSStatus ReadDeviceProperty(AudioHardware& hardware,
                            AudioObjectId device,
                            const PropertyAddress& address,
                            PropertyValue* value) {
  std::string text;
  OSStatus status;
  switch (address.selector) {
    case kPropertyName:
      status = hardware.GetDeviceName(device, &text);
      if (status == kNoErr)
        SetText(value, text);
      return status;
    case kPropertyUid:
      status = hardware.GetDeviceUid(device, &text);
      if (status == kNoErr)
        SetText(value, text);
      return status;
    case kPropertyStreams: {
      if (!IsSideScope(address.scope))
        return kErrUnknownProperty;
      uint32_t count = 0;
      status = hardware.GetStreamCount(device, address.scope, &count);
      value->elementSize = sizeof(uint32_t);
      // Device 3 with two streams yields 3 * 256 + 0 + 1 = 769 and then 770. A failed count query
      // adds nothing.
      for (uint32_t i = 0; status == kNoErr && i < count; ++i)
        AppendU32(&value->bytes, device * kStreamIdFactor + i + 1);
      return status;
    }
    case kPropertyStreamConfiguration: {
      if (!IsSideScope(address.scope))
        return kErrUnknownProperty;
      std::vector<uint32_t> channels;
      status = hardware.GetStreamChannels(device, address.scope, &channels);
      if (status != kNoErr)
        return status;
      // Two streams of 2 and 6 channels become the values 2, 2, 6, which is 12 bytes. With the
      // element size set to 12 below, a caller offering 8 bytes gets kErrBadPropertySize rather
      // than a count without all its channels.
      AppendU32(&value->bytes, static_cast<uint32_t>(channels.size()));
      for (uint32_t count : channels)
        AppendU32(&value->bytes, count);
      value->elementSize = static_cast<uint32_t>(value->bytes.size());  // read whole or not at all
      return kNoErr;
    }
    case kPropertyElementName:
      if (!IsSideScope(address.scope))
        return kErrUnknownProperty;
      status = hardware.GetElementName(device, address.scope, address.element, &text);
      if (status == kNoErr)
        SetText(value, text);
      return status;
    case kPropertyNominalSampleRate: {
      double rateHz = 0;
      status = hardware.GetNominalRate(device, &rateHz);
      if (status == kNoErr) {
        const uint8_t* raw = reinterpret_cast<const uint8_t*>(&rateHz);
        value->bytes.assign(raw, raw + sizeof rateHz);
        value->elementSize = sizeof rateHz;
      }
      return status;
    }
    case kPropertyAvailableNominalSampleRates: {
      std::vector<ValueRange> ranges;
      status = hardware.GetAvailableRates(device, &ranges);
      if (status == kNoErr) {
        const uint8_t* raw = reinterpret_cast<const uint8_t*>(ranges.data());
        value->bytes.assign(raw, raw + ranges.size() * sizeof(ValueRange));
        value->elementSize = sizeof(ValueRange);
      }
      return status;
    }
    default:
      return kErrUnknownProperty;
  }
}

OSStatus ReadProperty(AudioObjectId object, const PropertyAddress& address, PropertyValue* value) {
  AudioHardware& hardware = CurrentHardware();
  if (object == kAudioObjectSystem)
    return ReadSystemProperty(hardware, address, value);
  if (object == kAudioObjectUnknown || !hardware.HasDevice(object))
    return kErrBadObject;
  return ReadDeviceProperty(hardware, object, address, value);
}

}  // namespace

// Builds the whole value just to measure it. The value may differ by the time the data is read, so
// GetPropertyData builds it again and reports the size it copied.
OSStatus GetPropertyDataSize(AudioObjectId object, const PropertyAddress& address, uint32_t* size) {
  PropertyValue value;
  OSStatus status = ReadProperty(object, address, &value);
  *size = status == kNoErr ? static_cast<uint32_t>(value.bytes.size()) : 0;
  return status;
}

OSStatus GetPropertyData(AudioObjectId object,
                         const PropertyAddress& address,
                         uint32_t* size,
                         void* data) {
  PropertyValue value;
  OSStatus status = ReadProperty(object, address, &value);
  if (status != kNoErr) {
    *size = 0;
    return status;
  }
  uint32_t available = static_cast<uint32_t>(value.bytes.size());
  if (value.isText) {
    // The terminator needs one byte; with no room at all, kept - 1 below would wrap round.
    if (*size == 0)
      return kErrBadPropertySize;
    uint32_t kept = available <= *size ? available : *size;
    memcpy(data, value.bytes.data(), kept);
    // Text that was cut has lost its terminator: "Mic" into 3 bytes becomes "Mi" and a 0. Uncut
    // text already ends in 0 here.
    static_cast<uint8_t*>(data)[kept - 1] = 0;
    *size = kept;
    return kNoErr;
  }
  uint32_t kept = available <= *size ? available : *size;
  // Five 4-byte ids are 20 bytes; with room for 10, the remainder 10 % 4 = 2 is taken off and two
  // whole ids are copied.
  kept -= kept % value.elementSize;
  // An empty list is a success of size 0; data that exists but does not fit by even one element is
  // an error.
  if (kept == 0 && available != 0)
    return kErrBadPropertySize;
  if (kept)
    memcpy(data, value.bytes.data(), kept);
  *size = kept;
  return kNoErr;
}

OSStatus SetPropertyData(AudioObjectId object,
                         const PropertyAddress& address,
                         uint32_t size,
                         const void* data) {
  AudioHardware& hardware = CurrentHardware();
  if (object == kAudioObjectSystem)
    return kErrIllegalOperation;
  if (object == kAudioObjectUnknown || !hardware.HasDevice(object))
    return kErrBadObject;
  // A property that can be read but not set is told apart from one the object does not have.
  if (address.selector != kPropertyNominalSampleRate)
    return HasProperty(object, address) ? kErrIllegalOperation : kErrUnknownProperty;
  if (size != sizeof(double))
    return kErrBadPropertySize;
  double rateHz;
  // Copied bytewise, so `data` need not be aligned for a double.
  memcpy(&rateHz, data, sizeof rateHz);
  return hardware.SetNominalRate(object, rateHz);
}

OSStatus IsPropertySettable(AudioObjectId object, const PropertyAddress& address, bool* settable) {
  *settable = false;
  AudioHardware& hardware = CurrentHardware();
  if (object != kAudioObjectSystem &&
      (object == kAudioObjectUnknown || !hardware.HasDevice(object)))
    return kErrBadObject;
  if (!HasProperty(object, address))
    return kErrUnknownProperty;
  // For any other property that exists, the answer stays false with kNoErr.
  if (object != kAudioObjectSystem && address.selector == kPropertyNominalSampleRate)
    return hardware.IsNominalRateSettable(object, settable);
  return kNoErr;
}

bool HasProperty(AudioObjectId object, const PropertyAddress& address) {
  // Reads the whole value and drops it, so any failed query counts as absence, not just an unknown
  // selector.
  PropertyValue value;
  return ReadProperty(object, address, &value) == kNoErr;
}

}  // namespace coreaudio
