#include "app/preferences/hot_key_commands.h"

#include <array>
#include <string>

#include "core/settings/hot_key_store.h"
#include "core/settings/settings_key.h"
#include "core/settings/settings_registry.h"
#include "core/system/open_url.h"

const char* const kHotKeyCommandNames[kHotKeyCommandCount] = {
    "Open Tarvel Transcription",
    "Minimize Tarvel Transcription",
    "Play",
    "Stop",
    "Go to start",
    "Go to end",
    "Rewind",
    "Fast Forward",
    "Play Real Speed",
    "Play Slow Speed",
    "Play Fast Speed",
    "Copy Time",
    "Copy Sender Name",
    "Copy Sender Email",
    "Copy Sender Details",
    "Done",
    "Set Bookmark",
    "Open Bookmark List",
    "Go to Previous Bookmark",
    "Go to Next Bookmark",
    "Volume Up",
    "Volume Down",
    "Step back 5s",
    "Step forward 5s",
    "Play (With Pausing)",
    "Hide/Show Control Window",
    "Copy System Time",
    "Copy System Date",
    "Previous dictation",
    "Next dictation",
    "Reset playback speed (100%)",
    "Decrease playback speed (-5%)",
    "Increase playback speed (+5%)",
    "Copy Duration",
};

namespace {

struct DefaultHotKey {
  uint32_t key;  // LKey code
  int command;   // hot-key command index
};
constexpr int kDefaultHotKeyCount = 7;

// The defaults: function keys alone, as the system's virtual key codes in bits 24-29 of the key
// code (no character, modifier or letter flag). Built on first use.
const std::array<DefaultHotKey, kDefaultHotKeyCount>& DefaultHotKeys() {
  static const std::array<DefaultHotKey, kDefaultHotKeyCount> table = [] {
    struct {
      uint32_t virtualKey;
      int command;
    } const keys[kDefaultHotKeyCount] = {
        {0x61, 9},   // F6: Play Slow Speed
        {0x63, 10},  // F3: Play Fast Speed
        {0x65, 2},   // F9: Play
        {0x76, 3},   // F4: Stop
        {0x62, 6},   // F7: Rewind
        {0x64, 7},   // F8: Fast Forward
        {0x60, 8},   // F5: Play Real Speed
    };
    std::array<DefaultHotKey, kDefaultHotKeyCount> built{};
    for (int n = 0; n < kDefaultHotKeyCount; ++n)
      built[n] = {keys[n].virtualKey << 24, keys[n].command};
    return built;
  }();
  return table;
}

}  // namespace

void WriteDefaultHotKeys() {
  const SettingsKey base = HotKeySettingsKey();
  const std::array<DefaultHotKey, kDefaultHotKeyCount>& table = DefaultHotKeys();
  for (int n = 0; n < kDefaultHotKeyCount; ++n)
    HotKeyStore::Write(n, table[n].command, table[n].key);
  SettingsRegistry::SetString(base.root, base.path, "MaxID",
                              std::to_string(kDefaultHotKeyCount).c_str());
}

void SyncFunctionKeySetting() {
  const int option = RunKeyboardSettingsScript("get_checkbox_status");
  SettingsRegistry::SetUserString("Settings", "KeyboardSettingsSystemWideHotkeysOption",
                                  std::to_string(option).c_str());
  if (option == 0)
    (void)RunKeyboardSettingsScript("set_checkbox_status");
}
