#include "core/files/file_writers.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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

}  // namespace
