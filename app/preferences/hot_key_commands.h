#pragma once

#include <cstdint>

// The hot-key commands by index, as the hot-key store keeps them under "Command": the names the
// Hot-Keys page shows and offers. The main window carries the commands out by the same index.
inline constexpr int kHotKeyCommandCount = 34;
extern const char* const kHotKeyCommandNames[kHotKeyCommandCount];

// Writes the default set of seven hot keys as entries 0 to 6 of the hot-key store, then its
// "MaxID" "7". Entries 7 and above that the user set up earlier stay in the store. Main thread.
void WriteDefaultHotKeys();

// Reads the system option that makes F1, F2 ... standard function keys (the keyboard-settings
// script's "get_checkbox_status"), keeps it as "Settings" "KeyboardSettingsSystemWideHotkeysOption"
// ("%d", -1 when it could not be read) and, when it is off (0), turns it on. Main thread.
void SyncFunctionKeySetting();
