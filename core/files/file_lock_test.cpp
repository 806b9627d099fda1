/*
 * Checks the lock helpers on real files, with child processes as the other holders. FileLockTest
 * swaps the back-off sleep for RecordSleep, which notes the delays without waiting, so a whole
 * schedule can be compared number by number; it can also make a holder let go midway. SetUp clears
 * the two globals behind it, as they outlive a test. The StableFileLock test stands apart: it uses
 * threads and no recorder, and checks the order in which waiters are served.
 */
#include "core/files/file_lock.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/files/stable_file_lock.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/child_lock_holder_for_testing.h"
#include "tests/support/temp_home.h"
#include "tests/support/wait_until.h"

namespace {

using ChildLockHolder = ChildLockHolderForTesting;

// Global, because the sleep hook is a plain function pointer and can carry no state.
std::vector<int64_t> g_sleeps;
ChildLockHolder* g_releaseOnSecondSleep = nullptr;

void RecordSleep(int64_t ms) {
  g_sleeps.push_back(ms);
  // The delay is noted first, so the size is 2 during the second sleep and the third attempt finds
  // the lock free.
  if (g_releaseOnSecondSleep && g_sleeps.size() == 2)
    g_releaseOnSecondSleep->Release();
}

class FileLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_sleeps.clear();
    g_releaseOnSecondSleep = nullptr;
    recordSleeps_ = SetFlockSleepForTesting(RecordSleep);
    path_ = tarvel::test::TempPath("data.ini");
  }
  void TearDown() override { recordSleeps_.Restore(); }

  int OpenData() { return open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600); }

  std::string path_;
  ScopedRestore recordSleeps_;
};

TEST_F(FileLockTest, BadDescriptorFailsAtOnce) {
  EXPECT_EQ(-1, FlockWithRetry(-1, LOCK_EX | LOCK_NB, 1000));
  EXPECT_TRUE(g_sleeps.empty());
}

TEST_F(FileLockTest, FreeLockIsTakenWithoutSleeping) {
  int fd = OpenData();
  ASSERT_NE(-1, fd);
  EXPECT_EQ(0, FlockWithRetry(fd, LOCK_EX | LOCK_NB, 1000));
  EXPECT_TRUE(g_sleeps.empty());
  close(fd);
}

TEST_F(FileLockTest, GivesUpAfterTheBackOffSchedule) {
  ChildLockHolder holder(path_, LOCK_EX);
  ASSERT_TRUE(holder.holding());
  int fd = OpenData();
  ASSERT_NE(-1, fd);

  EXPECT_EQ(-1, FlockWithRetry(fd, LOCK_SH | LOCK_NB, 1000));
  EXPECT_EQ((std::vector<int64_t>{32, 64, 128, 256, 512}), g_sleeps);

  g_sleeps.clear();
  EXPECT_EQ(-1, FlockWithRetry(fd, LOCK_EX | LOCK_NB, 5000));
  // 5000 / 32 + 1 = 157, doubled up to 2512; the next, 5024, would reach the time-out. For 20 ms
  // below, the start is 20 / 32 + 1 = 1, and the 32 after 16 ends it.
  EXPECT_EQ((std::vector<int64_t>{157, 314, 628, 1256, 2512}), g_sleeps);

  g_sleeps.clear();
  EXPECT_EQ(-1, FlockWithRetry(fd, LOCK_EX | LOCK_NB, 20));
  EXPECT_EQ((std::vector<int64_t>{1, 2, 4, 8, 16}), g_sleeps);
  close(fd);
}

TEST_F(FileLockTest, TakesTheLockOnceTheHolderLetsGo) {
  ChildLockHolder holder(path_, LOCK_EX);
  ASSERT_TRUE(holder.holding());
  g_releaseOnSecondSleep = &holder;
  int fd = OpenData();
  ASSERT_NE(-1, fd);
  EXPECT_EQ(0, FlockWithRetry(fd, LOCK_EX | LOCK_NB, 2000));
  // The start is 2000 / 32 + 1 = 63; the holder lets go during the 126, so no third delay follows.
  EXPECT_EQ((std::vector<int64_t>{63, 126}), g_sleeps);
  close(fd);
}

TEST_F(FileLockTest, IsFileLockedSeesOtherHolders) {
  EXPECT_FALSE(IsFileLocked(path_.c_str()));  // missing
  int fd = OpenData();
  ASSERT_NE(-1, fd);
  close(fd);
  EXPECT_FALSE(IsFileLocked(path_.c_str()));
  {
    // Even a shared lock counts, as the probe asks for an exclusive one.
    ChildLockHolder holder(path_, LOCK_SH);
    ASSERT_TRUE(holder.holding());
    EXPECT_TRUE(IsFileLocked(path_.c_str()));
  }
  EXPECT_FALSE(IsFileLocked(path_.c_str()));
}

TEST_F(FileLockTest, LockFileReplacesExtensionAndSecondCallReleasesFirst) {
  std::string folder = tarvel::test::TempPath("x");
  ASSERT_EQ(0, mkdir(folder.c_str(), 0700));
  LockFile lock;
  ASSERT_TRUE(CreateLockFile(lock, (folder + "/data.ini").c_str()));
  EXPECT_NE(-1, lock.fd);
  EXPECT_EQ(folder + "/data.lck", lock.path.c_str());
  struct stat info;
  ASSERT_EQ(0, stat((folder + "/data.lck").c_str(), &info));
  EXPECT_EQ(0600u, info.st_mode & 0777);
  // The lock is this process's own, yet the probe sees it: flock locks belong to the open file,
  // and IsFileLocked opens the path anew.
  EXPECT_TRUE(IsFileLocked((folder + "/data.lck").c_str()));

  ASSERT_TRUE(CreateLockFile(lock, (folder + "/other.dat").c_str()));
  EXPECT_NE(0, access((folder + "/data.lck").c_str(), F_OK));
  EXPECT_EQ(0, access((folder + "/other.lck").c_str(), F_OK));

  lock.Release();
  EXPECT_EQ(-1, lock.fd);
  EXPECT_NE(0, access((folder + "/other.lck").c_str(), F_OK));
}

TEST_F(FileLockTest, LockFileHeldByAnotherProcessIsRefused) {
  std::string lockPath = tarvel::test::TempPath("data.lck");
  ChildLockHolder holder(lockPath, LOCK_EX);
  ASSERT_TRUE(holder.holding());
  LockFile lock;
  EXPECT_FALSE(CreateLockFile(lock, path_.c_str()));
  EXPECT_EQ(-1, lock.fd);
  holder.Release();
  EXPECT_TRUE(CreateLockFile(lock, path_.c_str()));
  EXPECT_NE(-1, lock.fd);
}

TEST_F(FileLockTest, LockFileThatCannotBeMadeDoesNotBlock) {
  LockFile lock;
  EXPECT_TRUE(CreateLockFile(lock, tarvel::test::TempPath("missing/data.ini").c_str()));
  EXPECT_EQ(-1, lock.fd);
}

// The INI files' lock is had in turn: with the lock held by a scripted holder in another process, a
// writer already waiting gets it before a newcomer, however often each polls.
TEST(StableFileLockTest, AWaitingWriterIsServedBeforeANewcomer) {
  const std::string target = tarvel::test::TempPath("turns.ini");
  ChildLockHolderForTesting holder(tarvel::test::TempPath("turns.lck"), LOCK_EX);
  ASSERT_TRUE(holder.holding());
  std::atomic<int> served{0};
  int waiterTurn = 0;
  int newcomerTurn = 0;
  // The number is taken while the lock is held, so it gives the order of service; the turn stays 0
  // when Lock fails.
  auto write = [&](int* turn) {
    StableFileLock lock;
    if (lock.Lock(target.c_str(), 60000))
      *turn = ++served;
  };
  std::thread waiter(write, &waiterTurn);
  // The waiter has lined up once the turnstile (byte 0 of the lock file) is taken.
  const int probe = open(tarvel::test::TempPath("turns.lck").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_NE(probe, -1);
  const bool linedUp = tarvel::test::WaitUntil([&] {
    // Filled in anew for each poll, because F_OFD_GETLK overwrites it: with the blocking lock, or
    // with F_UNLCK when there is none. It only asks and takes no lock, so the probe cannot get in
    // the waiter's way.
    struct flock range = {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    range.l_len = 1;
    return fcntl(probe, F_OFD_GETLK, &range) == 0 && range.l_type != F_UNLCK;
  });
  close(probe);
  std::thread newcomer(write, &newcomerTurn);
  holder.Release();
  waiter.join();
  newcomer.join();
  // Checked only after both joins, since leaving the test with a thread still joinable would end
  // the process.
  ASSERT_TRUE(linedUp);
  EXPECT_EQ(waiterTurn, 1);
  EXPECT_EQ(newcomerTurn, 2);
}

}  // namespace
