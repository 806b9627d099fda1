#include "gui/dragdrop/file_move_job.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/file_contents.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/other_file_system_for_testing.h"
#include "tests/support/recording_wait_for_testing.h"
#include "tests/support/temp_home.h"

namespace {

using tarvel::test::OtherFileSystemFolderForTesting;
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
  OtherFileSystemFolderForTesting other;
  if (other.Path().empty())
    GTEST_SKIP() << other.Missing();
  const std::string source = MakeFolder(TempPath("promised"));
  WriteFileText(source + "/take.wav", "sound");
  std::vector<std::string> received;
  FileMoveJob job("Getting Files");
  job.Init(&received, source, 1, other.Path());
  EXPECT_EQ(0, job.MoveFilesWhenCopied());
  EXPECT_EQ("sound", ReadFileText(other.Path() + "/take.wav"));
  EXPECT_NE(0, access(source.c_str(), F_OK));
}

// A copy between file systems that fails (the target's disk is full) loses nothing: the file stays
// whole in the folder it was written to, and the job fails without handing anything on.
TEST(FileMoveJobTest, AFailedCopyAcrossFileSystemsKeepsTheFileWhereItWasWritten) {
  OtherFileSystemFolderForTesting other;
  if (other.Path().empty())
    GTEST_SKIP() << other.Missing();
  const std::string source = MakeFolder(TempPath("promised"));
  const std::string sound(64 * 1024, 's');
  WriteFileText(source + "/take.wav", sound);
  std::vector<std::string> received;
  FileMoveJob job("Getting Files");
  job.Init(&received, source, 1, other.Path());
  int result;
  {
    tarvel::test::FileSizeLimitForTesting full(4096);
    result = job.MoveFilesWhenCopied();
  }
  EXPECT_EQ(2, result);
  EXPECT_TRUE(received.empty());
  const std::string kept = ReadFileText(source + "/take.wav");
  EXPECT_TRUE(kept == sound) << "the file was lost or cut: " << kept.size() << " bytes left";
  EXPECT_NE(0, access((other.Path() + "/take.wav").c_str(), F_OK));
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

// A task whose waits really wait and whose messages are kept, with the answer of a source that a
// writer thread plays.
class AnsweredJob : public FileMoveJob {
 public:
  AnsweredJob() : FileMoveJob("Getting Files") {
    AttachSession(&wait_);
    SetAnswer([this] { return answer.load(); });
  }
  ~AnsweredJob() override { AttachSession(nullptr); }
  const std::string& Log() const { return wait_.log; }

  std::atomic<SourceAnswer> answer{SourceAnswer::kPending};

 private:
  class SleepingWait : public RecordingWaitForTesting {
   public:
    bool Sleep(int ms) override {
      RecordingWaitForTesting::Sleep(ms);
      usleep(static_cast<useconds_t>(ms) * 1000);
      return cancelled;
    }
  };
  SleepingWait wait_;
};

// With the source's word, a file is complete only when its source says so: a pause longer than a
// pass in the middle of the write is waited out, a source that fails or falls silent is refused
// with a message, and nothing of its file is handed on or left behind.
TEST(FileMoveJobTest, AnAnsweringSourcesFileIsTakenOnlyWhenItSaysItIsComplete) {
  using Answer = FileMoveJob::SourceAnswer;
  constexpr int kPauseMs = 2500;  // more than two passes of the job
  struct Case {
    const char* what;
    Answer end;       // the word after the pause; kPending: none
    bool secondHalf;  // the rest is written after the pause
    bool moved;       // the whole file arrives in the target
    const char* message;
  };
  const Case cases[] = {
      {"pauses mid-write, then completes", Answer::kComplete, true, true, nullptr},
      {"writes part, then fails", Answer::kFailed, false, false,
       "message:The source application could not save the files. Nothing was added.;"},
      {"writes part, then falls silent", Answer::kPending, false, false,
       "message:The source application stopped answering before the files were complete. Nothing "
       "was added.;"},
      {"says complete without the file", Answer::kComplete, false, false,
       "message:The source application reported the files as saved, but they did not arrive. "
       "Nothing was added.;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string source = MakeFolder(TempPath(std::string("answered ") + c.what));
    const std::string target = MakeFolder(TempPath(std::string("target ") + c.what));
    const bool writes = std::string(c.what) != "says complete without the file";
    std::vector<std::string> received;
    AnsweredJob job;
    job.Init(&received, source, 1, target);
    job.SetSilenceLimitForTesting(kPauseMs + 2000);
    if (writes)
      WriteFileText(source + "/take.wav", "first half;");
    std::thread writer([&] {
      usleep(kPauseMs * 1000);
      if (c.secondHalf) {
        const int fd = open((source + "/take.wav").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        ASSERT_NE(fd, -1);
        EXPECT_EQ(write(fd, "second half", 11), 11);
        close(fd);
      }
      job.answer = c.end;
    });
    const int result = job.MoveFilesWhenCopied();
    writer.join();
    if (c.moved) {
      EXPECT_EQ(0, result) << job.Log();
      EXPECT_EQ(std::vector<std::string>{target + "/take.wav"}, received);
      EXPECT_EQ("first half;second half", ReadFileText(target + "/take.wav"));
    } else {
      EXPECT_EQ(2, result) << job.Log();
      EXPECT_TRUE(received.empty());
      EXPECT_NE(0, access((target + "/take.wav").c_str(), F_OK));
      EXPECT_NE(std::string::npos, job.Log().find(c.message)) << job.Log();
    }
    EXPECT_NE(0, access(source.c_str(), F_OK)) << "the source folder goes";
  }
}

// "Copy": without a target folder the complete files are handed on where the source wrote them.
TEST(FileMoveJobTest, WithoutATargetTheAnsweredFilesStayWhereTheyWereWritten) {
  const std::string source = MakeFolder(TempPath("copied"));
  WriteFileText(source + "/take.wav", "sound");
  std::vector<std::string> received;
  AnsweredJob job;
  job.answer = FileMoveJob::SourceAnswer::kComplete;
  job.Init(&received, source, 1, "");
  EXPECT_EQ(0, job.MoveFilesWhenCopied()) << job.Log();
  EXPECT_EQ(std::vector<std::string>{source + "/take.wav"}, received);
  EXPECT_EQ("sound", ReadFileText(source + "/take.wav"));
}

}  // namespace
