#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/shell/maker/query_buffer.h"
#include "core/files/path.h"

class ScopedRestore;

// The process-wide usage-count table and its file "TarvelCounts.txt" in the user's caches folder,
// which carries the program's feature counts from run to run. The file is binary, little-endian:
// the number of pairs n (u32), then n pairs {id u32, count u32}; at most 256 pairs are read. Main
// thread.
class UsageCounts {
 public:
  static constexpr char kFileName[] = "TarvelCounts.txt";
  static constexpr size_t kMaxPairs = 256;
  static constexpr int kLockTimeoutMs = 1000;

  // Reads the file into the table under a shared lock; a missing or locked file leaves the table
  // as it is. Installs the table as the one the query strings report.
  static void Load();
  // Writes the table whole to a temporary file beside the file (0600) and renames it over the
  // file, so a reader finds the old or the new table, never a part. Nothing on failure.
  static void Save();
  // Removes the file (a new installation starts counting afresh); nothing when it is not there.
  static void DeleteFile();

  // The same on a given file.
  static void LoadFrom(const char* path);
  [[nodiscard]] static bool SaveTo(const char* path);
  // Reads the file's bytes into `table`: n = 0 reads nothing; else n is capped at 256, the table
  // grown to n entries when smaller and the pairs read from its start, as many as `size` holds.
  static void ReadCounts(const uint8_t* bytes, size_t size, std::vector<UsageCountEntry>& table);

  // The process-wide table.
  static std::vector<UsageCountEntry>& Table();

  // Runs `hook` after the temporary file is written and before it is renamed, until the returned
  // restorer takes it away.
  static ScopedRestore SetBeforeRenameHookForTesting(void (*hook)());
};
