/*
 * Passes hot-key events on to handlers by id. InstallHotKeyEventHandler hooks HandleHotKeyEvent
 * into the application's events; for a hot-key event it reads the id, looks it up in the one list
 * shared by adding, removing and dispatching, and calls the handler. The list has no lock: it
 * belongs to the main thread, which each entry point checks.
 */
#include "gui/keys/hot_key_dispatch.h"

#include <vector>

#include "platform/appkit/main_thread.h"

namespace {

struct Registration {
  uint32_t id;
  LHotKeyHandler* handler;
};

std::vector<Registration>& Registrations() {
  static std::vector<Registration> list;
  return list;
}

LHotKeyHandler* HandlerFor(uint32_t id) {
  for (const Registration& r : Registrations()) {
    if (r.id == id)
      return r.handler;
  }
  return nullptr;
}

}  // namespace

void AddHotKeyHandler(uint32_t hotKeyId, LHotKeyHandler* handler) {
  APPKIT_CHECK_MAIN_THREAD();
  // Keeps the bare pointer, so the handler must be removed before it is destroyed.
  Registrations().push_back({hotKeyId, handler});
}

void RemoveHotKeyHandler(uint32_t hotKeyId) {
  APPKIT_CHECK_MAIN_THREAD();
  // Removes every entry with the id; while there are several, HandlerFor finds the one added
  // first.
  std::erase_if(Registrations(), [hotKeyId](const Registration& r) { return r.id == hotKeyId; });
}

hotkeys::OSStatus HandleHotKeyEvent(const hotkeys::HotKeyEvent& event) {
  APPKIT_CHECK_MAIN_THREAD();
  hotkeys::EventHotKeyID id;
  if (event.Class() != hotkeys::kEventClassKeyboard ||
      event.GetParameter(hotkeys::kEventParamDirectObject, hotkeys::kTypeEventHotKeyID, &id) !=
          hotkeys::kNoErr) {
    return hotkeys::kEventNotHandledErr;
  }
  // The search is over before the call, so a handler may add or remove entries.
  if (LHotKeyHandler* handler = HandlerFor(id.id)) {
    if (event.Kind() == hotkeys::kEventHotKeyPressed)
      handler->Pressed(id.id);
    else if (event.Kind() == hotkeys::kEventHotKeyReleased)
      handler->Released(id.id);
  }
  return hotkeys::kEventNotHandledErr;
}

void InstallHotKeyEventHandler() {
  APPKIT_CHECK_MAIN_THREAD();
  static bool installed = false;
  if (installed)
    return;
  installed = true;
  hotkeys::InstallApplicationEventHandler(
      {{hotkeys::kEventClassKeyboard, hotkeys::kEventHotKeyPressed},
       {hotkeys::kEventClassKeyboard, hotkeys::kEventHotKeyReleased}},
      HandleHotKeyEvent);
}
