#pragma once

#include <cstdint>

#include "core/files/path.h"

// The description file of a sound cache entry (".audinfo"): a tagged chunk file of type 43 with
// header flags 1. The cache writes the format records 16 and 17; files found in the folder may
// also carry an entry time and a group naming the file the entry was decoded from.
inline constexpr uint32_t kAudInfoFileType = 43;
inline constexpr uint16_t kAudInfoFileFlags = 1;

inline constexpr uint16_t kAudInfoRateTag = 16;      // sample rate, u32
inline constexpr uint16_t kAudInfoChannelsTag = 17;  // channel count, u32 (low byte used)
inline constexpr uint16_t kAudInfoSourceGroupTag = 80;
inline constexpr uint16_t kAudInfoSourcePathTag = 81;    // path text
inline constexpr uint16_t kAudInfoSourceTime32Tag = 82;  // modification time, i32 seconds
inline constexpr uint16_t kAudInfoSourceSizeTag = 83;    // file size, i64
inline constexpr uint16_t kAudInfoTime32Tag = 84;        // entry time, i32 seconds since 1970
inline constexpr uint16_t kAudInfoSourceExtraTag = 85;   // i32, kept
inline constexpr uint16_t kAudInfoSourceTime64Tag = 86;  // modification time, i64 seconds
inline constexpr uint16_t kAudInfoTime64Tag = 87;        // entry time, i64 seconds since 1970

// How long a reader waits for a writer's exclusive lock on the file.
inline constexpr int kAudInfoLockTimeoutMs = 3000;

// What an ".audinfo" file says. Fields of records the file lacks keep their defaults.
struct AudInfo {
  uint32_t rateHz = 0;
  uint32_t channels = 0;
  // The first entry time record (84 or 87) in file order.
  bool hasEntryTime = false;
  int64_t entryTime = 0;
  // The source-file group 80.
  bool hasSource = false;
  char sourcePath[kPathSize] = {};
  bool hasSourceTime = false;
  int64_t sourceTime = 0;
  bool hasSourceSize = false;
  int64_t sourceSize = 0;
  int32_t sourceExtra = 0;
};

// Reads the description from `fd` (opened read-only by the caller, positioned at the start; not
// closed here). False when the file is not a type-43 chunk file or is cut short or corrupt.
// Stateless; any thread.
[[nodiscard]] bool ReadAudInfo(int fd, AudInfo* info);

// Opens `path` read-only, takes a shared lock (FlockWithRetry, kAudInfoLockTimeoutMs) and reads
// it. A missing file or one whose lock cannot be had counts as unreadable: false.
[[nodiscard]] bool ReadAudInfoFile(const char* path, AudInfo* info);

// Writes the description of an entry with `rateHz` and `channels` (records 16 and 17) at the
// position of `fd`, which the caller opened for writing and emptied. False when a write failed.
[[nodiscard]] bool WriteAudInfo(int fd, uint32_t rateHz, uint32_t channels);
