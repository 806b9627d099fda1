/*
 * Remembers an input gain per device UID and channel for the life of the process. Both calls turn
 * the record into a UID first, then take the table's lock and search the list; a pair without an
 * entry reads as 0 dB. Because the UID is the key, a gain stays with its device when the numbering
 * changes, and index -1 shares the entries of whichever device is the default at that moment.
 */
#include <cstring>

#include "audio/playback/sound_devices.h"
#include "core/threads/lock_object.h"

namespace {

// One remembered input gain: a device (by UID) and channel.
struct InputGainNode {
  InputGainNode* next = nullptr;
  LShortString identifier;
  uint32_t channel = 0;
  LdB<signed char> gain = 0;
};

// The process-wide gain table; lives as long as the process.
struct InputGainTable {
  LLockObject lock;
  LList<InputGainNode> entries;
};

// Created on the first call, which C++ makes thread-safe, and never deleted, so it stays usable
// during program exit.
InputGainTable& Table() {
  static InputGainTable* const table = new InputGainTable;
  return *table;
}

// The UID of the record's device: the default input's for index -1.
void RecordIdentifier(const LSoundRecordDevice& device, LShortString* identifier) {
  identifier->Clear();
  if (device.deviceIndex == -1) {
    // Not used afterwards, but the call writes through the pointer in either outcome.
    int32_t index;
    GetDefaultAudioInputDevice(&index, identifier->Data());
  } else {
    GetAudioInputDevice(device.deviceIndex, nullptr, identifier->Data(), nullptr);
  }
}

// The caller must hold the table's lock, also while it uses the returned node.
InputGainNode* FindLocked(InputGainTable& table, const LShortString& identifier, uint32_t channel) {
  for (InputGainNode* node = table.entries.head; node; node = node->next) {
    if (node->channel == channel && strcmp(node->identifier, identifier) == 0)
      return node;
  }
  return nullptr;
}

}  // namespace

LdB<signed char> GetInputGain(LSoundRecordDevice device) {
  LShortString identifier;
  RecordIdentifier(device, &identifier);
  InputGainTable& table = Table();
  LAutoLock hold(table.lock);
  const InputGainNode* node =
      FindLocked(table, identifier, static_cast<uint32_t>(device.firstChannel));
  return node ? node->gain : LdB<signed char>{0};
}

void SetInputGain(LSoundRecordDevice device, LdB<signed char> gain) {
  LShortString identifier;
  RecordIdentifier(device, &identifier);
  const uint32_t channel = static_cast<uint32_t>(device.firstChannel);
  InputGainTable& table = Table();
  LAutoLock hold(table.lock);
  if (InputGainNode* node = FindLocked(table, identifier, channel)) {
    node->gain = gain;
    return;
  }
  auto* added = new InputGainNode;
  added->identifier.Copy(identifier);
  added->channel = channel;
  added->gain = gain;
  InputGainNode** tail = &table.entries.head;
  while (*tail)
    tail = &(*tail)->next;
  *tail = added;
}
