#include "app/shell/usage_counts.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/files/caches_folder.h"
#include "core/files/file_lock.h"
#include "core/files/replacement_file.h"
#include "platform/system/hidden_temp_file.h"
#include "platform/testing/scoped_restore.h"

namespace {

constexpr size_t kPairBytes = 8;

void (*g_beforeRename)() = nullptr;

uint32_t ReadU32(const uint8_t* bytes) {
  return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
         uint32_t(bytes[3]) << 24;
}

void PutU32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8)
    out.push_back(uint8_t(value >> shift));
}

bool WriteAll(int fd, const uint8_t* bytes, size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd, bytes, size);
    if (written <= 0)
      return false;
    bytes += written;
    size -= size_t(written);
  }
  return true;
}

// The table as the query strings see it.
class InstalledTable : public LUsageCountTable {
 public:
  size_t EntryCount() const override { return UsageCounts::Table().size(); }
  UsageCountEntry Entry(size_t index) const override { return UsageCounts::Table()[index]; }
};

InstalledTable g_installed;

bool CountFilePath(char (&path)[kPathSize]) {
  char folder[kPathSize];
  return GetCachesFolder(folder) && PathJoin(path, folder, UsageCounts::kFileName, "");
}

std::string CachesFolder() {
  char folder[kPathSize];
  return GetCachesFolder(folder) ? folder : "";
}

// The counts file is rewritten through a hidden file in the caches folder, which other programs
// share: only the hidden files of its own name are the program's.
const sys::HiddenTempFilePlaceAdder kCountsPlace({&CachesFolder, UsageCounts::kFileName});

}  // namespace

std::vector<UsageCountEntry>& UsageCounts::Table() {
  static std::vector<UsageCountEntry> table;
  return table;
}

void UsageCounts::ReadCounts(const uint8_t* bytes,
                             size_t size,
                             std::vector<UsageCountEntry>& table) {
  if (size < 4)
    return;
  size_t n = ReadU32(bytes);
  if (n == 0)
    return;
  if (n > kMaxPairs)
    n = kMaxPairs;
  if (table.size() < n)
    table.resize(n);
  const size_t held = (size - 4) / kPairBytes;
  for (size_t i = 0; i < n && i < held; ++i) {
    const uint8_t* pair = bytes + 4 + kPairBytes * i;
    table[i] = UsageCountEntry{ReadU32(pair), ReadU32(pair + 4)};
  }
}

void UsageCounts::LoadFrom(const char* path) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return;
  if (FlockWithRetry(fd, LOCK_SH | LOCK_NB, kLockTimeoutMs) == 0) {
    uint8_t bytes[4 + kPairBytes * kMaxPairs];
    size_t size = 0;
    while (size < sizeof bytes) {
      const ssize_t got = read(fd, bytes + size, sizeof bytes - size);
      if (got <= 0)
        break;
      size += size_t(got);
    }
    ReadCounts(bytes, size, Table());
  }
  close(fd);  // releases the lock
}

bool UsageCounts::SaveTo(const char* path) {
  const std::vector<UsageCountEntry>& table = Table();
  std::vector<uint8_t> bytes;
  PutU32(bytes, uint32_t(table.size()));
  for (const UsageCountEntry& entry : table) {
    PutU32(bytes, entry.id);
    PutU32(bytes, entry.count);
  }
  // Written beside the file under a hidden name and renamed over it when whole: a save cut off
  // leaves the old counts, and its hidden file goes at the next save.
  ReplacementFile file;
  if (!file.Create(path, 0600))
    return false;
  if (!WriteAll(file.Fd(), bytes.data(), bytes.size()))
    return false;
  if (g_beforeRename)
    g_beforeRename();
  return file.Commit();
}

void UsageCounts::Load() {
  LUsageCountTable::Install(&g_installed);
  char path[kPathSize];
  if (CountFilePath(path))
    LoadFrom(path);
}

void UsageCounts::Save() {
  char path[kPathSize];
  if (CountFilePath(path))
    (void)SaveTo(path);  // a failed save leaves the old file
}

void UsageCounts::DeleteFile() {
  char path[kPathSize];
  if (CountFilePath(path))
    unlink(path);  // a missing file is the state wanted
}

ScopedRestore UsageCounts::SetBeforeRenameHookForTesting(void (*hook)()) {
  void (*previous)() = g_beforeRename;
  g_beforeRename = hook;
  return ScopedRestore([previous] { g_beforeRename = previous; });
}
