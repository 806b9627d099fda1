#include "core/files/left_temporary_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "platform/system/hidden_temp_file.h"
#include "tests/support/file_contents.h"
#include "tests/support/folder_entries.h"
#include "tests/support/temp_home.h"

namespace {

using tarvel::test::FolderEntries;
using tarvel::test::TempPath;
using tarvel::test::WriteFileText;

// Sets the modification time of `path` a minute back, before this run began.
void MadeByAnEarlierRun(const std::string& path) {
  const timespec times[2] = {{time(nullptr) - 60, 0}, {time(nullptr) - 60, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// What an earlier run's cut-off writes left goes; a write of this run, one a live writer holds,
// a file of another form and a folder stay.
TEST(LeftTemporaryFilesTest, AStartRemovesOnlyTheHiddenFilesOfWritesThatWereCutOff) {
  const std::string folder = TempPath("left");
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  struct Case {
    const char* name;
    bool earlier;  // last changed before this run
    bool removed;
  };
  const Case cases[] = {
      {".Welcome.dat.Ab12Cd", true, true},
      {".ftp-taken-host.txt.Qw12Er", true, true},
      {".LoadingReceived.Zx98Yu", true, true},
      {".00000012.wav.a1B2c3", true, true},
      {".00000013.dat.Xy34Zw", false, false},  // a write of this run
      {"Welcome.dat", true, false},
      {".hidden", true, false},
      {".short.Ab12C", true, false},
      {".mark.Ab12-d", true, false},
  };
  for (const Case& c : cases) {
    WriteFileText(folder + "/" + c.name, "x");
    if (c.earlier)
      MadeByAnEarlierRun(folder + "/" + c.name);
  }
  // A write of another program, under way since before this run.
  std::string held = folder + "/.Other.ini.XXXXXX";
  const int heldFd = sys::CreateHiddenTempFile(held.data());
  ASSERT_GE(heldFd, 0);
  MadeByAnEarlierRun(held);
  ASSERT_EQ(mkdir((folder + "/.Folder.dat.Ab12Cd").c_str(), 0700), 0);
  MadeByAnEarlierRun(folder + "/.Folder.dat.Ab12Cd");

  EXPECT_EQ(RemoveLeftTemporaryFiles(folder.c_str()), 4);
  const std::vector<std::string> left = FolderEntries(folder);
  for (const Case& c : cases) {
    EXPECT_EQ(std::find(left.begin(), left.end(), c.name) == left.end(), c.removed) << c.name;
  }
  EXPECT_EQ(access(held.c_str(), F_OK), 0) << "a write under way was removed";
  EXPECT_EQ(access((folder + "/.Folder.dat.Ab12Cd").c_str(), F_OK), 0);
  close(heldFd);
}

}  // namespace
