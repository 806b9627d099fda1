/*
 * Turns a key into a command for a window by comparing the whole 32-bit code, modifier bits
 * included; the Caps Lock and shifted flags play no part. The caller's table is searched first,
 * then the built-in shortcuts, then the special cases in the switch, and the first hit ends the
 * search.
 */
#include "gui/keys/key_to_command_map.h"

#include "gui/commands/command_delivery.h"
#include "gui/commands/command_ids.h"
#include "gui/window/mac_window.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/window.h"
#include "platform/appkit/window_constants.h"

namespace {

const LKeyToCommandMap* FindEntry(uint32_t code, const LKeyToCommandMap* table, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (table[i].key.code == code)
      return &table[i];
  }
  return nullptr;
}

bool SendEntryCommand(LMacWindow* window,
                      uint32_t code,
                      const LKeyToCommandMap* table,
                      size_t count) {
  const LKeyToCommandMap* entry = FindEntry(code, table, count);
  if (!entry)
    return false;
  SendCommandToWindow(window, entry->command);
  return true;
}

// A window without a view, or whose view is in no native window, counts as not modal.
bool IsModalPanel(const LMacWindow* window) {
  const appkit::View* view = window->GetView();
  const appkit::Window* native = view ? view->GetWindow() : nullptr;
  return native && native->Level() == appkit::kModalPanelWindowLevel;
}

}  // namespace

bool LKeyToCommandMap::Translate(LMacWindow* window,
                                 const LKey& key,
                                 const LKeyToCommandMap* table,
                                 size_t count) {
  if (!window)
    return false;
  // The table goes first so that a window can give a built-in shortcut a command of its own.
  if (SendEntryCommand(window, key.code, table, count))
    return true;
  struct BuiltIn {
    uint32_t code;
    uint32_t command;
  };
  // Each code is modifier bits plus an upper-case character: 0x00090048 is Option (0x00080000) and
  // Command (0x00010000) with 'H' (0x48).
  static constexpr BuiltIn kBuiltIns[] = {
      {0x0001002C, kCommandSettings},    {0x00010048, kCommandHide},
      {0x00090048, kCommandHideOthers},  {0x0001004D, kCommandMinimize},
      {0x0009004D, kCommandMinimizeAll}, {0x00010051, kCommandQuit},
      {0x00010057, kCommandCancel},
  };
  for (const BuiltIn& builtIn : kBuiltIns) {
    if (builtIn.code == key.code) {
      SendCommandToWindow(window, builtIn.command);
      return true;
    }
  }
  switch (key.code) {
    case 0x0003002F:  // Command-? (Command-Shift-/)
      window->OnHelp(kCommandHelp);
      return true;
    case kKeyDelete:
      // Plain Delete had no entry of its own by this point, so the Command form's entry is tried;
      // with neither, the key stays unhandled.
      return SendEntryCommand(window, kKeyCommandDelete, table, count);
    case kKeyCommandDelete:
      return SendEntryCommand(window, kKeyDelete, table, count);
    case kKeyEscape:
      if (!IsModalPanel(window))
        return false;
      SendCommandToWindow(window, kCommandCancel);
      return true;
    default:
      return false;
  }
}
