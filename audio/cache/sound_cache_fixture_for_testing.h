/*
 * SetUp resets the process's cache before InitFolder, because the reset also clears the folder;
 * TearDown resets it again so that counts, flags and claims do not reach the next test. The entry
 * helpers write straight to the folder, past the cache, so its counts and on-disk flags know
 * nothing of these files until a scan. WriteEntry builds a complete entry, with the optional
 * records deciding what its description leaves out.
 */
#pragma once

// Shared set-up of the sound cache tests: the process's cache reset and pointed at the test's own
// "soundcache" folder, and helpers that write entry files directly.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "audio/cache/aud_info.h"
#include "audio/cache/sound_cache.h"
#include "core/chunks/prepared_chunk.h"
#include "core/chunks/tagged_chunk_writer.h"
#include "core/files/app_data_folders.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/temp_home.h"

namespace tarvel::test {

// Optional records of a hand-made ".audinfo".
struct AudInfoRecordsForTesting {
  uint32_t rateHz = 44100;
  uint32_t channels = 1;
  bool writeRate = true;
  bool writeChannels = true;
  std::optional<int64_t> time64;  // record 87
  std::optional<int32_t> time32;  // record 84
  // Group 80: the source file, its modification time (record 86) and size (record 83).
  std::optional<std::string> sourcePath;
  // Written only together with sourcePath; SourceFileUnchanged compares both values with the
  // file's stat result.
  int64_t sourceTime = 0;
  int64_t sourceSize = 0;
};

inline void WritePreparedForTesting(LTaggedChunkWriter& writer,
                                    uint16_t tag,
                                    const void* bytes,
                                    uint64_t length) {
  LPreparedChunk chunk;
  chunk.tag = tag;
  chunk.type = kChunkTypeU32;
  // A heap copy, so the chunk never points into the caller's record.
  chunk.data = new uint8_t[length];
  memcpy(chunk.data, bytes, length);
  chunk.length = length;
  chunk.order = kNoChunkOrder;
  writer.WritePrepared(chunk);
}

inline bool WriteAudInfoForTesting(const std::string& path, const AudInfoRecordsForTesting& r) {
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd == -1)
    return false;
  LTaggedChunkWriter writer;
  writer.Open(fd, kAudInfoFileType, kAudInfoFileFlags);
  // The two time records are independent, so a description can carry both, one or neither.
  if (r.time32)
    WritePreparedForTesting(writer, kAudInfoTime32Tag, &*r.time32, 4);
  if (r.time64)
    WritePreparedForTesting(writer, kAudInfoTime64Tag, &*r.time64, 8);
  if (r.writeRate)
    writer.WriteU32(kAudInfoRateTag, r.rateHz);
  if (r.writeChannels)
    writer.WriteU32(kAudInfoChannelsTag, r.channels);
  if (r.sourcePath) {
    writer.BeginGroup(kAudInfoSourceGroupTag);
    WritePreparedForTesting(writer, kAudInfoSourcePathTag, r.sourcePath->data(),
                            r.sourcePath->size());
    WritePreparedForTesting(writer, kAudInfoSourceTime64Tag, &r.sourceTime, 8);
    WritePreparedForTesting(writer, kAudInfoSourceSizeTag, &r.sourceSize, 8);
    writer.EndGroup(kAudInfoSourceGroupTag);
  }
  // The root group is ended before Ok is read, so the result covers this last step too.
  writer.EndGroup(kRootChunkTag);
  const bool ok = writer.Ok();
  close(fd);
  return ok;
}

// The free disk space the cache sees while a test installs InjectedFreeBytes.
inline uint64_t g_freeBytes = 0;
// FreeSpaceFunction is a plain function pointer and can carry no state, so the amount comes from a
// global.
inline uint64_t InjectedFreeBytes(const char*) {
  return g_freeBytes;
}

class SoundCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Cache().ResetForTesting();
    Cache().InitFolder();
    char folder[kPathSize];
    // InitFolder turns a failure into an empty folder without reporting it; the same call here
    // makes the test stop instead, and gives EntryPath the folder that the cache uses.
    ASSERT_TRUE(MakeAppDataSubfolder(kSoundCacheFolderName, folder));
    folder_ = folder;
  }
  void TearDown() override { Cache().ResetForTesting(); }

  static LSoundCache& Cache() { return LSoundCache::Shared(); }

  // Unlike GetFilePath it does not check the range: id 65534 gives "65534.aud" here but an empty
  // path there.
  std::string EntryPath(uint16_t id, const char* extension) const {
    return folder_ + "/" + std::to_string(id) + extension;
  }
  static bool Exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
  }
  // Makes an empty file.
  static bool TouchFile(const std::string& path) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    return fd != -1 && close(fd) == 0;
  }
  // A missing file gives -1, which keeps it apart from an empty one with size 0.
  static int64_t FileSize(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? int64_t(info.st_size) : -1;
  }
  // Writes the three files of entry `id`: `samples` as its ".aud", an empty ".grf" and the
  // description.
  void WriteEntry(uint16_t id,
                  const std::vector<float>& samples,
                  const AudInfoRecordsForTesting& records = {}) {
    // A failed ASSERT returns from this helper alone; the calling test runs on unless it checks
    // for the failure.
    ASSERT_FALSE(samples.empty());
    std::vector<uint8_t> bytes(samples.size() * sizeof(float));
    memcpy(bytes.data(), samples.data(), bytes.size());
    ASSERT_TRUE(WriteFileBytes(EntryPath(id, kCacheAudExtension), bytes));
    ASSERT_TRUE(TouchFile(EntryPath(id, kCacheGrfExtension)));
    ASSERT_TRUE(WriteAudInfoForTesting(EntryPath(id, kCacheAudInfoExtension), records));
  }
  bool EntryExists(uint16_t id) const {
    return Exists(EntryPath(id, kCacheAudExtension)) && Exists(EntryPath(id, kCacheGrfExtension)) &&
           Exists(EntryPath(id, kCacheAudInfoExtension));
  }
  // Not the opposite of EntryExists: with one or two of the three files left, both return false.
  bool EntryGone(uint16_t id) const {
    return !Exists(EntryPath(id, kCacheAudExtension)) &&
           !Exists(EntryPath(id, kCacheGrfExtension)) &&
           !Exists(EntryPath(id, kCacheAudInfoExtension));
  }

  std::string folder_;
};

}  // namespace tarvel::test
