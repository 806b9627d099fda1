#include "app/shell/usage_counts.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/testing/scoped_restore.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_home.h"

namespace {

using tarvel::test::TempPath;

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

std::vector<UsageCountEntry> Pairs(size_t count) {
  std::vector<UsageCountEntry> pairs;
  for (size_t i = 0; i < count; ++i)
    pairs.push_back({uint32_t(i + 1), uint32_t(1000 + i)});
  return pairs;
}

std::vector<UsageCountEntry> LoadFile(const std::string& bytes) {
  const std::string path = TempPath("counts.txt");
  tarvel::test::WriteFileText(path, bytes);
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
  EXPECT_EQ(0600u, info.st_mode & 0777);
  UsageCounts::Table().clear();
  UsageCounts::LoadFrom(path.c_str());
  EXPECT_TRUE(Equal(Pairs(7), UsageCounts::Table()));
}

// A save killed after writing and before the rename leaves the old file whole.
TEST(UsageCountsTest, AKillBeforeTheRenameLeavesTheOldFile) {
  const std::string path = TempPath("counts.txt");
  const std::string old = CountFile(2, Pairs(2));
  tarvel::test::WriteFileText(path, old);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    UsageCounts::Table() = Pairs(50);
    ScopedRestore hook = UsageCounts::SetBeforeRenameHookForTesting([] { raise(SIGKILL); });
    (void)UsageCounts::SaveTo(path.c_str());
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(old, tarvel::test::ReadFileText(path));
}

}  // namespace
