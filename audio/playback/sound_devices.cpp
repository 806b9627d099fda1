/*
 * Translates between the small output device numbers and the platform's ids, UIDs and names.
 * Number 0 is answered without a listing, while other numbers are resolved against a list built
 * afresh for the call. A number can therefore mean another device once the set of devices changes.
 */
#include "audio/playback/sound_devices.h"

#include <strings.h>

#include <cstring>

#include "audio/playback/sound_devices_enumeration.h"
#include "platform/coreaudio/audio_object.h"

namespace {

// The number-th numbered output device (from 1); null when there is none.
const AudioDeviceNode* NumberedOutputDevice(const AudioDeviceList& list, int32_t number) {
  if (number < 1)
    return nullptr;
  // Numbers count from 1 but the lookup counts from 0, so number 1 asks for entry 0.
  return NthNumberedDevice(list, number - 1);
}

}  // namespace

void ListAudioOutputDevices(AudioDeviceList* list) {
  EnumerateAudioDevices(coreaudio::Scope::kOutput, list);
}

uint32_t CountAudioOutputDevices() {
  AudioDeviceList list;
  return 1 + EnumerateAudioDevices(coreaudio::Scope::kOutput, &list);
}

uint32_t AudioOutputDeviceId(int32_t number) {
  if (number == 0) {
    coreaudio::AudioObjectId device = coreaudio::kAudioObjectUnknown;
    uint32_t size = sizeof device;
    const coreaudio::PropertyAddress address{coreaudio::kPropertyDefaultOutputDevice,
                                             coreaudio::Scope::kGlobal, coreaudio::kElementMain};
    // The size goes in as the buffer's capacity and comes back as the bytes delivered; an answer
    // of another length is not taken as an id.
    if (coreaudio::GetPropertyData(coreaudio::kAudioObjectSystem, address, &size, &device) !=
            coreaudio::kNoErr ||
        size != sizeof device)
      return 0;
    return device;
  }
  AudioDeviceList list;
  ListAudioOutputDevices(&list);
  const AudioDeviceNode* device = NumberedOutputDevice(list, number);
  return device ? device->id : kNoAudioDevice;
}

int32_t FindAudioOutputDevice(const char* text) {
  if (!text || strcmp(text, kDefaultPlaybackDeviceName) == 0)
    return 0;
  AudioDeviceList list;
  ListAudioOutputDevices(&list);
  int32_t number = 0;
  for (const AudioDeviceNode* device = list.head; device; device = device->next) {
    // Skipped before counting, to keep the numbers in step with the lookup by number: in a list of
    // A, one without UID, and B, B is number 2.
    if (device->identifier.IsEmpty())
      continue;
    ++number;
    if (strcasecmp(device->identifier, text) == 0 || strcasecmp(device->name, text) == 0)
      return number;
  }
  // The same value as the default device, so a caller cannot tell an unknown name from the
  // default.
  return 0;
}

void GetAudioOutputDeviceUid(int32_t number, char* out) {
  if (number == 0) {
    CopyBounded(out, kDefaultPlaybackDeviceName, LShortString::kSize);
    return;
  }
  AudioDeviceList list;
  ListAudioOutputDevices(&list);
  const AudioDeviceNode* device = NumberedOutputDevice(list, number);
  CopyBounded(out, device ? device->identifier.c_str() : "", LShortString::kSize);
}
