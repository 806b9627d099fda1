#pragma once

#include <cstdint>

// No hot-key index: the command is run by no hot key.
constexpr uint32_t kNoHotKeyIndex = 0xFFFFFFFF;

// The index of the user's hot-key command (0 to 33, as the hot-key store keeps it under
// "Command") that runs the same action as the main window's command; kNoHotKeyIndex for every
// command that no hot key runs. Any thread.
uint32_t HotKeyIndexOfCommand(uint32_t command);

// The key code of the user's hot key for the main window's command: the hot-key store's key for
// the command's hot-key index; 0 when the command has no index or no key is stored for it. It does
// not look at "Hotkey"/"Enabled": callers that show keys check that themselves (the menu builder
// does). This is what the main window's TranslateHotKey answers (above 0: a key), so that menu
// items and tool tips show the user's keys. Any thread (reads the settings afresh).
uint32_t UserHotKeyOfCommand(uint32_t command);
