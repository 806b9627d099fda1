// The main window's key filter: keys of the whole application reach the window's key handler
// unless a modal window runs or a text field takes them.

#include "app/mainwindow/chrome/main_window.h"
#include "gui/views/key_equivalents.h"
#include "platform/appkit/event.h"
#include "platform/appkit/window.h"

namespace {

// Command, Option and Control.
constexpr uint64_t kShortcutModifiers = 0x1C0000;
static_assert(kShortcutModifiers ==
              (appkit::kCommandModifier | appkit::kOptionModifier | appkit::kControlModifier));

// A key that is only a modifier: no character and no virtual key.
bool IsModifierOnly(const LKey& key) {
  return (key.code & ~kKeyModifierMask) == 0;
}

}  // namespace

bool LMainWindow::FilterKeyEvent(appkit::Event& event) {
  appkit::Application& app = appkit::Application::Shared();
  if (app.ModalWindow())
    return true;
  // The context-menu key opens the window's menu of what has the keyboard, from the notes too.
  if (event.Type() == appkit::EventType::kKeyDown && !event.IsARepeat() &&
      IsContextMenuKey(event) && OnContextMenuKey())
    return false;
  // A focused text control keeps its typed keys and its editing keys (Ctrl+Y redoes in the
  // notes rather than syncing).
  const appkit::Window* keyWindow = app.KeyWindow();
  if (keyWindow && IsTextFirstResponder(*keyWindow) &&
      ((event.ModifierFlags() & kShortcutModifiers) == 0 || IsTextEditingKey(event)))
    return true;
  LKey& current = CurrentKey();
  bool taken = false;
  const appkit::Event* outerKey = filteredKey;
  filteredKey = &event;
  if (event.Type() == appkit::EventType::kKeyDown) {
    current = KeyOfEvent(event);
    const LKey key = current;
    taken = event.IsARepeat() ? keyHandler.OnKeyRepeat(key) : keyHandler.OnKeyDown(key);
    if (!taken && !IsModifierOnly(key))
      taken = keyHandler.OnChar(LKey::Normalize(key));
  } else {
    LKey key = KeyOfEvent(event);
    // The key is up, the modifiers of the last key stay held.
    current.code &= kKeyModifierMask;
    key.code &= ~kKeyModifierMask;
    key.code |= current.code;
    taken = event.IsARepeat() ? keyHandler.OnKeyRepeat(key) : keyHandler.OnKeyUp(key);
  }
  filteredKey = outerKey;
  return !taken;
}
