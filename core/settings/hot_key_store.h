#pragma once

#include <cstdint>

// The user's hot keys, kept below HotKeySettingsKey() (settings_key.h): "MaxID" (every entry
// index is below it) and one key per entry named by its decimal index, holding "Command" (the
// hot-key command index) and "Key" (the LKey code). Deleted entries are missing and skipped.
// Reads the current user's settings afresh on every call; any thread.
class HotKeyStore {
 public:
  // The "Key" of the first existing entry (in index order) whose "Command" is `command`; 0 when
  // none.
  static uint32_t FindByCommand(int command);
  // "MaxID": every entry index is below it; 0 when missing.
  static int MaxId();
  // The "Key" of the n-th existing entry, counting from 0; 0 when there is none.
  static uint32_t GetKeyAt(int n);
  // The "Command" of the n-th existing entry (0 when it has none); all ones when there is no
  // n-th entry.
  static uint32_t GetCommandAt(int n);
  // The "Key" of entry `entry` (its index); 0 when it is empty or missing.
  static uint32_t ReadKey(int entry);
};
