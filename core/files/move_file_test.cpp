#include "core/files/move_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <system_error>

#include "tests/support/file_contents.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/other_file_system_for_testing.h"
#include "tests/support/temp_home.h"

namespace {

using tarvel::test::OtherFileSystemFolderForTesting;
using tarvel::test::ReadFileText;
using tarvel::test::TempPath;
using tarvel::test::WriteFileText;

// Within a file system and across one the file arrives whole with its mode, and leaves its old
// place; a file already at the target is replaced.
TEST(MoveFileTest, TheFileArrivesWholeWithItsModeAndLeavesItsOldPlace) {
  OtherFileSystemFolderForTesting other;
  if (other.Path().empty())
    GTEST_SKIP() << other.Missing();
  mkdir(TempPath("here").c_str(), 0700);
  for (const std::string& folder : {TempPath("here"), other.Path()}) {
    SCOPED_TRACE(folder);
    const std::string from = TempPath("take.wav");
    const std::string to = folder + "/take.wav";
    WriteFileText(from, "sound", 0640);
    WriteFileText(to, "older take");
    ASSERT_TRUE(MoveFile(from.c_str(), to.c_str()));
    EXPECT_EQ("sound", ReadFileText(to));
    EXPECT_NE(0, access(from.c_str(), F_OK));
    struct stat info;
    ASSERT_EQ(0, stat(to.c_str(), &info));
    EXPECT_EQ(0640u, info.st_mode & 07777);
  }
}

// A copy across file systems that fails (the disk is full) leaves the file whole where it was,
// the file already at the target as it was, and no part of the copy.
TEST(MoveFileTest, AFailedCopyAcrossFileSystemsLeavesTheFileWhereItWas) {
  OtherFileSystemFolderForTesting other;
  if (other.Path().empty())
    GTEST_SKIP() << other.Missing();
  const std::string from = TempPath("take.wav");
  const std::string to = other.Path() + "/take.wav";
  const std::string sound(64 * 1024, 's');
  WriteFileText(from, sound);
  WriteFileText(to, "older take");
  {
    tarvel::test::FileSizeLimitForTesting full(4096);
    EXPECT_FALSE(MoveFile(from.c_str(), to.c_str()));
  }
  const std::string kept = ReadFileText(from);
  EXPECT_TRUE(kept == sound) << "the file was lost or cut: " << kept.size() << " bytes left";
  EXPECT_EQ("older take", ReadFileText(to));
  std::error_code error;
  EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(other.Path(), error),
                             std::filesystem::directory_iterator()))
      << "a part of the copy was left beside the target";
}

}  // namespace
