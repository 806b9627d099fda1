/*
 * Lists the audio devices that have streams on one side of the hardware and finds one of them by
 * number. EnumerateAudioDevices asks the system object for the device ids, checks an id for
 * streams and appends a node with its name and UID. NthNumberedDevice walks such a list and counts
 * just the nodes with an identifier, so an index can differ from a position in the list.
 */
#include "audio/playback/sound_devices_enumeration.h"

#include "platform/coreaudio/audio_object.h"

namespace {

constexpr uint32_t kIdBytes = sizeof(coreaudio::AudioObjectId);

// Reads a text property of `device` into `out` (260 bytes).
bool ReadDeviceText(coreaudio::AudioObjectId device, uint32_t selector, LShortString* out) {
  const coreaudio::PropertyAddress address{selector, coreaudio::Scope::kGlobal,
                                           coreaudio::kElementMain};
  // On entry the buffer's capacity; the call writes back the size it used.
  uint32_t size = LShortString::kSize;
  return coreaudio::GetPropertyData(device, address, &size, out->Data()) == coreaudio::kNoErr;
}

}  // namespace

uint32_t EnumerateAudioDevices(coreaudio::Scope scope, AudioDeviceList* list) {
  list->Clear();
  const coreaudio::PropertyAddress devicesAddress{
      coreaudio::kPropertyDevices, coreaudio::Scope::kGlobal, coreaudio::kElementMain};
  uint32_t size = 0;
  if (coreaudio::GetPropertyDataSize(coreaudio::kAudioObjectSystem, devicesAddress, &size) !=
          coreaudio::kNoErr ||
      size < kIdBytes)
    return 0;
  uint64_t count = size / kIdBytes;
  LArray<coreaudio::AudioObjectId> ids(count);
  size = static_cast<uint32_t>(count * kIdBytes);
  if (coreaudio::GetPropertyData(coreaudio::kAudioObjectSystem, devicesAddress, &size, ids.data) !=
      coreaudio::kNoErr)
    return 0;
  // The second call may deliver fewer ids than the first announced, as devices can go in between,
  // so the count follows the size written back.
  count = size / kIdBytes;

  uint32_t listed = 0;
  // Points at the link to fill next, so the first node needs no special case.
  AudioDeviceNode** tail = &list->head;
  const coreaudio::PropertyAddress streamsAddress{coreaudio::kPropertyStreams, scope,
                                                  coreaudio::kElementMain};
  for (uint64_t i = 0; i < count; ++i) {
    uint32_t streamBytes = 0;
    if (coreaudio::GetPropertyDataSize(ids[i], streamsAddress, &streamBytes) != coreaudio::kNoErr)
      break;
    if (streamBytes < kIdBytes)
      continue;  // nothing on this side
    auto* node = new AudioDeviceNode;
    node->id = ids[i];
    if (!ReadDeviceText(ids[i], coreaudio::kPropertyName, &node->name) ||
        !ReadDeviceText(ids[i], coreaudio::kPropertyUid, &node->identifier)) {
      delete node;
      break;
    }
    *tail = node;
    tail = &node->next;
    ++listed;
  }
  return listed;
}

const AudioDeviceNode* NthNumberedDevice(const AudioDeviceList& list, int32_t index) {
  if (index < 0)
    return nullptr;
  for (const AudioDeviceNode* device = list.head; device; device = device->next) {
    if (device->identifier.IsEmpty())
      continue;
    // With index 1 the first numbered device lowers it to 0 and the second one matches.
    if (index-- == 0)
      return device;
  }
  return nullptr;
}
