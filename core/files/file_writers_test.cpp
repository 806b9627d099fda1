#include "core/files/file_writers.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/child_lock_holder_for_testing.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_home.h"

namespace {

using tarvel::test::TempPath;

// What the system tells of a file's writers, through the read lease and through the descriptors
// under /proc, with the file held as each case says: by nobody, by a reader, by a descriptor of
// this process that may write, by another process, and after that process let it go.
TEST(FileWriters, TheSystemTellsWhetherAnyProcessHoldsAFileOpenForWriting) {
  const std::string path = TempPath("memo.wav");
  tarvel::test::WriteFileText(path, "RIFF");
  struct Case {
    const char* holder;
    int openFlags;  // of a descriptor this process holds meanwhile; -1 for none
    bool child;     // another process holds it open for reading and writing
    FileWriters expected;
  };
  const Case cases[] = {
      {"nobody", -1, false, FileWriters::kNone},
      {"a reader", O_RDONLY, false, FileWriters::kNone},
      {"a writer here", O_WRONLY | O_APPEND, false, FileWriters::kSome},
      {"a reader and writer here", O_RDWR, false, FileWriters::kSome},
      {"another process", -1, true, FileWriters::kSome},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.holder);
    const int held = c.openFlags < 0 ? -1 : open(path.c_str(), c.openFlags | O_CLOEXEC);
    ASSERT_EQ(held < 0, c.openFlags < 0);
    ChildLockHolderForTesting child(c.child ? path : TempPath("other"), 0);
    ASSERT_TRUE(child.holding());
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(WritersOfPath(path.c_str()), c.expected) << "by the lease";
    EXPECT_EQ(WritersUnderProc(info), c.expected) << "by the descriptors under /proc";
    if (held >= 0)
      close(held);
    child.Release();
    EXPECT_EQ(WritersOfPath(path.c_str()), FileWriters::kNone) << "let go";
  }

  // A descriptor that may write itself tells nothing: it would count among the writers.
  const int writable = open(path.c_str(), O_RDWR | O_CLOEXEC);
  EXPECT_EQ(WritersOf(writable), FileWriters::kUnknown);
  close(writable);
  EXPECT_EQ(WritersOfPath(TempPath("missing").c_str()), FileWriters::kUnknown);
}

// The answer of a process of another user (nobody) that sees under /proc only its own processes
// (a /proc mounted with hidepid=2 in a mount space of its own) about `path`, which this process
// holds open for writing as `writer`: the lease is not the other user's to take, and the scan
// cannot see this process. Empty when the test cannot set that up (it needs root).
std::string AnswerOfAnotherUserWithAPartialProc(const std::string& path,
                                                int writer,
                                                FileWriters* answer) {
  int report[2];
  if (pipe(report) != 0)
    return "no pipe";
  const pid_t child = fork();
  if (child == 0) {
    close(report[0]);
    close(writer);       // only this test's process writes
    char outcome = 'x';  // could not set up
    if (unshare(CLONE_NEWNS) == 0 &&
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
        mount("proc", "/proc", "proc", 0, "hidepid=2") == 0 && setgid(65534) == 0 &&
        setuid(65534) == 0 && access("/proc/1", F_OK) != 0)
      outcome = char('0' + int(WritersOfPath(path.c_str())));
    (void)!write(report[1], &outcome, 1);
    _exit(0);
  }
  close(report[1]);
  char outcome = 'x';
  const bool read = child > 0 && ::read(report[0], &outcome, 1) == 1;
  close(report[0]);
  if (child > 0)
    waitpid(child, nullptr, 0);
  if (!read || outcome == 'x')
    return "a user without rights and a /proc showing only its processes could not be set up";
  *answer = FileWriters(outcome - '0');
  return "";
}

// Where the check cannot see every process it cannot tell that none writes.
TEST(FileWriters, ACheckThatSeesOnlySomeProcessesAnswersUnknown) {
  char folder[] = "/dev/shm/tarvel-writers-XXXXXX";  // not an overlay, which hides writers too
  ASSERT_NE(mkdtemp(folder), nullptr);
  ASSERT_EQ(chmod(folder, 0755), 0);
  const std::string path = std::string(folder) + "/recording.wav";
  const int writer = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(writer, 0);
  FileWriters answer = FileWriters::kNone;
  const std::string missing = AnswerOfAnotherUserWithAPartialProc(path, writer, &answer);
  close(writer);
  unlink(path.c_str());
  rmdir(folder);
  if (!missing.empty())
    GTEST_SKIP() << missing;
  EXPECT_EQ(answer, FileWriters::kUnknown);
}

// A writer of an overlay's upper layer holds the layer's file, not the overlay's: the overlay's
// lease is granted all the same, so the check cannot tell that none writes (root only, to mount).
TEST(FileWriters, AWriterOfAnOverlaysLayerLeavesTheAnswerUnknown) {
  char folder[] = "/dev/shm/tarvel-overlay-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string root = folder;
  for (const char* part : {"/lower", "/upper", "/work", "/merged"})
    ASSERT_EQ(mkdir((root + part).c_str(), 0700), 0);
  const std::string options =
      "lowerdir=" + root + "/lower,upperdir=" + root + "/upper,workdir=" + root + "/work";
  tarvel::test::WriteFileText(root + "/upper/recording.wav", "RIFF");
  const bool mounted =
      mount("overlay", (root + "/merged").c_str(), "overlay", 0, options.c_str()) == 0;
  FileWriters answer = FileWriters::kNone;
  if (mounted) {
    const int writer = open((root + "/upper/recording.wav").c_str(), O_WRONLY | O_CLOEXEC);
    EXPECT_GE(writer, 0);
    answer = WritersOfPath((root + "/merged/recording.wav").c_str());
    close(writer);
    umount2((root + "/merged").c_str(), MNT_DETACH);
  }
  std::filesystem::remove_all(root);
  if (!mounted)
    GTEST_SKIP() << "no overlay could be mounted (it needs root)";
  EXPECT_EQ(answer, FileWriters::kUnknown);
}

}  // namespace
