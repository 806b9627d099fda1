/*
 * Passes the public hot-key calls on to the one shared HotKeyCenter, and adds the reading of an
 * event's id and a simulated key source for runs without an X connection.
 */
#include "platform/hotkeys/hot_keys.h"

#include "platform/hotkeys/hot_key_center.h"
#include "platform/x11/x11_connection.h"

namespace hotkeys {

OSStatus HotKeyEvent::GetParameter(uint32_t name, uint32_t type, EventHotKeyID* out) const {
  // A null out gives the same error as a wrong name or type, and nothing is written.
  if (name != kEventParamDirectObject || type != kTypeEventHotKeyID || !out)
    return kEventParameterNotFoundErr;
  *out = hotKeyId_;
  return kNoErr;
}

EventHandlerRef InstallApplicationEventHandler(const std::vector<EventTypeSpec>& types,
                                               EventHandler handler) {
  return HotKeyCenter::Shared().InstallHandler(types, std::move(handler));
}

void RemoveEventHandler(EventHandlerRef handler) {
  HotKeyCenter::Shared().RemoveHandler(handler);
}

OSStatus RegisterEventHotKey(uint32_t keyCode,
                             uint32_t modifiers,
                             EventHotKeyID hotKeyId,
                             EventHotKeyRef* outRef) {
  return HotKeyCenter::Shared().Register(keyCode, modifiers, hotKeyId, outRef);
}

OSStatus UnregisterEventHotKey(EventHotKeyRef ref) {
  return HotKeyCenter::Shared().Unregister(ref);
}

void SimulateHotKeyForTesting(uint32_t keyCode, uint32_t modifiers, bool pressed) {
  HotKeyCenter& center = HotKeyCenter::Shared();
  if (appkit::X11Connection::Main())
    return;
  if (!pressed) {
    // Modifiers play no part in a release, since the center tracks held keys by key code alone.
    center.KeyReleased(static_cast<uint16_t>(keyCode));
    return;
  }
  // Find gives 0 for an unknown pair and the press is dropped. A press with kCmdKey and kShiftKey
  // (0x300) does not match a registration with kCmdKey (0x100) alone.
  if (EventHotKeyRef ref = center.Find(keyCode, modifiers))
    center.KeyPressed(ref);
}

}  // namespace hotkeys
