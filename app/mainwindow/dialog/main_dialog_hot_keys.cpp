// The main window's system-wide hot keys (pressed and released, with the list of held keys), the
// actions of the hot-key indexes, the window's own keys and the shortcut text of a command.

#include <sys/time.h>

#include <cstring>
#include <string>

#include "app/mainwindow/chrome/hot_key_index.h"
#include "app/mainwindow/dialog/dictation_list_view.h"
#include "app/mainwindow/dialog/main_dialog.h"
#include "core/settings/hot_key_store.h"
#include "core/settings/settings_registry.h"
#include "core/time/date_text.h"
#include "gui/byid/control_access.h"
#include "gui/clipboard/clipboard.h"
#include "gui/hotkeys/hot_key_registration.h"
#include "gui/keys/key.h"
#include "gui/keys/key_to_command_map.h"
#include "gui/listview/list_view.h"
#include "platform/appkit/application.h"
#include "platform/appkit/window.h"

namespace {

constexpr uint32_t kLastHotKeyIndex = 33;
constexpr int32_t kSpeedRestartTimer = 10;
constexpr uint32_t kSpeedRestartMs = 500;
constexpr int kSpeedStep = 5;

// Keys of the window, without their modifiers.
constexpr uint32_t kKeyF7 = 0x62000000;
constexpr uint32_t kKeyF8 = 0x64000000;

// While the window itself holds the keyboard (no control has it, as after a click on an empty part
// of the window), the list's own keys (the arrows, Page Up, Page Down, Home and End, with or
// without Shift) move the list's selection as they do when the list has the keyboard. True when
// the key moved it.
bool MovesTheList(MainDialog& dialog, const LKey& key) {
  appkit::Window* native = dialog.window.get();
  if (!native || appkit::Application::Shared().KeyWindow() != native)
    return false;
  const appkit::Responder* first = native->FirstResponder();
  if ((first && first != native) || (key.code & kKeyModifierMask & ~kKeyShiftBit) != 0 ||
      (key.code & kKeyCharacterMask) != 0)
    return false;
  LCocoaListViewImpl* list = GetListViewOfControl(&dialog, kDictationListId);
  if (!list || list->IsHiddenOrHasHiddenAncestor())
    return false;
  const auto virtualKey =
      static_cast<uint16_t>((key.code & kKeyVirtualKeyMask) >> kKeyVirtualKeyShift);
  return list->MoveSelectionForKey(virtualKey, (key.code & kKeyShiftBit) != 0);
}

// The speed a step up or down from `percent` lands on: the next whole multiple of the step (176
// goes to 180 up and 175 down), as the speed slider's arrow keys step.
int SteppedSpeed(int percent, bool up) {
  const int below = percent / kSpeedStep * kSpeedStep;
  if (up)
    return below + kSpeedStep;
  return below == percent ? percent - kSpeedStep : below;
}

int64_t WallClockNowMs() {
  timeval now{};
  gettimeofday(&now, nullptr);
  return int64_t{now.tv_sec} * 1000 + now.tv_usec / 1000;
}

// The date (and time) of now as the program writes them.
std::string CurrentDateText(bool withTime) {
  LShortString date, time;
  FormatDateTime(::time(nullptr), date, time);
  std::string text = date.c_str();
  if (withTime)
    text += std::string(" ") + time.c_str();
  return text;
}

bool HotKeysEnabled() {
  char value[SettingsRegistry::kValueSize] = {};
  SettingsRegistry::GetUserString("Hotkey", "Enabled", "", value);
  return value[0] != '0';
}

// Whether the held list holds the id.
bool IsHeld(const HotKeyIDList* held, uint32_t id) {
  for (; held; held = held->next) {
    if (held->id == id)
      return true;
  }
  return false;
}

// Takes the id's entry out of the held list; false when it was not there.
bool RemoveHeld(HotKeyIDList** list, uint32_t id) {
  for (HotKeyIDList** link = list; *link; link = &(*link)->next) {
    HotKeyIDList* node = *link;
    if (node->id != id)
      continue;
    *link = node->next;
    delete node;
    return true;
  }
  return false;
}

// The hot-key index the store gives the registered id; kNoHotKeyIndex when none.
uint32_t IndexOfHotKey(uint32_t hotKeyId) {
  return HotKeyStore::GetCommandAt(static_cast<int>(hotKeyId));
}

}  // namespace

void MainDialog::Pressed(uint32_t hotKeyId) {
  if (busy)
    return;
  NoteTypistInput();
  const uint32_t index = IndexOfHotKey(hotKeyId);
  if (index == kNoHotKeyIndex)
    return;
  LKey key;
  key.code = HotKeyStore::GetKeyAt(static_cast<int>(hotKeyId));
  // The hot key's press (and each repeat of it) is the keyboard's last key, though the grab keeps
  // it from the window that has the keyboard: while another window (the video preview) has it,
  // the release polling holds the key down until its release, not at its first look.
  CurrentKey().code = key.code;
  if (IsHeld(heldHotKeys, hotKeyId) || !ExecuteHotKeyCommand(index))
    return;
  heldHotKeys = new HotKeyIDList{heldHotKeys, this, hotKeyId, 0, 0, key};
  WatchHeldHotKeys();
}

void MainDialog::Released(uint32_t hotKeyId) {
  const uint32_t index = IndexOfHotKey(hotKeyId);
  if (index == kNoHotKeyIndex)
    return;
  if (index == 6 || index == 7)
    EndWinding();
  (void)RemoveHeld(&heldHotKeys, hotKeyId);
}

bool MainDialog::ExecuteHotKeyCommand(uint32_t hotKeyIndex) {
  if (hotKeyIndex > kLastHotKeyIndex)
    return false;
  BeginTypistCommand();
  switch (hotKeyIndex) {
    case 0:
      ShowAllWindows();
      break;
    case 1:
      if (!miniView)
        MinimizeWindow();
      break;
    case 2:
      lastPlayPressMs = WallClockNowMs();
      Play(false);
      break;
    case 3:
      StopWithBackStep();
      break;
    case 4:
      JumpToStart();
      break;
    case 5:
      JumpToEnd();
      break;
    case 6:
      Rewind();
      break;
    case 7:
      FastForward();
      break;
    case 8:
    case 9:
    case 10:
      lastPlayPressMs = WallClockNowMs();
      PlayAtSpeed(hotKeyIndex == 8   ? PlaySpeed::kNormal
                  : hotKeyIndex == 9 ? PlaySpeed::kSlow
                                     : PlaySpeed::kFast);
      break;
    case 11:
    case 12:
    case 13:
    case 14:
      CopyDictationField(static_cast<int>(hotKeyIndex - 11));
      break;
    case 15:
      (void)DoneSelected();
      break;
    case 16:
      SetBookmark();
      break;
    case 17:
      JumpToBookmark();
      break;
    case 18:
    case 19:
      JumpToAdjacentBookmark(hotKeyIndex == 18 ? 0 : 1);
      break;
    case 20:
      VolumeUp();
      break;
    case 21:
      VolumeDown();
      break;
    case 22:
      JumpBack();
      break;
    case 23:
      JumpForward();
      break;
    case 24:
      pausingPlay = true;
      Play(true);
      break;
    case 25:
      ToggleMiniControl();
      break;
    case 26:
    case 27:
      LClipboard::PutText(CurrentDateText(hotKeyIndex == 26));
      break;
    case 28:
      SelectPreviousDictation();
      return false;
    case 29:
      SelectNextDictation();
      return false;
    case 30:
    case 31:
    case 32:
      ApplySpeed(hotKeyIndex == 30 ? 100
                                   : SteppedSpeed(static_cast<int>(speed), hotKeyIndex == 32));
      SetTimer(kSpeedRestartTimer, kSpeedRestartMs);
      return false;
    case 33:
      CopyDictationField(4);
      break;
  }
  return true;
}

bool MainDialog::OnKeyDown(const LKey& key) {
  if (busy)
    return true;
  if (key.code == kKeyDelete)
    return false;
  if (MovesTheList(*this, key))
    return true;
  // The key map is the installed default key table.
  size_t count = 0;
  const LKeyToCommandMap* keys = KeyMap(&count);
  return keys && LKeyToCommandMap::Translate(this, key, keys, count);
}

bool MainDialog::OnKeyUp(const LKey& key) {
  for (const HotKeyIDList* held = heldHotKeys; held; held = held->next) {
    if (held->key.code != key.code)
      continue;
    const uint32_t id = held->id;
    (void)RemoveHeld(&heldHotKeys, id);
    Released(id);
    return true;
  }
  const uint32_t code = key.code & ~kKeyModifierMask;
  if (code == kKeyF7 || code == kKeyF8 || code == '4' || code == '6') {
    EndWinding();
    return true;
  }
  // The release of an arrow key moves no row: its press moved the list once (MovesTheList).
  return false;
}

void MainDialog::AppendShortcutText(uint32_t command,
                                    const LKeyToCommandMap* keys,
                                    size_t count,
                                    std::string* label) {
  LKey key;
  const uint32_t index = CommandHotKeyIndex(command);
  if (HotKeysEnabled() && index != kNoHotKeyIndex)
    key.code = HotKeyStore::FindByCommand(static_cast<int>(index));
  // A command without a hot key of its own shows the window's key for it.
  for (size_t i = 0; key.code == 0 && keys && i < count; ++i) {
    if (keys[i].command == command)
      key = keys[i].key;
  }
  if (key.code == 0)
    return;
  std::string name;
  LKey::GetDisplayName(key, &name);
  if (!name.empty())
    *label += " (" + name + ")";
}
