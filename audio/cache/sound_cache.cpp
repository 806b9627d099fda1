#include "audio/cache/sound_cache.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "audio/cache/aud_info.h"
#include "audio/cache/cache_file_lock.h"
#include "core/files/app_data_folders.h"
#include "core/files/file_system.h"
#include "platform/testing/scoped_restore.h"

LSoundCache& LSoundCache::Shared() {
  static LSoundCache cache;
  return cache;
}

namespace {

// The one cache's reference counts and on-disk flags by id.
uint16_t g_counts[kCacheIdCount];
uint8_t g_onDisk[kCacheIdCount];

}  // namespace

LSoundCache::LSoundCache() : counts_(g_counts), onDisk_(g_onDisk) {}

LSoundCache::~LSoundCache() {
  for (const Claim& claim : claims_)
    close(claim.fd);
}

void LSoundCache::InitFolder() {
  char folder[kPathSize];
  if (!MakeAppDataSubfolder(kSoundCacheFolderName, folder))
    folder[0] = 0;  // no cache folder: every entry path is empty
  LAutoLock hold(lock_);
  memcpy(folder_, folder, sizeof folder_);
}

void LSoundCache::CopyFolder(char (&out)[kPathSize]) {
  LAutoLock hold(lock_);
  memcpy(out, folder_, sizeof folder_);
}

uint64_t LSoundCache::FreeSpace() {
  char folder[kPathSize];
  CopyFolder(folder);
  FreeSpaceFunction measure;
  {
    LAutoLock hold(lock_);
    measure = freeSpace_ ? freeSpace_ : GetFreeDiskSpace;
  }
  return measure(folder);
}

void LSoundCache::GetFilePath(uint16_t id, const char* extension, char (&out)[kPathSize]) {
  out[0] = 0;
  if (id > kCacheMaxEntryId)
    return;
  char folder[kPathSize];
  CopyFolder(folder);
  // Without a folder there is no entry: a relative path would land in the working folder.
  if (!folder[0])
    return;
  char name[16];
  snprintf(name, sizeof name, "%d", static_cast<int>(id));
  if (!PathJoin(out, folder, name, extension))
    out[0] = 0;  // a cut path would be another file
}

uint16_t LSoundCache::NewId() {
  bool scan;
  {
    LAutoLock hold(lock_);
    scan = needsScan_ != 0;
  }
  if (scan)
    Scan(nullptr);
  uint16_t id = FindFreeId();
  if (id != kCacheNoId)
    return id;
  RemoveIncomplete();
  DeleteAllUnreferenced();
  return FindFreeId();
}

uint16_t LSoundCache::FindFreeId() {
  uint32_t from = 0;
  for (;;) {
    uint16_t id = kCacheNoId;
    {
      LAutoLock hold(lock_);
      for (uint32_t i = from; i <= kCacheMaxEntryId; ++i) {
        if (counts_[i] == 0 && onDisk_[i] == 0) {
          counts_[i] = 1;
          onDisk_[i] = 1;
          id = static_cast<uint16_t>(i);
          break;
        }
      }
    }
    if (id == kCacheNoId || ClaimOnDisk(id))
      return id;
    // Another process has the entry: its files stay marked, and the search goes on past it.
    {
      LAutoLock hold(lock_);
      counts_[id] = 0;
    }
    from = id + 1u;
  }
}

bool LSoundCache::ClaimOnDisk(uint16_t id) {
  char path[kPathSize];
  GetFilePath(id, kCacheAudExtension, path);
  if (!path[0])
    return true;  // no folder: nothing on disk to share
  int fd = -1;
  switch (CreateLockedCacheFile(path, &fd)) {
    case CacheClaimResult::kClaimed: {
      LAutoLock hold(lock_);
      if (!claims_.Add(Claim{id, fd}))
        close(fd);  // no room to keep the claim: as when the folder takes no files
      return true;
    }
    case CacheClaimResult::kTaken:
      return false;
    case CacheClaimResult::kFailed:
      // The folder cannot take files: hand the id out anyway; writing into it will fail.
      return true;
  }
  return true;
}

int LSoundCache::TakeClaimedFile(uint16_t id) {
  LAutoLock hold(lock_);
  for (uint64_t i = 0; i < claims_.count; ++i) {
    if (claims_[i].id == id) {
      int fd = claims_[i].fd;
      claims_.RemoveAt(i);
      return fd;
    }
  }
  return -1;
}

void LSoundCache::CloseClaim(uint16_t id) {
  int fd = TakeClaimedFile(id);
  if (fd != -1)
    close(fd);
}

void LSoundCache::AddRef(uint16_t id) {
  if (id > kCacheMaxEntryId)
    return;
  LAutoLock hold(lock_);
  if (counts_[id] != kCacheStickyCount)
    ++counts_[id];
}

void LSoundCache::Release(uint16_t id) {
  if (id == kCacheNoId)
    return;
  {
    LAutoLock hold(lock_);
    if (!folder_[0])
      return;
    if (counts_[id] >= 2) {
      if (counts_[id] != kCacheStickyCount)
        --counts_[id];
      return;
    }
    counts_[id] = 0;
  }
  if (id >= kCacheSilenceId)
    return;
  // Nobody here will write the entry now: its claim, if it was never stored, goes.
  CloseClaim(id);
  if (!SourceFileUnchanged(id))
    DeleteFilesIfUnused(id);
}

bool LSoundCache::SourceFileUnchanged(uint16_t id) {
  char path[kPathSize];
  GetFilePath(id, kCacheAudInfoExtension, path);
  AudInfo info;
  if (!ReadAudInfoFile(path, &info) || !info.hasSource || !info.sourcePath[0])
    return false;
  struct stat status;
  if (stat(info.sourcePath, &status) != 0)
    return false;
  return info.hasSourceTime && info.hasSourceSize &&
         info.sourceTime == static_cast<int64_t>(status.st_mtime) &&
         info.sourceSize == static_cast<int64_t>(status.st_size);
}

void LSoundCache::DeleteFiles(uint16_t id) {
  if (id > kCacheMaxEntryId)
    return;
  CloseClaim(id);
  char path[kPathSize];
  for (const char* extension : {kCacheAudExtension, kCacheGrfExtension, kCacheAudInfoExtension}) {
    GetFilePath(id, extension, path);
    if (path[0])
      unlink(path);
  }
  LAutoLock hold(lock_);
  onDisk_[id] = 0;
}

void LSoundCache::DeleteFilesIfUnused(uint16_t id) {
  char path[kPathSize];
  GetFilePath(id, kCacheAudExtension, path);
  int fd = -1;
  if (!path[0] || !LockCacheFileForDeletion(path, &fd))
    return;  // another writer or reader has the entry open
  DeleteFiles(id);
  if (fd != -1)
    close(fd);
}

void LSoundCache::ResetForTesting() {
  LAutoLock hold(lock_);
  for (const Claim& claim : claims_)
    close(claim.fd);
  claims_.Clear();
  memset(counts_, 0, sizeof counts_);
  memset(onDisk_, 0, sizeof onDisk_);
  needsScan_ = 1;
  folder_[0] = 0;
  freeSpace_ = nullptr;
}

ScopedRestore LSoundCache::SetFreeDiskSpaceForTesting(FreeSpaceFunction function) {
  {
    LAutoLock hold(lock_);
    freeSpace_ = function;
  }
  return ScopedRestore([this] {
    LAutoLock hold(lock_);
    freeSpace_ = nullptr;
  });
}

uint16_t LSoundCache::GetUseCountForTesting(uint16_t id) {
  LAutoLock hold(lock_);
  return counts_[id];
}

bool LSoundCache::IsOnDiskForTesting(uint16_t id) {
  LAutoLock hold(lock_);
  return onDisk_[id] != 0;
}

bool ParseCacheFileId(const char* fileName, uint64_t* id) {
  char title[kPathSize];
  if (!PathGetFileTitle(title, fileName) || !title[0])
    return false;
  uint64_t value = 0;
  for (const char* c = title; *c; ++c) {
    if (*c < '0' || *c > '9')
      return false;
    if (value <= kCacheIdCount)  // saturate: the exact size of a huge number does not matter
      value = value * 10 + static_cast<uint64_t>(*c - '0');
  }
  *id = value;
  return true;
}
