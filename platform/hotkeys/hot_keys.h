#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace hotkeys {

// System-wide hot keys: a key with modifiers that reaches the program while any application has
// the focus, reported as keyboard-class events to the installed handlers. On X11 each key is a
// passive grab on the root window; without a display the keys are kept in a table that tests
// press through SimulateHotKeyForTesting. Main thread.

using OSStatus = int32_t;
constexpr OSStatus kNoErr = 0;
constexpr OSStatus kParamErr = -50;
constexpr OSStatus kEventParameterNotFoundErr = -9870;
constexpr OSStatus kEventNotHandledErr = -9874;
constexpr OSStatus kEventHotKeyExistsErr = -9878;
constexpr OSStatus kEventHotKeyInvalidErr = -9879;

// A four-character code ('keyb') as the number the platform uses for it.
constexpr uint32_t FourCharCode(const char (&code)[5]) {
  return (static_cast<uint32_t>(static_cast<unsigned char>(code[0])) << 24) |
         (static_cast<uint32_t>(static_cast<unsigned char>(code[1])) << 16) |
         (static_cast<uint32_t>(static_cast<unsigned char>(code[2])) << 8) |
         static_cast<uint32_t>(static_cast<unsigned char>(code[3]));
}

// Event class and kinds of hot-key events, and the parameter that carries the hot key's id.
constexpr uint32_t kEventClassKeyboard = FourCharCode("keyb");
constexpr uint32_t kEventHotKeyPressed = 5;
constexpr uint32_t kEventHotKeyReleased = 6;
constexpr uint32_t kEventParamDirectObject = FourCharCode("----");
constexpr uint32_t kTypeEventHotKeyID = FourCharCode("hkid");

// Modifier bits of a hot key.
constexpr uint32_t kCmdKey = 0x100;
constexpr uint32_t kShiftKey = 0x200;
constexpr uint32_t kAlphaLock = 0x400;
constexpr uint32_t kOptionKey = 0x800;
constexpr uint32_t kControlKey = 0x1000;

// Identifies a registration: the registering program's signature and its own number.
struct EventHotKeyID {
  uint32_t signature = 0;
  uint32_t id = 0;
  bool operator==(const EventHotKeyID&) const = default;
};

struct EventTypeSpec {
  uint32_t eventClass;
  uint32_t eventKind;
};

// One hot-key event as a handler receives it.
class HotKeyEvent {
 public:
  HotKeyEvent(uint32_t eventClass, uint32_t kind, EventHotKeyID hotKeyId)
      : class_(eventClass), kind_(kind), hotKeyId_(hotKeyId) {}
  uint32_t Class() const { return class_; }
  uint32_t Kind() const { return kind_; }
  // The direct-object parameter of type 'hkid'; kEventParameterNotFoundErr for any other.
  OSStatus GetParameter(uint32_t name, uint32_t type, EventHotKeyID* out) const;

 private:
  uint32_t class_;
  uint32_t kind_;
  EventHotKeyID hotKeyId_;
};

// A handler answers kEventNotHandledErr to let the next handler see the event.
using EventHandler = std::function<OSStatus(const HotKeyEvent& event)>;
using EventHandlerRef = uint64_t;
// 0 is no registration.
using EventHotKeyRef = uint64_t;

// Installs a handler for the listed event types on the application; handlers installed later
// see an event first.
EventHandlerRef InstallApplicationEventHandler(const std::vector<EventTypeSpec>& types,
                                               EventHandler handler);
void RemoveEventHandler(EventHandlerRef handler);

// Registers a virtual key code with hot-key modifiers (kCmdKey ...). kEventHotKeyExistsErr when
// this program or another client holds the combination already, kEventHotKeyInvalidErr for a key
// code without a key.
OSStatus RegisterEventHotKey(uint32_t keyCode,
                             uint32_t modifiers,
                             EventHotKeyID hotKeyId,
                             EventHotKeyRef* outRef);
// Removes the registration (and its grab); kParamErr for an unknown reference.
OSStatus UnregisterEventHotKey(EventHotKeyRef ref);

// Without a display: the user pressing (or letting go of) the key with the modifiers, as the
// server would report it. Ignored when the X11 back end runs.
void SimulateHotKeyForTesting(uint32_t keyCode, uint32_t modifiers, bool pressed);

}  // namespace hotkeys
