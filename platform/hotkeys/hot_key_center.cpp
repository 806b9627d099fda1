/*
 * Keeps the table of hot keys and the list of handlers, and turns key presses and releases into
 * events for those handlers. Register checks the key, looks for a duplicate and, with an X
 * connection, takes the grab before it stores anything. KeyPressed marks the key active and
 * dispatches; KeyReleased takes the mark away and dispatches the release with the id kept from the
 * press.
 */
#include "platform/hotkeys/hot_key_center.h"

#include <algorithm>

#include "platform/appkit/key_codes.h"
#include "platform/appkit/main_thread.h"
#include "platform/hotkeys/hot_key_grabs_x11.h"
#include "platform/x11/x11_connection.h"

namespace hotkeys {

HotKeyCenter& HotKeyCenter::Shared() {
  APPKIT_CHECK_MAIN_THREAD();
  // The center is not deleted, so neither its destructor nor that of the grabs runs at exit.
  static HotKeyCenter* const center = new HotKeyCenter();
  return *center;
}

EventHandlerRef HotKeyCenter::InstallHandler(const std::vector<EventTypeSpec>& types,
                                             EventHandler handler) {
  const EventHandlerRef ref = nextHandler_++;
  handlers_.push_back(Handler{ref, types, std::make_shared<EventHandler>(std::move(handler))});
  return ref;
}

void HotKeyCenter::RemoveHandler(EventHandlerRef ref) {
  std::erase_if(handlers_, [ref](const Handler& h) { return h.ref == ref; });
}

EventHotKeyRef HotKeyCenter::Find(uint32_t keyCode, uint32_t modifiers) const {
  for (const auto& [ref, r] : registrations_)
    if (r.keyCode == keyCode && r.modifiers == modifiers)
      return ref;
  return 0;
}

OSStatus HotKeyCenter::Register(uint32_t keyCode,
                                uint32_t modifiers,
                                EventHotKeyID id,
                                EventHotKeyRef* out) {
  if (out)
    *out = 0;
  if (keyCode >= appkit::kKeyCodeCount || appkit::EvdevCodeForKeyCode(keyCode) < 0)
    return kEventHotKeyInvalidErr;
  if (Find(keyCode, modifiers))
    return kEventHotKeyExistsErr;
  if (!sourceChosen_) {
    // Set before the connection is looked up, so the choice is made once: with no connection at
    // this point, later registrations use the table alone too.
    sourceChosen_ = true;
    if (appkit::X11Connection* connection = appkit::X11Connection::Main())
      grabs_ = std::make_unique<X11HotKeyGrabs>(*connection, *this);
  }
  const EventHotKeyRef ref = nextRef_++;
  // A refused grab stores nothing but has used up its number: if 3 is refused, the next attempt
  // gets 4.
  if (grabs_ && !grabs_->Grab(ref, keyCode, modifiers))
    return kEventHotKeyExistsErr;
  registrations_[ref] = Registration{keyCode, modifiers, id};
  if (out)
    *out = ref;
  return kNoErr;
}

OSStatus HotKeyCenter::Unregister(EventHotKeyRef ref) {
  auto it = registrations_.find(ref);
  if (it == registrations_.end())
    return kParamErr;
  if (grabs_)
    grabs_->Ungrab(ref);
  registrations_.erase(it);
  return kNoErr;
}

void HotKeyCenter::KeyPressed(EventHotKeyRef ref) {
  auto it = registrations_.find(ref);
  if (it == registrations_.end())
    return;
  const Registration registration = it->second;
  // The id is copied, so the release is still reported when the hot key is unregistered while
  // held.
  active_[static_cast<uint16_t>(registration.keyCode)] = registration.id;
  Dispatch(kEventHotKeyPressed, registration.id);
}

void HotKeyCenter::KeyReleased(uint16_t keyCode) {
  auto it = active_.find(keyCode);
  if (it == active_.end())
    return;
  const EventHotKeyID id = it->second;
  // Erased before the dispatch, so a handler that asks IsHeld gets false for this key.
  active_.erase(it);
  Dispatch(kEventHotKeyReleased, id);
}

void HotKeyCenter::Dispatch(uint32_t kind, EventHotKeyID id) {
  const HotKeyEvent event(kEventClassKeyboard, kind, id);
  // The newest handler first; the first that does not pass the event on ends the dispatch.
  std::vector<Handler> handlers = handlers_;
  for (auto it = handlers.rbegin(); it != handlers.rend(); ++it) {
    const bool wants = std::any_of(it->types.begin(), it->types.end(), [&](const EventTypeSpec& t) {
      return t.eventClass == event.Class() && t.eventKind == event.Kind();
    });
    // The loop walks a copy because a handler may install or remove handlers as it runs. This look
    // at the live list skips one removed meanwhile.
    const bool installed = std::any_of(handlers_.begin(), handlers_.end(),
                                       [&](const Handler& h) { return h.ref == it->ref; });
    if (!wants || !installed)
      continue;
    if ((*it->handler)(event) != kEventNotHandledErr)
      return;
  }
}

}  // namespace hotkeys
