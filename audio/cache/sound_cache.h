#pragma once

#include <cstdint>

#include "audio/stream/sound_source.h"
#include "core/files/path.h"
#include "core/text/containers.h"
#include "core/threads/lock_object.h"

class ScopedRestore;

class LWaitInterface;

// Cache ids: 0 .. kCacheMaxEntryId name entries; kCacheNoId is what NewId gives when no id is free
// (every operation ignores it); kCacheSilenceId stands for a block without a file.
inline constexpr uint16_t kCacheMaxEntryId = 65533;
inline constexpr uint16_t kCacheNoId = 65534;
inline constexpr uint16_t kCacheSilenceId = 65535;
inline constexpr uint32_t kCacheIdCount = 65536;
// A use count that has reached this value no longer changes.
inline constexpr uint16_t kCacheStickyCount = 65534;

// The three files of an entry, named by the decimal id.
inline constexpr char kCacheAudExtension[] = ".aud";          // raw interleaved float samples
inline constexpr char kCacheGrfExtension[] = ".grf";          // waveform overview
inline constexpr char kCacheAudInfoExtension[] = ".audinfo";  // format description
inline constexpr char kSoundCacheFolderName[] = "soundcache";

// Settings of the retention purge.
inline constexpr char kCacheSettingsKey[] = "Cache";
inline constexpr char kRetentionDaysName[] = "RetentionDays";
inline constexpr int kDefaultRetentionDays = 28;

// Policies of Purge.
inline constexpr int32_t kPurgeByFreeSpace = 1;
inline constexpr int32_t kPurgeByRetention = 2;
inline constexpr int32_t kPurgeTwoWeeks = 3;
inline constexpr int32_t kPurgeAllUnreferenced = 4;

// The on-disk sound cache: decoded audio lives in numbered entries of the "soundcache" folder,
// each an ".aud" sample file, a ".grf" overview and an ".audinfo" description. This object hands
// out entry ids, counts the references that blocks, sinks and sources hold on them, deletes the
// files of entries nobody uses and keeps the folder within the disk space the user can spare.
//
// One instance for the process (Shared), never copied. Counts and flags change only under the
// recursive lock, so any thread may call any method; files are read and deleted outside it.
// Other processes may use the same folder: an id is claimed by creating its ".aud" exclusively,
// writers and readers lock the ".aud", and housekeeping leaves entries alone whose ".aud" is
// locked.
class LSoundCache {
 public:
  using FreeSpaceFunction = uint64_t (*)(const char* path);

  // A store needs the audio's size plus this much free space.
  static constexpr uint64_t kStoreReserveBytes = 104857600;
  static constexpr uint64_t kMiB = 1048576;
  // Free-space thresholds of Purge, in bytes.
  static constexpr uint64_t k500MiB = 524288000;
  static constexpr uint64_t k1000MiB = 1048576000;
  static constexpr uint64_t k2000MiB = 2097152000;
  static constexpr uint64_t k5000MiB = 5242880000;
  static constexpr uint64_t k10000MiB = 10485760000;
  static constexpr uint64_t k100000MiB = 104857600000;
  // Ages of Purge, in seconds.
  static constexpr int64_t kHourSeconds = 3600;
  static constexpr int64_t kDaySeconds = 86400;
  static constexpr int64_t kTwoWeeksSeconds = 1209600;
  static constexpr int64_t kFourWeeksSeconds = 2419200;
  static constexpr int kMaxRetentionDaysUnder100000MiB = 14;

  // The process's cache.
  static LSoundCache& Shared();

  ~LSoundCache();
  LSoundCache(const LSoundCache&) = delete;
  LSoundCache& operator=(const LSoundCache&) = delete;

  // Sets the folder to the "soundcache" application-data folder, made when missing. Until this
  // runs, Release and DeleteAllUnreferenced do nothing and no entry files can be made.
  void InitFolder();

  // The lowest free id, marked in use with count 1 and claimed on disk; kCacheNoId when none is
  // free.
  uint16_t NewId();
  void AddRef(uint16_t id);
  // Drops one reference; at zero the entry's files are deleted, unless its description names a
  // source file that is still unchanged or another open file holds its ".aud" locked.
  void Release(uint16_t id);

  // out = folder "/" id extension; empty (no entry) for ids above kCacheMaxEntryId, while the
  // folder is not set and when the path does not fit.
  void GetFilePath(uint16_t id, const char* extension, char (&out)[kPathSize]);
  // Unlinks the entry's three files and clears its on-disk flag.
  void DeleteFiles(uint16_t id);

  // Rebuilds the on-disk flags from the "*.aud" files of the folder. `cancel` (may be null) is
  // asked before each file; a cancelled scan leaves the needs-scan flag set.
  void Scan(LWaitInterface* cancel);
  // Deletes every entry that has an ".audinfo" but lacks one of its three files.
  void RemoveIncomplete();
  // Deletes the files matching `pattern` whose id has no reference.
  void DeleteUnreferenced(const char* pattern);
  // DeleteUnreferenced for "*.aud", "*.grf" and "*.audinfo".
  void DeleteAllUnreferenced();
  // Deletes unreferenced entries whose recorded entry time is not later than `cutoffSeconds`.
  void PurgeOlderThan(int64_t cutoffSeconds);
  // Housekeeping by policy `mode` (kPurge*), after RemoveIncomplete.
  void Purge(int32_t mode);

  // Renders `source` from its position to its end into entry `id` and stores the frame count in
  // `*outFrames` (may be null). 0 done, 1 cancelled, 2 failed (too little disk space, files that
  // cannot be made, a failed write or close, a failing source, or an id that names no entry).
  [[nodiscard]] int StoreSource(LWaitInterface* wait,
                                const LSoundSource& source,
                                uint16_t id,
                                int64_t* outFrames);

  // For the cache writer: the ".aud" descriptor that NewId created for `id` (open read-write,
  // exclusively locked), handed over to the caller; -1 when there is none.
  [[nodiscard]] int TakeClaimedFile(uint16_t id);

  // Forgets all counts, flags and claims and the folder, as at start.
  void ResetForTesting();
  // Replaces the free-space measure of StoreSource and Purge until the returned restorer puts
  // back GetFreeDiskSpace.
  ScopedRestore SetFreeDiskSpaceForTesting(FreeSpaceFunction function);
  uint16_t GetUseCountForTesting(uint16_t id);
  bool IsOnDiskForTesting(uint16_t id);

 private:
  // Only Shared makes the instance: its tables are the process's (see counts_).
  LSoundCache();

  struct Claim {
    uint16_t id = 0;
    int fd = -1;
  };

  // The lowest id with count 0 and no files, marked and claimed; kCacheNoId when none.
  uint16_t FindFreeId();
  // Creates the ".aud" of `id` exclusively and keeps it locked; false when it exists already.
  [[nodiscard]] bool ClaimOnDisk(uint16_t id);
  void CloseClaim(uint16_t id);
  void CopyFolder(char (&out)[kPathSize]);
  uint64_t FreeSpace();
  // True when `id`'s description names a source file whose time and size are unchanged.
  [[nodiscard]] bool SourceFileUnchanged(uint16_t id);
  // Deletes the entry's files unless another open file holds a lock on its ".aud".
  void DeleteFilesIfUnused(uint16_t id);

  LLockObject lock_;
  char folder_[kPathSize] = {};
  // Zero-filled static arrays (sound_cache.cpp): as members with initialisers their 192 KiB would
  // be written at every start, most of what a quick command such as `soundtool info` costs.
  uint16_t (&counts_)[kCacheIdCount];
  uint8_t (&onDisk_)[kCacheIdCount];
  uint8_t needsScan_ = 1;
  LVector<Claim> claims_;
  FreeSpaceFunction freeSpace_ = nullptr;
};

// The id of an entry file name ("12.aud" -> 12): true when the name's title is a decimal number,
// which may exceed the id range.
[[nodiscard]] bool ParseCacheFileId(const char* fileName, uint64_t* id);
