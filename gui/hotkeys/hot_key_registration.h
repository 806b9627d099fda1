#pragma once

#include <cstdint>

#include "gui/keys/key.h"
#include "platform/hotkeys/hot_keys.h"

class LHotKeyHandler;

// The signature of the program's system-wide hot keys.
constexpr uint32_t kHotKeySignature = hotkeys::FourCharCode("oTRV");

// One system-wide hot key registered for an owner; the list runs newest first.
struct HotKeyIDList {
  HotKeyIDList* next = nullptr;
  const void* owner = nullptr;
  uint32_t id = 0;
  uint32_t serial = 0;
  hotkeys::EventHotKeyRef ref = 0;
  LKey key;
};

// The user's hot keys (HotKeyStore, core/settings/hot_key_store.h) registered as system-wide hot
// keys. Main thread only.
class LHotKeys {
 public:
  // Registers every existing entry below "MaxID" for the window, with the entry's ordinal among
  // the existing entries as its id; an entry whose key is 0 keeps its ordinal but is not
  // registered. The window's Pressed and Released get the id when the key goes down and up.
  static void Register(LHotKeyHandler* window);
  // Removes every registration of the window.
  static void Unregister(LHotKeyHandler* window);

  // Registers one key for the owner under the id, replacing the owner's registration of that id;
  // nothing (kNoErr) for key 0. The platform key is bits 24-31 of the code or, when they are 0,
  // the key that types the character (bits 0-15) on the current keyboard layout; the platform
  // modifiers are the key's modifier bits moved down by 8. A failed registration keeps no node.
  static hotkeys::OSStatus RegisterHotKey(const void* owner, uint32_t id, const LKey& key);
  // Removes the owner's registration of the id; false when it had none.
  static bool UnregisterHotKey(const void* owner, uint32_t id);
  // The registrations, newest first.
  static const HotKeyIDList* List();
};
