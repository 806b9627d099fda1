/*
 * Answers questions about the input devices: which exist, what their channels are called, which
 * rate they run at, and how a stored record maps to them. Nothing is cached; a lookup enumerates
 * the hardware again and counts devices with a UID from 0, so an index holds only until the set of
 * devices changes. Index -1 in a record stands for the system's default input, which
 * RecordDeviceId resolves for the rate functions, while GetAudioInputDevice itself rejects it.
 */
#include <cstring>

#include "audio/playback/sound_devices.h"
#include "audio/playback/sound_devices_enumeration.h"
#include "core/text/containers.h"
#include "platform/coreaudio/audio_object.h"

namespace {

constexpr char kDefaultChannelName[] = "Default";

// A null `out` means the caller does not want the text; any other must have room for
// LShortString::kSize bytes.
void CopyOut(char* out, const char* text) {
  if (out)
    CopyBounded(out, text, LShortString::kSize);
}

// The numbered input device with platform id `id`, and its index.
const AudioDeviceNode* FindById(const AudioDeviceList& list, uint32_t id, int32_t* index) {
  // Counts as NthNumberedDevice does, past devices without a UID, so the index found here can be
  // handed to GetAudioInputDevice. `*index` stays untouched when nothing matches.
  int32_t numbered = 0;
  for (const AudioDeviceNode* device = list.head; device; device = device->next) {
    if (device->identifier.IsEmpty())
      continue;
    if (device->id == id) {
      *index = numbered;
      return device;
    }
    ++numbered;
  }
  return nullptr;
}

bool DefaultInputId(uint32_t* id) {
  const coreaudio::PropertyAddress address{coreaudio::kPropertyDefaultInputDevice,
                                           coreaudio::Scope::kGlobal, coreaudio::kElementMain};
  coreaudio::AudioObjectId device = coreaudio::kAudioObjectUnknown;
  uint32_t size = sizeof device;
  if (coreaudio::GetPropertyData(coreaudio::kAudioObjectSystem, address, &size, &device) !=
          coreaudio::kNoErr ||
      size != sizeof device || device == coreaudio::kAudioObjectUnknown)
    return false;
  *id = device;
  return true;
}

// The platform id of the record's device: the default input for index -1.
bool RecordDeviceId(const LSoundRecordDevice& device, uint32_t* id) {
  if (device.deviceIndex == -1)
    return DefaultInputId(id);
  return GetAudioInputDevice(device.deviceIndex, id, nullptr, nullptr);
}

bool ReadNominalRate(uint32_t id, double* rateHz) {
  const coreaudio::PropertyAddress address{coreaudio::kPropertyNominalSampleRate,
                                           coreaudio::Scope::kInput, coreaudio::kElementMain};
  uint32_t size = sizeof *rateHz;
  return coreaudio::GetPropertyData(id, address, &size, rateHz) == coreaudio::kNoErr &&
         size == sizeof *rateHz;
}

// The name shown for channel `channel` (from 0) of a stream of `streamChannels` channels.
void ChannelName(uint32_t id, uint32_t channel, uint32_t streamChannels, LShortString* name) {
  LShortString element;
  uint32_t size = LShortString::kSize;
  // Element 0 is the main element, so channel 0 is element 1. With two channels and the name "Mic"
  // on element 2, channel 1 becomes "Mic (Channel 2)".
  const coreaudio::PropertyAddress address{coreaudio::kPropertyElementName,
                                           coreaudio::Scope::kInput, channel + 1};
  bool named =
      coreaudio::GetPropertyData(id, address, &size, element.Data()) == coreaudio::kNoErr &&
      !element.IsEmpty();
  if (streamChannels > 1) {
    if (named)
      name->Format("%s (Channel %d)", element.c_str(), static_cast<int>(channel + 1));
    else
      name->Format("Channel %d", static_cast<int>(channel + 1));
  } else {
    name->Copy(named ? element.c_str() : kDefaultChannelName);
  }
}

}  // namespace

uint32_t ListAudioInputDevices(AudioDeviceList* list) {
  return EnumerateAudioDevices(coreaudio::Scope::kInput, list);
}

uint32_t CountAudioInputDevices() {
  AudioDeviceList list;
  return ListAudioInputDevices(&list);
}

bool GetAudioInputDevice(int32_t index, uint32_t* id, char* identifier, char* name) {
  // The outputs are cleared before the checks, so a failed lookup leaves empty texts and id 0
  // rather than old values.
  CopyOut(identifier, "");
  CopyOut(name, "");
  if (id)
    *id = 0;
  if (index < 0)
    return false;
  AudioDeviceList list;
  ListAudioInputDevices(&list);
  const AudioDeviceNode* device = NthNumberedDevice(list, index);
  if (!device)
    return false;
  if (id)
    *id = device->id;
  CopyOut(identifier, device->identifier);
  CopyOut(name, device->name);
  return true;
}

bool FindAudioInputDevice(const char* text, int32_t* index, uint32_t* id) {
  if (!text || !*text)
    return false;
  AudioDeviceList list;
  ListAudioInputDevices(&list);
  int32_t numbered = 0;
  for (const AudioDeviceNode* device = list.head; device; device = device->next) {
    if (device->identifier.IsEmpty())
      continue;
    // Compares with case, UID or name, device by device: an earlier device whose name matches wins
    // over a later one whose UID does.
    if (strcmp(device->identifier, text) == 0 || strcmp(device->name, text) == 0) {
      *index = numbered;
      *id = device->id;
      return true;
    }
    ++numbered;
  }
  return false;
}

bool FindAudioInputDeviceById(uint32_t id, int32_t* index, char* identifier, char* name) {
  *index = -1;
  CopyOut(identifier, "");
  CopyOut(name, "");
  AudioDeviceList list;
  ListAudioInputDevices(&list);
  const AudioDeviceNode* device = FindById(list, id, index);
  if (!device)
    return false;
  CopyOut(identifier, device->identifier);
  CopyOut(name, device->name);
  return true;
}

bool GetDefaultAudioInputDevice(int32_t* index, char* identifier) {
  uint32_t id;
  if (!DefaultInputId(&id)) {
    *index = -1;
    CopyOut(identifier, "");
    return false;
  }
  return FindAudioInputDeviceById(id, index, identifier, nullptr);
}

uint32_t ListInputChannels(uint32_t id, InputChannelList* list) {
  list->Clear();
  const coreaudio::PropertyAddress address{coreaudio::kPropertyStreamConfiguration,
                                           coreaudio::Scope::kInput, coreaudio::kElementMain};
  uint32_t size = 0;
  if (coreaudio::GetPropertyDataSize(id, address, &size) != coreaudio::kNoErr ||
      size < sizeof(uint32_t))
    return 0;
  LArray<uint32_t> layout(size / sizeof(uint32_t));
  if (coreaudio::GetPropertyData(id, address, &size, layout.data) != coreaudio::kNoErr)
    return 0;
  const uint64_t words = size / sizeof(uint32_t);
  // Word 0 is the number of streams and each further word the channel count of one stream. The
  // words 2, 2, 1 give three nodes with channels 0, 1 and 0.
  const uint64_t streams = words > 0 ? layout[0] : 0;
  uint32_t count = 0;
  InputChannelNode** tail = &list->head;
  // The second condition ends the loop at the data received, should it hold fewer counts than word
  // 0 promises.
  for (uint64_t s = 0; s < streams && s + 1 < words; ++s) {
    const uint32_t streamChannels = layout[s + 1];
    for (uint32_t channel = 0; channel < streamChannels; ++channel) {
      auto* node = new InputChannelNode;
      node->channel = static_cast<uint8_t>(channel);
      ChannelName(id, channel, streamChannels, &node->name);
      *tail = node;
      tail = &node->next;
      ++count;
    }
  }
  return count;
}

uint32_t CountInputChannels(int32_t index) {
  uint32_t id;
  if (!GetAudioInputDevice(index, &id, nullptr, nullptr))
    return 0;
  InputChannelList channels;
  return ListInputChannels(id, &channels);
}

LSoundRecordDevice ResolveRecordDevice(const char* text, int32_t channel) {
  LSoundRecordDevice record;  // {-1, 0, 0}
  int32_t index;
  uint32_t id;
  if (!FindAudioInputDevice(text, &index, &id))
    return record;
  record.deviceIndex = index;
  InputChannelList channels;
  const uint32_t count = ListInputChannels(id, &channels);
  // A channel the device lacks leaves 0. The second channel is 1 beside a first channel of 0 on a
  // device with several channels, otherwise 0: asking for channel 5 of a stereo device gives 0 and
  // 1, channel 1 gives 1 and 0.
  if (channel >= 0 && static_cast<uint32_t>(channel) < count)
    record.firstChannel = channel;
  record.secondChannel = record.firstChannel == 0 && count > 1 ? 1 : 0;
  return record;
}

LSoundRecordDevice NormalizeRecordDevice(LSoundRecordDevice device) {
  if (GetAudioInputDevice(device.deviceIndex, nullptr, nullptr, nullptr))
    return device;
  // Empty text never matches a device, so this yields the default record {-1, 0, 0}. A record that
  // already has index -1 comes this way too.
  return ResolveRecordDevice("", 0);
}

uint32_t GetInputNominalRate(LSoundRecordDevice device) {
  uint32_t id;
  double rateHz;
  // The negated comparison also turns away NaN, and the upper bound keeps the cast within
  // uint32_t. The fraction is dropped, and a result of 0 means that no rate could be read.
  if (!RecordDeviceId(device, &id) || !ReadNominalRate(id, &rateHz) || !(rateHz >= 0) ||
      rateHz > 4294967295.0)
    return 0;
  return static_cast<uint32_t>(rateHz);
}

// Takes the first listed range, in the device's order, whose minimum reaches `wantedHz`, or the
// last range when none does. With minima 8000, 44100 and 48000, a wish for 22050 gives 44100 and
// one for 96000 gives 48000. Maxima play no part. An unreadable current rate returns the wish
// itself; unreadable ranges return the current rate.
uint32_t ChooseInputSampleRate(LSoundRecordDevice device, int32_t wantedHz) {
  const uint32_t current = GetInputNominalRate(device);
  if (current == 0)
    return static_cast<uint32_t>(wantedHz);
  uint32_t id;
  const coreaudio::PropertyAddress address{coreaudio::kPropertyAvailableNominalSampleRates,
                                           coreaudio::Scope::kInput, coreaudio::kElementMain};
  uint32_t size = 0;
  if (!RecordDeviceId(device, &id) || !coreaudio::HasProperty(id, address) ||
      coreaudio::GetPropertyDataSize(id, address, &size) != coreaudio::kNoErr)
    return current;
  const uint64_t count = size / sizeof(coreaudio::ValueRange);
  if (count == 0)
    return current;
  LArray<coreaudio::ValueRange> ranges(count);
  if (coreaudio::GetPropertyData(id, address, &size, ranges.data) != coreaudio::kNoErr ||
      size / sizeof(coreaudio::ValueRange) == 0)
    return current;
  const uint64_t read = size / sizeof(coreaudio::ValueRange);
  // A minimum that does not fit uint32_t becomes 0, which the code below treats as no rate.
  auto lowest = [&](uint64_t i) {
    double low = ranges[i].minimum;
    return low >= 0 && low <= 4294967295.0 ? static_cast<uint32_t>(low) : 0u;
  };
  uint32_t chosen = 0;
  bool found = false;
  for (uint64_t i = 0; i < read && !found; ++i) {
    // The sign is tested first because a negative wish would turn into a huge number in the cast.
    if (wantedHz <= 0 || lowest(i) >= static_cast<uint32_t>(wantedHz)) {
      chosen = lowest(i);
      found = true;
    }
  }
  if (!found || chosen == 0)
    chosen = lowest(read - 1);
  return chosen != 0 ? chosen : current;
}

uint32_t SetInputNominalRate(LSoundRecordDevice device, uint32_t rateHz) {
  const uint32_t current = GetInputNominalRate(device);
  // No set call when the rate already fits, so this also succeeds on a device whose rate cannot be
  // changed.
  if (current == rateHz)
    return rateHz;
  uint32_t id;
  const coreaudio::PropertyAddress address{coreaudio::kPropertyNominalSampleRate,
                                           coreaudio::Scope::kInput, coreaudio::kElementMain};
  bool settable = false;
  if (!RecordDeviceId(device, &id) ||
      coreaudio::IsPropertySettable(id, address, &settable) != coreaudio::kNoErr || !settable)
    return current;
  const double wanted = rateHz;
  (void)coreaudio::SetPropertyData(id, address, sizeof wanted, &wanted);
  // Whether or not the set call succeeded, the device runs at what it now reports.
  return GetInputNominalRate(device);
}
