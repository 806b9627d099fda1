/*
 * Runs the shared cache against real files: handing out ids, counting references, deleting on
 * release, purging by age and free space, and leaving locked entries alone. Most tests write
 * entries directly, drive the cache and then look at which files remain. The purge tests replace
 * the free-space query with one that g_freeBytes controls. The last test forks two children that
 * store into one folder, because a claimed id must hold between processes as well as within one.
 */
#include "audio/cache/sound_cache.h"

#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "audio/cache/sound_cache_fixture_for_testing.h"
#include "core/settings/settings_registry.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/child_lock_holder_for_testing.h"
#include "tests/support/fake_source.h"

namespace tarvel::test {
namespace {

constexpr uint64_t kMiB = 1048576;
constexpr int64_t kHour = 3600;
constexpr int64_t kDay = 86400;

// Ids 0 and 3 are taken by files, and "notes.aud" names no id, so the calls give 1, 2 and 4. Each
// claim creates an ".aud" file, which makes the next call pass over that id.
TEST_F(SoundCacheTest, NewIdTakesTheLowestIdWithoutFilesAndClaimsIt) {
  WriteEntry(0, {0.0f});
  ASSERT_TRUE(TouchFile(EntryPath(3, kCacheAudExtension)));  // a lone ".aud" counts too
  ASSERT_TRUE(TouchFile(folder_ + "/notes.aud"));
  EXPECT_EQ(Cache().NewId(), 1);
  EXPECT_EQ(Cache().NewId(), 2);
  EXPECT_EQ(Cache().NewId(), 4);
  // NewId hands the id over with one reference already counted; the caller has to release it.
  EXPECT_EQ(Cache().GetUseCountForTesting(4), 1);
  EXPECT_TRUE(Exists(EntryPath(4, kCacheAudExtension)));
  EXPECT_TRUE(Cache().IsOnDiskForTesting(3));
}

TEST_F(SoundCacheTest, StickyCountNeverChangesAgain) {
  const uint16_t id = Cache().NewId();
  WriteEntry(id, {0.5f});
  // Starts at 1 because NewId already counted one reference, so the loop ends exactly on the
  // sticky value.
  for (int i = 1; i < kCacheStickyCount; ++i)
    Cache().AddRef(id);
  ASSERT_EQ(Cache().GetUseCountForTesting(id), kCacheStickyCount);
  Cache().AddRef(id);
  EXPECT_EQ(Cache().GetUseCountForTesting(id), kCacheStickyCount);
  // Once stuck, the count no longer tells how many users there are, so releases must neither lower
  // it nor delete the entry.
  Cache().Release(id);
  Cache().Release(id);
  EXPECT_EQ(Cache().GetUseCountForTesting(id), kCacheStickyCount);
  EXPECT_TRUE(EntryExists(id));
  // The no-id value is ignored by both.
  Cache().AddRef(kCacheNoId);
  Cache().Release(kCacheNoId);
  EXPECT_EQ(Cache().GetUseCountForTesting(kCacheNoId), 0);
}

TEST_F(SoundCacheTest, ReleaseToZeroDeletesTheFiles) {
  WriteEntry(5, {0.5f});
  Cache().AddRef(5);
  Cache().AddRef(5);
  Cache().Release(5);
  EXPECT_EQ(Cache().GetUseCountForTesting(5), 1);
  EXPECT_TRUE(EntryExists(5));
  Cache().Release(5);
  EXPECT_TRUE(EntryGone(5));

  WriteEntry(6, {0.5f});  // never referenced
  // A release at count zero must not wrap around; it deletes the entry like a last release.
  Cache().Release(6);
  EXPECT_TRUE(EntryGone(6));

  const uint16_t unused = Cache().NewId();  // claimed, never stored
  ASSERT_TRUE(Exists(EntryPath(unused, kCacheAudExtension)));
  Cache().Release(unused);
  EXPECT_TRUE(EntryGone(unused));
}

// An entry survives its last release only while the recorded source file still exists with the
// same time and size. Here the file has 321 bytes: entry 1 records that, entry 2 records 322, and
// entry 3 names a file that does not exist.
TEST_F(SoundCacheTest, ReleaseKeepsAnEntryWhoseSourceFileIsUnchanged) {
  const std::string source = TempPath("source.wav");
  ASSERT_TRUE(WriteFileBytes(source, std::vector<uint8_t>(321, 7)));
  struct stat info;
  ASSERT_EQ(stat(source.c_str(), &info), 0);
  AudInfoRecordsForTesting unchanged;
  unchanged.sourcePath = source;
  unchanged.sourceTime = info.st_mtime;
  unchanged.sourceSize = info.st_size;
  AudInfoRecordsForTesting resized = unchanged;
  resized.sourceSize = info.st_size + 1;
  AudInfoRecordsForTesting missing = unchanged;
  missing.sourcePath = TempPath("gone.wav");
  WriteEntry(1, {0.5f}, unchanged);
  WriteEntry(2, {0.5f}, resized);
  WriteEntry(3, {0.5f}, missing);
  for (uint16_t id : {1, 2, 3})
    Cache().Release(id);
  EXPECT_TRUE(EntryExists(1));
  EXPECT_TRUE(EntryGone(2));
  EXPECT_TRUE(EntryGone(3));
}

// Entries 1..5 aged 2 hours, 2 days, 20 days, 30 days (an i32 time record) and without a time;
// entry 6 is 30 days old but referenced. Purge leaves the survivors listed.
TEST_F(SoundCacheTest, PurgePoliciesByFreeSpaceAndAge) {
  // The survivors are written as digits: "15" means that entries 1 and 5 must remain.
  struct Case {
    int32_t mode;
    uint64_t freeBytes;
    std::string survivors;
  };
  // The free-space rows show the limit growing with the space: 500 MiB spares only the entry
  // without a time, 1500 MiB also the one aged 2 hours, and 3000 MiB all but the one aged 30 days.
  // An entry without a time goes only when the policy clears everything. The unknown mode 7
  // deletes nothing, even with no free space.
  const Case cases[] = {
      {kPurgeByFreeSpace, 400 * kMiB, ""},
      {kPurgeByFreeSpace, LSoundCache::k500MiB, "5"},
      {kPurgeByFreeSpace, 1500 * kMiB, "15"},
      {kPurgeByFreeSpace, 3000 * kMiB, "1235"},
      {kPurgeByRetention, 3000000000, "15"},  // 3 GB, default 28 days: one day
      {kPurgeByRetention, LSoundCache::k2000MiB - 1, ""},
      {kPurgeByRetention, 50000 * kMiB, "125"},    // at most 14 days
      {kPurgeByRetention, 200000 * kMiB, "1235"},  // the setting's 28 days
      {kPurgeTwoWeeks, 4000 * kMiB, ""},
      {kPurgeTwoWeeks, 6000 * kMiB, "125"},
      {kPurgeAllUnreferenced, 200000 * kMiB, ""},
      {7, 0, "12345"},
  };
  const ScopedRestore freeSpace = Cache().SetFreeDiskSpaceForTesting(InjectedFreeBytes);
  // Held through all cases. Entry 6 gets the same age as entry 4, so only this reference can
  // explain its survival.
  Cache().AddRef(6);
  for (const Case& c : cases) {
    // Taken anew for each case, and all six entries are rewritten, because the purge before may
    // have deleted them.
    const int64_t now = time(nullptr);
    AudInfoRecordsForTesting r;
    r.time64 = now - 2 * kHour;
    WriteEntry(1, {0.1f}, r);
    r.time64 = now - 2 * kDay;
    WriteEntry(2, {0.1f}, r);
    r.time64 = now - 20 * kDay;
    WriteEntry(3, {0.1f}, r);
    // Cleared so that entries 4 and 6 carry only the 32-bit time.
    r.time64.reset();
    r.time32 = int32_t(now - 30 * kDay);
    WriteEntry(4, {0.1f}, r);
    WriteEntry(5, {0.1f});
    WriteEntry(6, {0.1f}, r);

    g_freeBytes = c.freeBytes;
    Cache().Purge(c.mode);
    std::string survivors;
    for (uint16_t id = 1; id <= 5; ++id) {
      // An entry must be either whole or entirely gone; one that is half deleted fails in the else
      // branch.
      if (EntryExists(id))
        survivors += char('0' + id);
      else
        EXPECT_TRUE(EntryGone(id)) << "mode " << c.mode << " id " << id;
    }
    EXPECT_EQ(survivors, c.survivors) << "mode " << c.mode << " free " << c.freeBytes;
    EXPECT_TRUE(EntryExists(6)) << "mode " << c.mode;
  }
}

TEST_F(SoundCacheTest, RetentionOfZeroDaysDeletesEveryUnreferencedEntry) {
  SettingsRegistry::SetUserString(kCacheSettingsKey, kRetentionDaysName, "0");
  const ScopedRestore freeSpace = Cache().SetFreeDiskSpaceForTesting(InjectedFreeBytes);
  // Ample space, so that the setting decides and not a shorter limit derived from free space.
  g_freeBytes = 200000 * kMiB;
  AudInfoRecordsForTesting fresh;
  // Stamped with the current time: with zero days even a new entry is too old.
  fresh.time64 = time(nullptr);
  WriteEntry(1, {0.1f}, fresh);
  WriteEntry(2, {0.1f});
  WriteEntry(3, {0.1f}, fresh);
  Cache().AddRef(3);
  Cache().Purge(kPurgeByRetention);
  EXPECT_TRUE(EntryGone(1));
  EXPECT_TRUE(EntryGone(2));
  EXPECT_TRUE(EntryExists(3));
}

TEST_F(SoundCacheTest, RemoveIncompleteDeletesEntriesMissingAFile) {
  WriteEntry(1, {0.1f});
  WriteEntry(2, {0.1f});
  WriteEntry(3, {0.1f});
  // Entries 2 and 3 lose different files, since either one missing makes an entry incomplete.
  unlink(EntryPath(2, kCacheGrfExtension).c_str());
  unlink(EntryPath(3, kCacheAudExtension).c_str());
  Cache().AddRef(3);  // whatever the count
  Cache().RemoveIncomplete();
  EXPECT_TRUE(EntryExists(1));
  EXPECT_TRUE(EntryGone(2));
  EXPECT_TRUE(EntryGone(3));
}

TEST_F(SoundCacheTest, HousekeepingLeavesEntriesThatAnotherProcessHoldsLocked) {
  WriteEntry(1, {0.1f});
  WriteEntry(2, {0.1f});
  {
    // A shared lock, such as a reader would hold, is enough to protect the entry. The inner scope
    // ends the child's hold, after which the same call deletes it.
    ChildLockHolderForTesting reader(EntryPath(1, kCacheAudExtension), LOCK_SH);
    ASSERT_TRUE(reader.holding());
    Cache().DeleteAllUnreferenced();
    EXPECT_TRUE(EntryExists(1));
    EXPECT_TRUE(EntryGone(2));
  }
  Cache().DeleteAllUnreferenced();
  EXPECT_TRUE(EntryGone(1));
}

TEST_F(SoundCacheTest, NothingIsDeletedBeforeTheFolderIsSet) {
  WriteEntry(1, {0.1f});
  // The reset makes the cache forget its folder, so it can build no paths, while the fixture still
  // knows where the entry lies.
  Cache().ResetForTesting();
  Cache().Release(1);
  Cache().DeleteAllUnreferenced();
  EXPECT_TRUE(EntryExists(1));
  char path[kPathSize];
  Cache().GetFilePath(1, kCacheAudExtension, path);
  EXPECT_STREQ(path, "");
}

// Stores `entries` entries of audio marked with `index` and lists their ids in "ids<index>"; true
// when all went well. Runs in a child process.
bool StoreMarkedEntries(int index, int entries) {
  std::ofstream ids(TempPath("ids" + std::to_string(index)));
  for (int e = 0; e < entries; ++e) {
    const uint16_t id = LSoundCache::Shared().NewId();
    auto* fake = new FakeSource(8000, 1, 300);
    // Gives 0.125 for the first child and 0.25 for the second, both exact as floats, so the stored
    // audio shows who wrote it.
    fake->offset = float(index + 1) / 8.0f;
    LSoundSource source = LSoundSource::Adopt(fake);
    if (id == kCacheNoId || LSoundCache::Shared().StoreSource(nullptr, source, id, nullptr) != 0)
      return false;
    // Listed only after a successful store, so the parent can expect a complete file for each id
    // it reads.
    ids << id << "\n";
  }
  return bool(ids.flush());
}

// Two processes take ids from the same folder at the same moment and store entries: no id is
// handed out twice, and every entry holds the audio of the process that stored it.
TEST_F(SoundCacheTest, TwoProcessesNeverShareAnId) {
  constexpr int kChildren = 2;
  constexpr int kEntriesEach = 25;
  int start[2];
  ASSERT_EQ(pipe(start), 0);
  std::vector<pid_t> pids;
  for (int i = 0; i < kChildren; ++i) {
    const pid_t pid = fork();
    if (pid == 0) {
      // Without this the child would itself keep the write end open and its read would never see
      // the end of the pipe.
      close(start[1]);
      char ignored;
      while (read(start[0], &ignored, 1) > 0) {
      }  // released together when the parent closes the pipe
      // Leaves without running the exit handlers that the child inherited from the test program.
      _exit(StoreMarkedEntries(i, kEntriesEach) ? 0 : 1);
    }
    ASSERT_GT(pid, 0);
    pids.push_back(pid);
  }
  close(start[0]);
  close(start[1]);
  for (pid_t pid : pids) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // One set for both lists, so that an id given to both children is caught as well as one repeated
  // within a child.
  std::set<int> all;
  for (int i = 0; i < kChildren; ++i) {
    std::ifstream ids(TempPath("ids" + std::to_string(i)));
    int count = 0;
    for (int id; ids >> id; ++count) {
      EXPECT_TRUE(all.insert(id).second) << "id " << id << " handed out twice";
      std::vector<uint8_t> bytes = ReadFileBytes(EntryPath(uint16_t(id), kCacheAudExtension));
      // 300 mono frames of 4 bytes each.
      ASSERT_EQ(bytes.size(), 300u * 4);
      float first;
      memcpy(&first, bytes.data(), 4);
      EXPECT_EQ(first, FakeSource::Value(0, 0, float(i + 1) / 8.0f)) << "id " << id;
    }
    // Catches a short list, which would otherwise pass with fewer checks.
    EXPECT_EQ(count, kEntriesEach);
  }
}

}  // namespace
}  // namespace tarvel::test
