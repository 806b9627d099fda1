/*
 * Checks the binary counts file from both sides: hand-made bytes are loaded into the table, and
 * saved tables are compared with the expected bytes. CountFile and Pairs build the two forms of
 * the same data. The table is shared by the whole process, so each test sets or clears it before
 * relying on what it holds. The last test kills a child process in the middle of a save to show
 * that the old file survives.
 */
#include "app/shell/usage_counts.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/testing/scoped_restore.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_home.h"

namespace {

using tarvel::test::TempPath;

// The header number is given apart from the pairs, so a file can claim more or fewer than it
// holds. Each value goes out low byte first: 5 becomes 05 00 00 00.
std::string CountFile(uint32_t n, const std::vector<UsageCountEntry>& pairs) {
  std::string bytes;
  auto put = [&bytes](uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
      bytes.push_back(char(value >> shift));
  };
  put(n);
  for (const UsageCountEntry& pair : pairs) {
    put(pair.id);
    put(pair.count);
  }
  return bytes;
}

// Ids start at 1 and counts at 1000, so a pair that was read can't be mistaken for a zeroed entry
// that was only added by growing the table.
std::vector<UsageCountEntry> Pairs(size_t count) {
  std::vector<UsageCountEntry> pairs;
  for (size_t i = 0; i < count; ++i)
    pairs.push_back({uint32_t(i + 1), uint32_t(1000 + i)});
  return pairs;
}

std::vector<UsageCountEntry> LoadFile(const std::string& bytes) {
  const std::string path = TempPath("counts.txt");
  tarvel::test::WriteFileText(path, bytes);
  // Loading overwrites entries from the start and does not shrink the table, so entries of the
  // previous case would otherwise remain.
  UsageCounts::Table().clear();
  UsageCounts::LoadFrom(path.c_str());
  return UsageCounts::Table();
}

bool Equal(const std::vector<UsageCountEntry>& a, const std::vector<UsageCountEntry>& b) {
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].id != b[i].id || a[i].count != b[i].count)
      return false;
  return true;
}

TEST(UsageCountsTest, LoadReadsAtMost256PairsAndWhatATruncatedFileHolds) {
  const std::vector<UsageCountEntry> many = Pairs(300);
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<UsageCountEntry> expected;
  };
  std::vector<UsageCountEntry> truncated = Pairs(3);
  truncated.resize(5);  // n = 5 grows the table; only three pairs are there
  // With n = 1000 the cap of 256 applies although 300 pairs are present. In the truncated case the
  // tail after the third pair is too short for another and is dropped. Two bytes can't hold the
  // header, so that file reads as nothing.
  const Case cases[] = {
      {"n = 1000 reads 256", CountFile(1000, many), Pairs(256)},
      {"n = 0 reads nothing", CountFile(0, Pairs(2)), {}},
      {"n = 2", CountFile(2, Pairs(2)), Pairs(2)},
      {"truncated", CountFile(5, Pairs(3)) + "\x07\x00", truncated},
      {"shorter than n", std::string("\x01\x00", 2), {}},
  };
  for (const Case& c : cases)
    EXPECT_TRUE(Equal(c.expected, LoadFile(c.bytes))) << c.what;
  UsageCounts::Table().clear();
  UsageCounts::LoadFrom(TempPath("missing.txt").c_str());
  EXPECT_TRUE(UsageCounts::Table().empty()) << "a missing file";
}

TEST(UsageCountsTest, ASavedTableReloadsEqualAndTheFileIsPrivate) {
  UsageCounts::Table() = Pairs(7);
  const std::string path = TempPath("saved.txt");
  ASSERT_TRUE(UsageCounts::SaveTo(path.c_str()));
  EXPECT_EQ(CountFile(7, Pairs(7)), tarvel::test::ReadFileText(path));
  struct stat info {};
  ASSERT_EQ(0, stat(path.c_str(), &info));
  // The mask drops the file type bits of st_mode and keeps the permissions.
  EXPECT_EQ(0600u, info.st_mode & 0777);
  // Emptied so that the pairs compared below can only have come from the file.
  UsageCounts::Table().clear();
  UsageCounts::LoadFrom(path.c_str());
  EXPECT_TRUE(Equal(Pairs(7), UsageCounts::Table()));
}

// The files in the folder of `path` whose names hold its name: the file and any temporary one.
std::vector<std::string> FilesNamedAfter(const std::string& path) {
  const std::filesystem::path file(path);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
    const std::string name = entry.path().filename().string();
    // A substring match is needed because the temporary file's name contains the real name with
    // more around it.
    if (name.find(file.filename().string()) != std::string::npos)
      names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A save killed after writing and before the rename leaves the old file whole; the temporary file
// it leaves goes at the next save.
TEST(UsageCountsTest, AKillBeforeTheRenameLeavesTheOldFileAndTheNextSaveItsTemporary) {
  const std::string path = TempPath("counts.bin");
  const std::string old = CountFile(2, Pairs(2));
  tarvel::test::WriteFileText(path, old);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    UsageCounts::Table() = Pairs(50);
    // SIGKILL can't be caught and runs no destructors, so the child has no chance to remove its
    // temporary file. The child's table is its own copy after the fork.
    ScopedRestore hook = UsageCounts::SetBeforeRenameHookForTesting([] { raise(SIGKILL); });
    (void)UsageCounts::SaveTo(path.c_str());
    // Reached only if the hook did not kill the child; a normal exit then fails the WIFSIGNALED
    // check, and the child does not go on to run the remaining tests.
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(old, tarvel::test::ReadFileText(path));

  const std::vector<std::string> left = FilesNamedAfter(path);
  ASSERT_EQ(2u, left.size()) << "the killed save leaves its temporary file";
  const std::string temporary = left[0] == "counts.bin" ? left[1] : left[0];
  EXPECT_EQ('.', temporary[0]) << temporary << " is hidden";
  // Old enough that no live writer can still own it.
  const timespec longAgo[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
  ASSERT_EQ(0, utimensat(AT_FDCWD, TempPath(temporary).c_str(), longAgo, 0));
  UsageCounts::Table() = Pairs(3);
  ASSERT_TRUE(UsageCounts::SaveTo(path.c_str()));
  // The same save must both replace the counts and clear away the aged temporary file.
  EXPECT_EQ(std::vector<std::string>{"counts.bin"}, FilesNamedAfter(path));
  EXPECT_EQ(CountFile(3, Pairs(3)), tarvel::test::ReadFileText(path));
}

}  // namespace
