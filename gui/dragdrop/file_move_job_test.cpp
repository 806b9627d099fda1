#include "gui/dragdrop/file_move_job.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/support/file_contents.h"
#include "tests/support/recording_wait_for_testing.h"
#include "tests/support/temp_home.h"

namespace {

using tarvel::test::ReadFileText;
using tarvel::test::TempPath;
using tarvel::test::WriteFileText;

constexpr int kLockedChunks = 4;
// The unlocked file grows for longer than the locked one is held.
constexpr int kGrowingChunks = 12;
constexpr int kChunkPauseMs = 300;

std::string MakeFolder(const std::string& path) {
  EXPECT_EQ(0, mkdir(path.c_str(), 0700));
  return path;
}

// Appends `count` chunks "chunk\n" to `path`, with a pause after each: under one exclusive lock
// held all along when `locked`, else opening the file by its path for each chunk (a writer that
// finds the file gone stops).
void WriteSlowly(const std::string& path, bool locked, int count) {
  int fd = -1;
  for (int i = 0; i < count; ++i) {
    if (fd < 0)
      fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
      return;
    if (locked && i == 0)
      (void)flock(fd, LOCK_EX);
    if (write(fd, "chunk\n", 6) != 6)
      return;
    if (!locked) {
      close(fd);
      fd = -1;
    }
    usleep(kChunkPauseMs * 1000);
  }
  if (fd >= 0)
    close(fd);
}

std::string Chunks(int count) {
  std::string text;
  for (int i = 0; i < count; ++i)
    text += "chunk\n";
  return text;
}

// A file still held under its writer's exclusive lock, and one still growing, are moved only
// once they are complete.
TEST(FileMoveJobTest, FilesStillBeingWrittenAreMovedOnlyWhenComplete) {
  const std::string source = MakeFolder(TempPath("promised"));
  const std::string target = MakeFolder(TempPath("target"));
  // The first chunk of each is there before the job looks.
  std::thread locked(WriteSlowly, source + "/locked.wav", true, kLockedChunks);
  std::thread growing(WriteSlowly, source + "/growing.wav", false, kGrowingChunks);
  usleep(100000);
  std::vector<std::string> received;
  FileMoveJob job("Getting Files");
  job.Init(&received, source, 2, target);
  EXPECT_EQ(0, job.MoveFilesWhenCopied());
  locked.join();
  growing.join();
  EXPECT_EQ(Chunks(kLockedChunks), ReadFileText(target + "/locked.wav"));
  EXPECT_EQ(Chunks(kGrowingChunks), ReadFileText(target + "/growing.wav"));
  EXPECT_EQ(2u, received.size());
  EXPECT_NE(0, access(source.c_str(), F_OK)) << "the source folder goes";
}

TEST(FileMoveJobTest, NameCollisionsArriveNumberedBeforeTheExtension) {
  const std::string target = MakeFolder(TempPath("target"));
  WriteFileText(target + "/take.wav", "old");
  for (const char* round : {"1", "2"}) {
    const std::string source = MakeFolder(TempPath(std::string("promised") + round));
    WriteFileText(source + "/take.wav", round);
    std::vector<std::string> received;
    FileMoveJob job("Getting Files");
    job.Init(&received, source, 1, target);
    EXPECT_EQ(0, job.MoveFilesWhenCopied());
    ASSERT_EQ(1u, received.size());
    EXPECT_EQ(target + "/take_" + round + ".wav", received[0]);
    EXPECT_EQ(round, ReadFileText(received[0]));
  }
  EXPECT_EQ("old", ReadFileText(target + "/take.wav"));
}

// Between file systems rename fails with EXDEV: the file is copied and the source deleted.
TEST(FileMoveJobTest, AMoveAcrossFileSystemsCopiesAndDeletes) {
  const std::string source = MakeFolder(TempPath("promised"));
  char shm[] = "/dev/shm/tarvel-move-XXXXXX";
  if (!mkdtemp(shm))
    GTEST_SKIP() << "no second file system";
  struct stat one;
  struct stat other;
  ASSERT_EQ(0, stat(source.c_str(), &one));
  ASSERT_EQ(0, stat(shm, &other));
  if (one.st_dev == other.st_dev) {
    rmdir(shm);
    GTEST_SKIP() << "/dev/shm is on the same file system";
  }
  WriteFileText(source + "/take.wav", "sound");
  std::vector<std::string> received;
  FileMoveJob job("Getting Files");
  job.Init(&received, source, 1, shm);
  EXPECT_EQ(0, job.MoveFilesWhenCopied());
  EXPECT_EQ("sound", ReadFileText(std::string(shm) + "/take.wav"));
  EXPECT_NE(0, access(source.c_str(), F_OK));
  unlink((std::string(shm) + "/take.wav").c_str());
  rmdir(shm);
}

// A task reporting to a recording wait that answers "cancelled".
class CancelledJob : public FileMoveJob {
 public:
  CancelledJob() : FileMoveJob("Getting Files") {
    wait_.cancelled = true;
    AttachSession(&wait_);
  }
  ~CancelledJob() override { AttachSession(nullptr); }

 private:
  RecordingWaitForTesting wait_;
};

TEST(FileMoveJobTest, ACancelDeletesTheSourceFolder) {
  const std::string source = MakeFolder(TempPath("promised"));
  WriteFileText(source + "/take.wav", "sound");
  std::vector<std::string> received;
  CancelledJob job;
  job.Init(&received, source, 2, MakeFolder(TempPath("target")));
  EXPECT_EQ(1, job.MoveFilesWhenCopied());
  EXPECT_NE(0, access(source.c_str(), F_OK));
  EXPECT_TRUE(received.empty());
}

}  // namespace
