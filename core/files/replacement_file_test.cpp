#include "core/files/replacement_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <string>
#include <vector>

#include "core/files/fd_io.h"
#include "tests/support/file_contents.h"
#include "tests/support/folder_entries.h"
#include "tests/support/temp_home.h"

namespace {

using tarvel::test::FolderEntries;
using tarvel::test::ReadFileText;
using tarvel::test::TempPath;
using tarvel::test::WriteFileText;

// Sets the modification time of `path` (not following a link) `seconds` back.
void Age(const std::string& path, int seconds) {
  timespec times[2] = {{time(nullptr) - seconds, 0}, {time(nullptr) - seconds, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

TEST(ReplacementFileTest, TheNextWriterRemovesOnlyTheStaleTemporaryFilesOfItsOwnFile) {
  const std::string folder = TempPath("data");
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  const std::string target = folder + "/data.ini";
  WriteFileText(target, "old");
  WriteFileText(TempPath("elsewhere"), "x");

  // A writer still at work, its temporary file as old as a killed one's.
  ReplacementFile live;
  ASSERT_TRUE(live.Create(target.c_str(), 0600));
  const std::string liveName = std::string(live.TempPath()).substr(folder.size() + 1);
  Age(live.TempPath(), 3600);

  struct Planted {
    const char* name;
    int ageSeconds;
    bool stays;
  };
  const Planted planted[] = {
      {".data.ini.Ab3dE6", 3600, false},  // left by a killed writer
      {".data.ini.zzzzzz", 120, false},
      {".data.ini.fresh1", 5, true},      // may belong to a writer that just began
      {".data.ini.toolong", 3600, true},  // not a name this writer makes
      {".other.ini.Ab3dE6", 3600, true},  // another file's
      {"data.ini.Ab3dE6", 3600, true},
  };
  for (const Planted& p : planted) {
    WriteFileText(folder + "/" + p.name, "half");
    Age(folder + "/" + p.name, p.ageSeconds);
  }
  const std::string subfolder = folder + "/.data.ini.folder";
  ASSERT_EQ(mkdir(subfolder.c_str(), 0700), 0);
  Age(subfolder, 3600);
  const std::string link = folder + "/.data.ini.link00";
  ASSERT_EQ(symlink(TempPath("elsewhere").c_str(), link.c_str()), 0);
  Age(link, 3600);

  ReplacementFile next;
  ASSERT_TRUE(next.Create(target.c_str(), 0600));
  ASSERT_TRUE(WriteFully(next.Fd(), "new", 3));
  ASSERT_TRUE(next.Commit());
  EXPECT_EQ(ReadFileText(target), "new");

  std::vector<std::string> expected = {"data.ini", liveName, ".data.ini.folder",
                                       ".data.ini.link00"};
  for (const Planted& p : planted) {
    if (p.stays)
      expected.push_back(p.name);
  }
  std::vector<std::string> left = FolderEntries(folder);
  std::sort(left.begin(), left.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(left, expected);
  EXPECT_EQ(ReadFileText(TempPath("elsewhere")), "x");
}

// Another user's file in a folder both may write is replaced only by one who may write the file
// itself: the rename needs only the folder. Run where the test can switch users (as root).
TEST(ReplacementFileTest, AnotherUsersFileIsNotReplacedByOneWhoMayNotWriteIt) {
  if (geteuid() != 0)
    GTEST_SKIP() << "needs root to act as another user";
  char folder[] = "/tmp/replacement_XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  ASSERT_EQ(chmod(folder, 0777), 0);
  const std::string owned = std::string(folder) + "/root.txt";
  const std::string open = std::string(folder) + "/open.txt";
  WriteFileText(owned, "root's");
  WriteFileText(open, "anyone's");
  ASSERT_EQ(chmod(owned.c_str(), 0644), 0);
  ASSERT_EQ(chmod(open.c_str(), 0666), 0);
  struct Case {
    const std::string& path;
    bool replaced;
  };
  const Case cases[] = {{owned, false}, {open, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
      constexpr uid_t kNobody = 65534;
      if (setresgid(kNobody, kNobody, kNobody) != 0 || setresuid(kNobody, kNobody, kNobody) != 0)
        _exit(3);
      ReplacementFile file;
      if (!file.Create(c.path.c_str(), 0644))
        _exit(errno == EACCES ? 1 : 4);
      _exit(WriteFully(file.Fd(), "new", 3) && file.Commit() ? 0 : 5);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.replaced ? 0 : 1);
    EXPECT_EQ(ReadFileText(c.path) == "new", c.replaced);
  }
  // The owner itself may replace its read-only file.
  ASSERT_EQ(chmod(owned.c_str(), 0444), 0);
  ReplacementFile file;
  ASSERT_TRUE(file.Create(owned.c_str(), 0444));
  ASSERT_TRUE(file.Commit());
  EXPECT_EQ(unlink(owned.c_str()) | unlink(open.c_str()) | rmdir(folder), 0);
}

}  // namespace
