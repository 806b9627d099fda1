#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/text/short_string.h"

// The user's hot keys, kept below HotKeySettingsKey() (settings_key.h): "MaxID" (every entry
// index is below it) and one key per entry named by its decimal index, holding "Command" (the
// hot-key command index) and "Key" (the LKey code). Deleted entries are missing and skipped.
// Reads the current user's settings afresh on every call; any thread.
class HotKeyStore {
 public:
  // A walk over the existing entries in index order (Next fills it).
  struct Cursor {
    int index = -1;            // the entry's index; -1 before the first
    long maxId = -1;           // "MaxID", read by the first Next
    LShortString path;         // the entry's key path
    std::vector<int> entries;  // the existing entries' indexes, found by the first Next
    size_t next = 0;           // the position in `entries` of the next entry
  };
  // Moves the cursor to the next existing entry below "MaxID" and builds its key path; false
  // when there is none. The first call lists the existing entries once, so that a walk costs what
  // the store holds, not what "MaxID" says.
  static bool Next(Cursor& cursor);

  // Whether an existing entry's "Key" is `key`.
  static bool IsKeyUsed(uint32_t key);
  // Whether an existing entry with a key other than 0 has `command` as its "Command".
  static bool HasCommand(int command);
  // The "Key" of the first existing entry (in index order) whose "Command" is `command`; 0 when
  // none.
  static uint32_t FindByCommand(int command);
  // "MaxID": every entry index is below it; 0 when missing or below 0, and at most 10^9 (entry
  // names have at most nine digits).
  static int MaxId();
  // The "Key" of the n-th existing entry, counting from 0; 0 when there is none.
  static uint32_t GetKeyAt(int n);
  // The "Command" of the n-th existing entry (0 when it has none); all ones when there is no
  // n-th entry.
  static uint32_t GetCommandAt(int n);
  // The "Key" of entry `entry` (its index); 0 when it is empty or missing.
  static uint32_t ReadKey(int entry);
  // The "Command" of entry `entry`; 0 when it is missing.
  static int ReadCommand(int entry);
  // The index for a new entry: the first free index below "MaxID"; when there is none, "MaxID"
  // itself, and "MaxID" grows by one.
  static int NewEntryIndex();
  // Writes the entry's "Command" and "Key" ("%d").
  static void Write(int entry, int command, uint32_t key);
  // Removes the entry with everything below it.
  static void Delete(int entry);
};
