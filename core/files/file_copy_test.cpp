/*
 * Runs whole-file copies and the piecewise read and write calls on real files. SetUp puts a
 * patterned source outside an empty destination folder, so counting the folder's entries shows
 * what a copy left behind. A scripted wait object counts the cancel questions, says yes from a
 * chosen one on and records status and progress. The outcome is then judged by the content,
 * permissions, time and number of files on disk.
 */
#include "core/files/file_copy.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "core/files/file_lock.h"
#include "platform/result/operation_result.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/child_lock_holder_for_testing.h"
#include "tests/support/file_contents.h"
#include "tests/support/recording_wait_for_testing.h"
#include "tests/support/temp_home.h"

namespace {

using tarvel::test::ReadFileText;
using tarvel::test::WriteFileText;

using tarvel::test::TempPath;

// Says "cancelled" from the given IsCancelled call on (counting from 1); 0 never cancels.
class CancelAfter : public RecordingWaitForTesting {
 public:
  explicit CancelAfter(int call) : call_(call) {}
  // The question is counted but not handed to the base class, so the log of a CancelAfter holds no
  // entry for it.
  bool IsCancelled() override {
    ++calls;
    return call_ != 0 && calls >= call_;
  }
  int calls = 0;

 private:
  int call_;
};

// Byte i is the low 8 bits of i * 7 + i / 251. The second term keeps the bytes from repeating
// every 256: index 0 gives 0, index 256 gives 1793, which is 1 in a byte. Neighbouring stretches
// thus differ, and a misplaced piece shows.
std::string Pattern(size_t count) {
  std::string bytes(count, 0);
  for (size_t i = 0; i < count; ++i)
    bytes[i] = char(i * 7 + i / 251);
  return bytes;
}

// Entries of the folder, hidden ones (such as a temporary copy) included.
int CountEntries(const std::string& folder) {
  int count = 0;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..")
        ++count;
    }
    closedir(dir);
  }
  return count;
}

CopyRequest Request(const std::string& source, const std::string& destination) {
  CopyRequest request;
  request.source.Copy(source.c_str());
  request.destination.Copy(destination.c_str());
  return request;
}

class FileCopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = TempPath("dest");
    ASSERT_EQ(0, mkdir(folder_.c_str(), 0700));
    source_ = TempPath("source.bin");
    // Three pieces of a copy: two of 4 MiB and a short one.
    content_ = Pattern(2 * (4 << 20) + 100000);
    WriteFileText(source_, content_);
    const timespec times[2] = {{1000, 0}, {1234567890, 987654321}};
    // Set after the content is written, since writing would change the time. The 987654321 ns tell
    // dropping the fraction (1234567890) from rounding it (1234567891).
    ASSERT_EQ(0, utimensat(AT_FDCWD, source_.c_str(), times, 0));
    destination_ = folder_ + "/a rather long destination file name for the status line.bin";
  }

  std::string folder_;
  std::string source_;
  std::string content_;
  std::string destination_;
};

TEST_F(FileCopyTest, CopiesWithStatusAndProgress) {
  CancelAfter wait(0);
  ASSERT_EQ(kResultDone, CopyFileWithProgress(&wait, Request(source_, destination_)));
  EXPECT_EQ(content_, ReadFileText(destination_));
  // The 59 characters of the name are shown as 50: the first 23, three dots and the last 24. A
  // position of 0 means the log begins with this text.
  EXPECT_EQ(0u, wait.log.find(
                    "status0:Copy File;status1:a rather long destinati... for the status line.bin;"
                    "progress:0;"))
      << wait.log;
  EXPECT_NE(std::string::npos, wait.log.find("progress:1;"));
  EXPECT_EQ(3, wait.calls);  // one cancel question per piece
  struct stat info;
  ASSERT_EQ(0, stat(destination_.c_str(), &info));
  EXPECT_EQ(1234567890, info.st_mtim.tv_sec);
  EXPECT_EQ(0, info.st_mtim.tv_nsec);
  EXPECT_EQ(0600u, info.st_mode & 0777);
  EXPECT_EQ(1, CountEntries(folder_));
}

TEST_F(FileCopyTest, CancelledCopyLeavesAnExistingFileUntouched) {
  // 0644 differs from the request's default of 0600, so the last check can tell a kept mode from a
  // newly given one.
  WriteFileText(destination_, "the user's file", 0644);
  CancelAfter wait(2);
  EXPECT_EQ(kResultCancelled, CopyFileWithProgress(&wait, Request(source_, destination_)));
  EXPECT_EQ("the user's file", ReadFileText(destination_));
  EXPECT_EQ(1, CountEntries(folder_));

  CancelAfter never(0);
  ASSERT_EQ(kResultDone, CopyFileWithProgress(&never, Request(source_, destination_)));
  EXPECT_EQ(content_, ReadFileText(destination_));
  struct stat info;
  ASSERT_EQ(0, stat(destination_.c_str(), &info));
  EXPECT_EQ(0644u, info.st_mode & 0777);  // the replaced file's permissions stay
}

TEST_F(FileCopyTest, CancelledCopyLeavesNoNewFile) {
  CancelAfter wait(2);
  EXPECT_EQ(kResultCancelled, CopyFileWithProgress(&wait, Request(source_, destination_)));
  EXPECT_EQ(0, CountEntries(folder_));
}

// A copy that must not replace refuses a file that is there, whatever its mode, and a new one
// takes the mode asked for less the umask.
TEST_F(FileCopyTest, AKeepingCopyRefusesAnExistingFileAndANewOneFollowsTheUmask) {
  WriteFileText(destination_, "the user's file", 0600);
  CopyRequest request = Request(source_, destination_);
  request.existing = ReplacementFile::ExistingFile::kKeep;
  request.newFileMode = 0666;
  EXPECT_EQ(kResultFailed, CopyFileWithProgress(nullptr, request));
  EXPECT_EQ("the user's file", ReadFileText(destination_));
  EXPECT_EQ(1, CountEntries(folder_));

  // 0666 less each mask: 0666 & ~022 = 0644, 0666 & ~077 = 0600, 0666 & ~002 = 0664.
  const struct {
    mode_t mask;
    mode_t mode;
  } cases[] = {{022, 0644}, {077, 0600}, {002, 0664}};
  for (const auto& c : cases) {
    // The request still says kKeep, so the file from the step before has to go or the copy would
    // be refused.
    unlink(destination_.c_str());
    const mode_t old = umask(c.mask);
    const int result = CopyFileWithProgress(nullptr, request);
    // The mask belongs to the whole process, so it is put back before the check, which leaves the
    // test at once when it fails.
    umask(old);
    ASSERT_EQ(kResultDone, result) << std::oct << c.mask;
    EXPECT_EQ(content_, ReadFileText(destination_));
    struct stat info;
    ASSERT_EQ(0, stat(destination_.c_str(), &info));
    EXPECT_EQ(c.mode, info.st_mode & 0777) << std::oct << c.mask;
  }
}

void NoSleep(int64_t) {}

TEST_F(FileCopyTest, Failures) {
  EXPECT_EQ(kResultFailed,
            CopyFileWithProgress(nullptr, Request(TempPath("missing"), destination_)));
  EXPECT_EQ(kResultFailed,
            CopyFileWithProgress(nullptr, Request(source_, TempPath("no/folder/file"))));
  EXPECT_EQ(kResultFailed, CopyFileWithProgress(nullptr, Request(source_, "relative-name")));

  // A destination that another process holds locked is not replaced.
  WriteFileText(destination_, "busy");
  {
    const ScopedRestore noSleep = SetFlockSleepForTesting(NoSleep);
    // A shared lock is enough, as the copy wants an exclusive one. The block ends before the last
    // copy, which needs this lock gone.
    ChildLockHolderForTesting holder(destination_, LOCK_SH);
    ASSERT_TRUE(holder.holding());
    EXPECT_EQ(kResultFailed, CopyFileWithProgress(nullptr, Request(source_, destination_)));
  }
  EXPECT_EQ("busy", ReadFileText(destination_));
  EXPECT_EQ(1, CountEntries(folder_));

  // An empty source makes an empty copy.
  WriteFileText(source_, "");
  EXPECT_EQ(kResultDone, CopyFileWithProgress(nullptr, Request(source_, destination_)));
  EXPECT_EQ("", ReadFileText(destination_));
}

TEST(ProgressTransferTest, PiecesProgressAndCancel) {
  std::string path = TempPath("t.bin");
  std::string data = Pattern(25000);
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  ASSERT_NE(-1, fd);

  RecordingWaitForTesting wait;
  EXPECT_EQ(kResultDone, WriteWithProgress(&wait, fd, data.data(), data.size()));
  // 25000 bytes go in pieces of 10240, 10240 and 4520: 10240 / 25000 = 0.4096, 20480 / 25000 =
  // 0.8192, then 1.
  EXPECT_EQ("cancelled?;progress:0.4096;cancelled?;progress:0.8192;cancelled?;progress:1;",
            wait.log);
  ASSERT_EQ(0, lseek(fd, 0, SEEK_SET));
  std::string back(25000, 0);
  EXPECT_EQ(kResultDone, ReadWithProgress(&wait, fd, back.data(), back.size()));
  EXPECT_EQ(data, back);

  // Asking past the end is a short read.
  ASSERT_EQ(20000, lseek(fd, 20000, SEEK_SET));
  EXPECT_EQ(kResultFailed, ReadWithProgress(nullptr, fd, back.data(), back.size()));

  CancelAfter cancel(1);
  // The short read left the offset at the end, where another read would fail; kResultCancelled
  // shows that the question comes first.
  EXPECT_EQ(kResultCancelled, ReadWithProgress(&cancel, fd, back.data(), back.size()));
  // A count of 0 has no piece and so no question: the result is done although the wait object
  // would still say yes.
  EXPECT_EQ(kResultDone, ReadWithProgress(&cancel, fd, back.data(), 0));
  EXPECT_EQ(kResultFailed, WriteWithProgress(nullptr, -1, data.data(), 1));
  close(fd);
}

}  // namespace
