/*
 * Exercises the path questions, the single-file copy and the command runner against real files
 * under a temporary home. Each test builds its own small set of files, makes the call and then
 * looks at the disk as well as at the returned value. The failure cases matter as much as the
 * successes: they check that a refused call leaves existing data as it was.
 */
#include "core/files/file_system.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "core/files/copy_or_replace_file.h"
#include "core/process/system_command.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_home.h"

namespace {

using tarvel::test::ReadFileText;
using tarvel::test::WriteFileText;

using tarvel::test::TempPath;

TEST(FileSystemTest, ExistenceAndFreeSpace) {
  EXPECT_TRUE(FileExists(tarvel::test::TempHome().c_str()));
  EXPECT_FALSE(FileExists(""));
  EXPECT_FALSE(FileExists(nullptr));
  EXPECT_FALSE(FileExists(TempPath("missing").c_str()));
  // The link itself exists but its target does not; existence is asked of the target, so the
  // answer is false.
  std::string link = TempPath("dangling");
  ASSERT_EQ(0, symlink(TempPath("nowhere").c_str(), link.c_str()));
  EXPECT_FALSE(FileExists(link.c_str()));

  EXPECT_GT(GetFreeDiskSpace(tarvel::test::TempHome().c_str()), 0u);
  // A missing path measures the root volume instead.
  EXPECT_EQ(GetFreeDiskSpace("/") > 0, GetFreeDiskSpace(TempPath("missing").c_str()) > 0);
}

TEST(FileSystemTest, WriteTestLeavesNothingBehind) {
  std::string folder = TempPath("w");
  ASSERT_EQ(0, mkdir(folder.c_str(), 0700));
  EXPECT_TRUE(WriteThreadTempFile(folder.c_str()));
  // rmdir() succeeds only on an empty folder, which proves that the temporary file is gone; it
  // also frees the name for the mkdir below.
  EXPECT_EQ(0, rmdir(folder.c_str()));  // empty again
  EXPECT_FALSE(WriteThreadTempFile(TempPath("missing").c_str()));
  // Root is not held back by permission bits, so a folder without write permission (0500) refuses
  // the file only for other users.
  if (geteuid() != 0) {
    ASSERT_EQ(0, mkdir(folder.c_str(), 0500));
    EXPECT_FALSE(WriteThreadTempFile(folder.c_str()));
  }
}

TEST(CopyOrReplaceFileTest, CopiesDataModeAndTimeAndReplaces) {
  std::string source = TempPath("source.dat");
  std::string destination = TempPath("copy.dat");
  WriteFileText(source, "new data", 0640);
  // The first entry is the access time and the second the modification time; the two differ so
  // that a copy that mixed them up would fail the check for 1234567890.
  const timespec times[2] = {{1000000000, 0}, {1234567890, 500000000}};
  ASSERT_EQ(0, utimensat(AT_FDCWD, source.c_str(), times, 0));

  ASSERT_TRUE(CopyOrReplaceFile(source.c_str(), destination.c_str()));
  EXPECT_EQ("new data", ReadFileText(destination));
  struct stat info;
  ASSERT_EQ(0, stat(destination.c_str(), &info));
  EXPECT_EQ(0640u, info.st_mode & 0777);
  EXPECT_EQ(1234567890, info.st_mtim.tv_sec);

  // The old text is longer on purpose: writing 8 bytes over its 19 without truncating would leave
  // "new datalonger data".
  WriteFileText(destination, "old and longer data", 0600);
  ASSERT_TRUE(CopyOrReplaceFile(source.c_str(), destination.c_str()));
  EXPECT_EQ("new data", ReadFileText(destination));
}

TEST(CopyOrReplaceFileTest, FailuresLeaveTheDestinationAlone) {
  std::string destination = TempPath("copy.dat");
  WriteFileText(destination, "old", 0600);
  EXPECT_FALSE(CopyOrReplaceFile(TempPath("missing").c_str(), destination.c_str()));
  std::string link = TempPath("link");
  ASSERT_EQ(0, symlink(destination.c_str(), link.c_str()));
  // The link leads to a readable regular file, so the refusal is due to the source being a link.
  EXPECT_FALSE(CopyOrReplaceFile(link.c_str(), TempPath("other").c_str()));
  EXPECT_FALSE(
      CopyOrReplaceFile(tarvel::test::TempHome().c_str(), destination.c_str()));  // a folder
  EXPECT_FALSE(CopyOrReplaceFile(destination.c_str(), TempPath("no/such/folder").c_str()));
  EXPECT_EQ("old", ReadFileText(destination));
  EXPECT_FALSE(FileExists(TempPath("other").c_str()));
}

TEST(RunSystemCommandTest, RunsAnArgumentVectorWithoutAShell) {
  // A shell would split this name at the spaces and the semicolon; finding a file with exactly
  // this name shows that it arrived as one argument.
  std::string marker = TempPath("made by touch; rm -rf x");
  const char* touch[] = {"touch", marker.c_str(), nullptr};
  EXPECT_TRUE(RunSystemCommand(touch));
  EXPECT_TRUE(FileExists(marker.c_str()));
  const char* failing[] = {"/bin/false", nullptr};
  EXPECT_FALSE(RunSystemCommand(failing));
  const char* missing[] = {"/no/such/program", nullptr};
  EXPECT_FALSE(RunSystemCommand(missing));
  // A vector that holds only its terminator names no program to run.
  const char* empty[] = {nullptr};
  EXPECT_FALSE(RunSystemCommand(empty));
}

}  // namespace
