/*
 * Checks the description file by writing it to temporary paths and reading it back: a plain round
 * trip, the rules for repeated and oversized records, and the cases that must count as unreadable.
 * The last test damages one valid file in several ways and then restores it, which shows that each
 * refusal came from the damage.
 */
#include "audio/cache/aud_info.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "audio/cache/sound_cache_fixture_for_testing.h"
#include "core/files/file_lock.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/child_lock_holder_for_testing.h"

namespace tarvel::test {
namespace {

// Replaces the pause between lock attempts, so the locked case does not hold up the test.
void NoSleep(int64_t) {}

TEST(AudInfo, WrittenDescriptionReadsBack) {
  const std::string path = TempPath("1.audinfo");
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  ASSERT_NE(fd, -1);
  ASSERT_TRUE(WriteAudInfo(fd, 48000, 6));
  close(fd);
  AudInfo info;
  ASSERT_TRUE(ReadAudInfoFile(path.c_str(), &info));
  EXPECT_EQ(info.rateHz, 48000u);
  EXPECT_EQ(info.channels, 6u);
  EXPECT_FALSE(info.hasEntryTime);
  EXPECT_FALSE(info.hasSource);
}

TEST(AudInfo, FirstTimeRecordAndSourceGroup) {
  const std::string path = TempPath("2.audinfo");
  AudInfoRecordsForTesting r;
  r.time32 = 1000;        // written first
  // Too large for 32 bits and unlike the first record, so taking the wrong one would show.
  r.time64 = 5000000000;  // later in the file: not the entry time
  r.sourcePath = std::string(300, 'p');
  r.sourceTime = 1700000000;
  r.sourceSize = 1 << 20;
  ASSERT_TRUE(WriteAudInfoForTesting(path, r));
  AudInfo info;
  ASSERT_TRUE(ReadAudInfoFile(path.c_str(), &info));
  EXPECT_EQ(info.rateHz, 44100u);
  EXPECT_TRUE(info.hasEntryTime);
  EXPECT_EQ(info.entryTime, 1000);
  ASSERT_TRUE(info.hasSource);
  EXPECT_EQ(std::string(info.sourcePath), std::string(259, 'p'));  // the rest is skipped
  EXPECT_EQ(info.sourceTime, 1700000000);
  EXPECT_EQ(info.sourceSize, 1 << 20);
}

TEST(AudInfo, OtherTypesCutFilesAndLockedFilesAreUnreadable) {
  const std::string path = TempPath("3.audinfo");
  ASSERT_TRUE(WriteAudInfoForTesting(path, {}));
  std::vector<uint8_t> bytes = ReadFileBytes(path);
  AudInfo info;

  std::vector<uint8_t> otherType = bytes;
  otherType[6] = 44;
  ASSERT_TRUE(WriteFileBytes(path, otherType));
  EXPECT_FALSE(ReadAudInfoFile(path.c_str(), &info));

  // Two bytes short, the file no longer holds all the data its root chunk claims.
  ASSERT_TRUE(WriteFileBytes(path, std::vector<uint8_t>(bytes.begin(), bytes.end() - 2)));
  EXPECT_FALSE(ReadAudInfoFile(path.c_str(), &info));

  ASSERT_TRUE(WriteFileBytes(path, bytes));
  {
    // At the closing brace the lock holder goes first and the real sleep is restored after it, so
    // the same file can be read again below.
    const ScopedRestore noSleep = SetFlockSleepForTesting(NoSleep);
    ChildLockHolderForTesting writer(path, LOCK_EX);
    ASSERT_TRUE(writer.holding());
    EXPECT_FALSE(ReadAudInfoFile(path.c_str(), &info));
  }
  EXPECT_TRUE(ReadAudInfoFile(path.c_str(), &info));
  EXPECT_FALSE(ReadAudInfoFile(TempPath("missing.audinfo").c_str(), &info));
}

}  // namespace
}  // namespace tarvel::test
