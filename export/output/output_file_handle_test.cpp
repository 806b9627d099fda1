/*
 * Runs the output handle against real files in a temporary home, covering creation and commit,
 * progress reports and a failed open. The progress test needs the main run loop, since reports are
 * posted to it and reach the recorder only when the loop runs.
 */
#include "export/output/output_file_handle.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/threads/queued_notify_data_handler.h"
#include "platform/runloop/run_loop.h"
#include "tests/support/file_contents.h"
#include "tests/support/folder_entries.h"
#include "tests/support/temp_home.h"

namespace {

using tarvel::test::FolderEntries;
using tarvel::test::ReadFileText;
using tarvel::test::TempPath;

// Keeps each report's code and byte count in order of arrival. The count is copied out with memcpy
// because the data comes as an untyped pointer with no promise of alignment.
class ProgressRecorder : public LQueuedNotifyDataHandler {
 public:
  ~ProgressRecorder() { DestroyNotify(); }
  void OnNotifyData(int code, const void* bytes, uint64_t length) override {
    uint64_t count = 0;
    ASSERT_EQ(length, sizeof count);
    memcpy(&count, bytes, sizeof count);
    codes.push_back(code);
    counts.push_back(count);
  }
  std::vector<int> codes;
  std::vector<uint64_t> counts;
};

TEST(OutputFileHandle, TheFileIsMadeBesideThePathWithTheNewFileModeUnderTheUmask) {
  const std::string folder = TempPath("out");
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  // The masks turn 0666 into 0600 and 0644, so a fixed mode could not pass both rounds.
  for (mode_t mask : {mode_t(077), mode_t(022)}) {
    const mode_t old = umask(mask);
    OutputFileHandle handle;
    const std::string path = folder + "/movie.mp4";
    ASSERT_TRUE(handle.Open(path.c_str()));
    // The umask belongs to the whole process and matters only at creation, so it is put back once
    // Open returns.
    umask(old);
    struct stat info;
    ASSERT_EQ(fstat(handle.Fd(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
    EXPECT_EQ(std::string(handle.TempPath()).rfind(folder + "/.movie.mp4.", 0), 0u)
        << handle.TempPath();
    EXPECT_EQ(ReadFileText(path), "<missing>");
    ASSERT_TRUE(handle.Write("abc", 3));
    ASSERT_TRUE(handle.Commit());
    EXPECT_EQ(ReadFileText(path), "abc");
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"movie.mp4"});
    // Clears the path so that the next round again finds it missing before Commit.
    ASSERT_EQ(unlink(path.c_str()), 0);
  }
}

TEST(OutputFileHandle, ProgressIsPostedOncePerMebibyte) {
  ProgressRecorder recorder;
  OutputFileHandle handle;
  ASSERT_TRUE(handle.Open(TempPath("big.avi").c_str()));
  handle.SetProgressHandler(&recorder);
  // 300000-byte writes: the reports come at the first write that reaches each further MiB.
  const std::vector<char> block(300000, 'x');
  // The fourth write brings the count to 1200000, the first past 1048576; each later report again
  // takes four writes, which makes three in all.
  for (int i = 0; i < 12; ++i)
    ASSERT_TRUE(handle.Write(block.data(), block.size()));
  EXPECT_EQ(handle.BytesWritten(), 3600000u);
  runloop::Main().RunUntilIdle();
  EXPECT_EQ(recorder.codes, (std::vector<int>{500, 500, 500}));
  EXPECT_EQ(recorder.counts, (std::vector<uint64_t>{1200000, 2400000, 3600000}));
  runloop::Main().ResetForTesting();
}

TEST(OutputFileHandle, AFolderThatCannotTakeTheFileFailsEveryStep) {
  OutputFileHandle handle;
  // The parent folder does not exist, so creation fails and the error it sets makes the later
  // steps refuse.
  EXPECT_FALSE(handle.Open(TempPath("missing/movie.mp4").c_str()));
  EXPECT_EQ(handle.Fd(), -1);
  EXPECT_TRUE(handle.HasError());
  EXPECT_FALSE(handle.Write("a", 1));
  EXPECT_FALSE(handle.Commit());
  EXPECT_EQ(handle.BytesWritten(), 0u);
}

}  // namespace
