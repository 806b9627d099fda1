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
  // The owner itself replaces its read-only file only when it asks to.
  ASSERT_EQ(chmod(owned.c_str(), 0444), 0);
  ReplacementFile file;
  EXPECT_FALSE(file.Create(owned.c_str(), 0644));
  ASSERT_TRUE(file.Create(owned.c_str(), 0644, ReplacementFile::ReadOnlyFile::kReplace));
  ASSERT_TRUE(file.Commit());
  EXPECT_EQ(unlink(owned.c_str()) | unlink(open.c_str()) | rmdir(folder), 0);
}

// The mode of what is written: a new file gets the mode asked for less the umask (never more); a
// replaced file keeps its own permissions (less set-ID); the user's read-only file is refused, and
// when the writer asks to replace it, it stays read-only.
TEST(ReplacementFileTest, ANewFileFollowsTheUmaskAndAReplacedOneKeepsItsMode) {
  constexpr mode_t kNone = 0;
  using ReadOnly = ReplacementFile::ReadOnlyFile;
  struct Case {
    mode_t existing;  // kNone: no file there
    mode_t mask;
    mode_t asked;
    ReadOnly readOnly;
    bool created;
    mode_t result;  // the mode after the commit (the old one when refused)
  };
  const Case cases[] = {
      {kNone, 077, 0666, ReadOnly::kRefuse, true, 0600},
      {kNone, 022, 0666, ReadOnly::kRefuse, true, 0644},
      {kNone, 022, 0600, ReadOnly::kRefuse, true, 0600},
      {kNone, 0, 0640, ReadOnly::kRefuse, true, 0640},
      {0600, 022, 0666, ReadOnly::kRefuse, true, 0600},
      {0640, 077, 0666, ReadOnly::kRefuse, true, 0640},
      {0666, 077, 0600, ReadOnly::kRefuse, true, 0666},
      {06755, 022, 0644, ReadOnly::kRefuse, true, 0755},
      {0444, 077, 0666, ReadOnly::kRefuse, false, 0444},
      {0400, 022, 0666, ReadOnly::kRefuse, false, 0400},
      {0444, 077, 0666, ReadOnly::kReplace, true, 0444},
  };
  const std::string folder = TempPath("modes");
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  const std::string path = folder + "/mode.txt";
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << std::oct << "existing " << c.existing << " umask " << c.mask << " asked "
                 << c.asked << " forced " << (c.readOnly == ReadOnly::kReplace));
    unlink(path.c_str());
    if (c.existing != kNone) {
      WriteFileText(path, "old");
      ASSERT_EQ(chmod(path.c_str(), c.existing), 0);
      EXPECT_EQ(ReplacementFile::Examine(path.c_str(), nullptr),
                c.existing & S_IWUSR ? ReplacementFile::Destination::kReplaceable
                                     : ReplacementFile::Destination::kReadOnly);
    }
    const mode_t old = umask(c.mask);
    ReplacementFile file;
    errno = 0;
    const bool created = file.Create(path.c_str(), c.asked, c.readOnly);
    const int reason = errno;
    umask(old);
    ASSERT_EQ(created, c.created);
    if (created) {
      ASSERT_TRUE(WriteFully(file.Fd(), "new", 3));
      ASSERT_TRUE(file.Commit());
    } else {
      EXPECT_EQ(reason, EACCES);
    }
    EXPECT_EQ(ReadFileText(path), created ? "new" : "old");
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, c.result);
  }
  EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"mode.txt"});
}

// A replaced file keeps its owner and group where the writer may give them (here as root).
TEST(ReplacementFileTest, AReplacedFileKeepsItsOwnerAndGroup) {
  if (geteuid() != 0)
    GTEST_SKIP() << "needs root to give a file to another user";
  const std::string path = TempPath("owned.txt");
  WriteFileText(path, "old");
  constexpr uid_t kNobody = 65534;
  ASSERT_EQ(chown(path.c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(chmod(path.c_str(), 0664), 0);
  ReplacementFile file;
  ASSERT_TRUE(file.Create(path.c_str(), 0600));
  ASSERT_TRUE(file.Commit());
  struct stat info;
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, kNobody);
  EXPECT_EQ(info.st_gid, kNobody);
  EXPECT_EQ(info.st_mode & 07777, 0664u);
}

// A writer that must not replace anything loses the name to one that took it while it wrote:
// the other file stays whole and its temporary goes.
TEST(ReplacementFileTest, AKeepingCommitLeavesAFileThatAppearedMeanwhile) {
  const std::string folder = TempPath("keeping");
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  const std::string path = folder + "/taken.dct";
  ReplacementFile file;
  ASSERT_TRUE(file.Create(path.c_str(), 0600));
  ASSERT_TRUE(WriteFully(file.Fd(), "mine", 4));
  WriteFileText(path, "theirs");
  errno = 0;
  EXPECT_FALSE(file.Commit(ReplacementFile::ExistingFile::kKeep));
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(ReadFileText(path), "theirs");
  EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"taken.dct"});

  // Nothing there: the keeping commit puts the file in place.
  unlink(path.c_str());
  ASSERT_TRUE(file.Create(path.c_str(), 0600));
  ASSERT_TRUE(WriteFully(file.Fd(), "mine", 4));
  EXPECT_TRUE(file.Commit(ReplacementFile::ExistingFile::kKeep));
  EXPECT_EQ(ReadFileText(path), "mine");
  EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"taken.dct"});
}

}  // namespace
