#pragma once

#include <cstdint>

#include "platform/hotkeys/hot_keys.h"

// What a registered system-wide hot key calls when it is pressed and released.
class LHotKeyHandler {
 public:
  virtual ~LHotKeyHandler() = default;
  virtual void Pressed(uint32_t hotKeyId) = 0;
  virtual void Released(uint32_t hotKeyId) = 0;
};

// The table of registered hot keys that hot-key events are dispatched to. Registering the keys
// with the system belongs to the key-capture code; this only dispatches. Main thread only.
void AddHotKeyHandler(uint32_t hotKeyId, LHotKeyHandler* handler);
void RemoveHotKeyHandler(uint32_t hotKeyId);
// Calls Pressed (kind 5) or Released (kind 6) of the handler registered for the event's hot-key
// id; other classes and unknown ids are ignored. Always answers kEventNotHandledErr so that other
// handlers see the event too.
hotkeys::OSStatus HandleHotKeyEvent(const hotkeys::HotKeyEvent& event);
// Installs HandleHotKeyEvent for the pressed and released kinds (once).
void InstallHotKeyEventHandler();
