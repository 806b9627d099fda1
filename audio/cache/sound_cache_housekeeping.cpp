// Scanning and cleaning the cache folder: the on-disk flags, incomplete and unreferenced
// entries, and the purge policies.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>

#include "audio/cache/aud_info.h"
#include "audio/cache/cache_file_lock.h"
#include "audio/cache/sound_cache.h"
#include "core/files/dir_iterator.h"
#include "core/files/file_system.h"
#include "core/settings/settings_registry.h"
#include "core/threads/wait_interface.h"

namespace {

// The entry id of a file found in the folder that may name an entry: kCacheNoId for names that
// are not numbers or lie above the id range.
uint16_t EntryIdOf(const char* fileName) {
  uint64_t id = 0;
  // The range is checked on the 64-bit value, before narrowing: 65537 cut to 16 bits would pass as
  // entry 1.
  if (!ParseCacheFileId(fileName, &id) || id > kCacheMaxEntryId)
    return kCacheNoId;
  return static_cast<uint16_t>(id);
}

int RetentionDays() {
  return SettingsRegistry::GetUserInt(kCacheSettingsKey, kRetentionDaysName, kDefaultRetentionDays);
}

}  // namespace

void LSoundCache::Scan(LWaitInterface* cancel) {
  char folder[kPathSize];
  // Working on a copy lets the folder be walked without holding the lock.
  CopyFolder(folder);
  {
    LAutoLock hold(lock_);
    memset(onDisk_, 0, sizeof onDisk_);
  }
  DirIterator it;
  for (bool more = it.Open(folder, "*.aud"); more; more = it.NextMatch()) {
    if (cancel && cancel->IsCancelled())
      return;  // the flag stays set: the next NewId scans again
    uint64_t id = 0;
    if (!ParseCacheFileId(it.Name(), &id))
      continue;
    // Taken per file and let go at the end of the pass, so other threads can use the cache during
    // a long scan.
    LAutoLock hold(lock_);
    // Numbers above 65535 share the slot of kCacheNoId, which keeps the index inside the table.
    // "70000.aud" marks slot 65534, and FindFreeId stops at 65533, so no usable id is lost.
    onDisk_[id > kCacheSilenceId ? kCacheNoId : id] = 1;
  }
  LAutoLock hold(lock_);
  needsScan_ = 0;
}

// The walk goes by descriptions, so an id that NewId has just claimed, with an ".aud" and nothing
// else, is not taken for a broken entry.
void LSoundCache::RemoveIncomplete() {
  char folder[kPathSize];
  CopyFolder(folder);
  DirIterator it;
  for (bool more = it.Open(folder, "*.audinfo"); more; more = it.NextMatch()) {
    const uint16_t id = EntryIdOf(it.Name());
    if (id == kCacheNoId)
      continue;
    char path[kPathSize];
    bool complete = true;
    for (const char* extension : {kCacheAudExtension, kCacheAudInfoExtension, kCacheGrfExtension}) {
      GetFilePath(id, extension, path);
      complete = complete && FileExists(path);
    }
    if (!complete)
      DeleteFilesIfUnused(id);
  }
}

void LSoundCache::DeleteUnreferenced(const char* pattern) {
  char folder[kPathSize];
  CopyFolder(folder);
  DirIterator it;
  for (bool more = it.Open(folder, pattern); more; more = it.NextMatch()) {
    uint64_t id = 0;
    // The upper bound keeps the id inside the tables, which have 65536 slots.
    if (!ParseCacheFileId(it.Name(), &id) || id > kCacheSilenceId || id == kCacheNoId)
      continue;
    {
      LAutoLock hold(lock_);
      if (counts_[id] != 0)
        continue;
    }
    char path[kPathSize];
    char entryAud[kPathSize];
    // The ".aud" lock stands for the whole entry: before "12.grf" is deleted, the lock is tried on
    // "12.aud".
    if (!PathJoin(path, folder, it.Name(), "") ||
        !PathChangeExtension(entryAud, path, kCacheAudExtension))
      continue;
    // An entry whose ".aud" another process holds locked is being written or read there.
    int entryLock = -1;
    if (!LockCacheFileForDeletion(entryAud, &entryLock))
      continue;
    // Unix needs no write permission on a file to unlink it, so read-only files go the same way.
    unlink(path);
    // Closing gives up the lock, so it waits until the file is unlinked.
    if (entryLock != -1)
      close(entryLock);
    LAutoLock hold(lock_);
    onDisk_[id] = 0;
  }
}

void LSoundCache::DeleteAllUnreferenced() {
  {
    // The lock ends with this block, so the three walks below do not keep other threads waiting.
    LAutoLock hold(lock_);
    if (!folder_[0])
      return;
  }
  DeleteUnreferenced("*.aud");
  DeleteUnreferenced("*.grf");
  DeleteUnreferenced("*.audinfo");
}

void LSoundCache::PurgeOlderThan(int64_t cutoffSeconds) {
  char folder[kPathSize];
  CopyFolder(folder);
  DirIterator it;
  for (bool more = it.Open(folder, "*.audinfo"); more; more = it.NextMatch()) {
    const uint16_t id = EntryIdOf(it.Name());
    if (id == kCacheNoId)
      continue;
    char path[kPathSize];
    AudInfo info;
    // An entry whose description cannot be read or has no entry time is kept, since its age is
    // unknown. A time equal to the cutoff counts as old: with cutoff 913600, an entry from 913600
    // goes and one from 913601 stays.
    if (!PathJoin(path, folder, it.Name(), "") || !ReadAudInfoFile(path, &info) ||
        !info.hasEntryTime || info.entryTime > cutoffSeconds)
      continue;
    {
      LAutoLock hold(lock_);
      if (counts_[id] != 0)
        continue;
    }
    DeleteFilesIfUnused(id);
  }
}

// Incomplete entries go before the free space is measured, so the space they give back counts in
// the choice of policy. The measure is taken once and not repeated after deleting. An unknown mode
// does no more than this first step.
void LSoundCache::Purge(int32_t mode) {
  RemoveIncomplete();
  const uint64_t freeBytes = FreeSpace();
  const int64_t now = static_cast<int64_t>(time(nullptr));
  switch (mode) {
    case kPurgeByFreeSpace:
      if (freeBytes < k500MiB) {
        DeleteAllUnreferenced();
      } else {
        // The less space, the shorter the age: 600 MiB free keeps unreferenced entries for an
        // hour, 1500 MiB for a day and 3000 MiB for four weeks.
        const int64_t age = freeBytes < k1000MiB   ? kHourSeconds
                            : freeBytes < k2000MiB ? kDaySeconds
                                                   : kFourWeeksSeconds;
        PurgeOlderThan(now - age);
      }
      break;
    case kPurgeByRetention: {
      const int days = RetentionDays();
      // A retention of zero or less keeps no unreferenced entry, however much space is free.
      if (days < 1 || freeBytes < k2000MiB) {
        DeleteAllUnreferenced();
        break;
      }
      int64_t age;
      // Below 10000 MiB the setting no longer matters and one day applies. With the default of 28
      // days, 50000 MiB free gives min(28, 14) = 14 days, or 1209600 seconds; from 100000 MiB on,
      // the full 28 days count.
      if (freeBytes < k10000MiB)
        age = kDaySeconds;
      else if (freeBytes < k100000MiB)
        age = std::min(days, kMaxRetentionDaysUnder100000MiB) * kDaySeconds;
      else
        age = days * kDaySeconds;
      PurgeOlderThan(now - age);
      break;
    }
    case kPurgeTwoWeeks:
      if (freeBytes < k5000MiB)
        DeleteAllUnreferenced();
      else
        PurgeOlderThan(now - kTwoWeeksSeconds);
      break;
    case kPurgeAllUnreferenced:
      DeleteAllUnreferenced();
      break;
    default:
      break;
  }
}
