#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/hotkeys/hot_keys.h"

namespace hotkeys {

class X11HotKeyGrabs;

// The process's hot keys: registrations, handlers, and the dispatch of pressed and released
// events with each registration's id. A pressed key stays active until its key is let go, so a
// held key gives a pressed event for each press the server repeats and one released event, even
// when the modifiers were let go first. Uses the X11 grabs when the window system back end runs
// at the time of the first registration, the table alone otherwise. One per process; main thread.
class HotKeyCenter {
 public:
  static HotKeyCenter& Shared();

  EventHandlerRef InstallHandler(const std::vector<EventTypeSpec>& types, EventHandler handler);
  void RemoveHandler(EventHandlerRef ref);
  OSStatus Register(uint32_t keyCode, uint32_t modifiers, EventHotKeyID id, EventHotKeyRef* out);
  OSStatus Unregister(EventHotKeyRef ref);

  // From the key source (the X grabs, or the simulation): a press of a registered key (again for
  // each press the server repeats) and the release of a key by its virtual key code.
  void KeyPressed(EventHotKeyRef ref);
  void KeyReleased(uint16_t keyCode);
  // Whether the key (virtual key code) was pressed as a hot key and not yet released.
  bool IsHeld(uint16_t keyCode) const { return active_.count(keyCode) != 0; }
  // The registration whose key and modifiers these are; 0 for none.
  EventHotKeyRef Find(uint32_t keyCode, uint32_t modifiers) const;

  size_t RegistrationCountForTesting() const { return registrations_.size(); }

 private:
  struct Registration {
    uint32_t keyCode;
    uint32_t modifiers;
    EventHotKeyID id;
  };
  struct Handler {
    EventHandlerRef ref;
    std::vector<EventTypeSpec> types;
    std::shared_ptr<EventHandler> handler;
  };

  HotKeyCenter() = default;
  void Dispatch(uint32_t kind, EventHotKeyID id);

  std::map<EventHotKeyRef, Registration> registrations_;
  EventHotKeyRef nextRef_ = 1;
  std::vector<Handler> handlers_;
  EventHandlerRef nextHandler_ = 1;
  // Keys held down now (virtual key code -> id of the hot key they pressed).
  std::map<uint16_t, EventHotKeyID> active_;
  std::unique_ptr<X11HotKeyGrabs> grabs_;
  bool sourceChosen_ = false;
};

}  // namespace hotkeys
