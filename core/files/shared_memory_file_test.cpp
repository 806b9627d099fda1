/*
 * Runs the path naming, file sizing, mapping and cleanup against real files, and checks that the
 * caches folder is created on demand. The naming test needs XDG_CACHE_HOME to be set, since it
 * builds the expected prefix from it.
 */
#include "core/files/shared_memory_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/files/caches_folder.h"
#include "tests/support/temp_home.h"

namespace {

bool Exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

TEST(MakeSharedMemoryPath, NamesFreshFilesInTheCachesFolder) {
  char first[SharedMemoryFile::kPathBytes];
  char second[SharedMemoryFile::kPathBytes];
  ASSERT_TRUE(MakeSharedMemoryPath(first, sizeof first));
  ASSERT_TRUE(MakeSharedMemoryPath(second, sizeof second));
  EXPECT_STRNE(first, second);

  const std::string prefix = std::string(getenv("XDG_CACHE_HOME")) + "/shmf" +
                             std::to_string(getpid()) + "-" + std::to_string(gettid()) + "-";
  ASSERT_EQ(std::string(first).rfind(prefix, 0), 0u) << first;
  ASSERT_EQ(std::string(second).rfind(prefix, 0), 0u) << second;
  EXPECT_EQ(std::string(first).substr(std::string(first).size() - 8), ".bin.tmp");

  // Names of files that exist are passed over.
  const int next = atoi(second + prefix.size()) + 1;
  // If second ended in 4, next is 5 and files 5 and 6 now exist. The third call tries both, finds
  // them taken and settles on 7, which is next + 2.
  for (int n : {next, next + 1})
    close(open((prefix + std::to_string(n) + ".bin.tmp").c_str(), O_CREAT | O_WRONLY, 0600));
  char third[SharedMemoryFile::kPathBytes];
  ASSERT_TRUE(MakeSharedMemoryPath(third, sizeof third));
  EXPECT_EQ(std::string(third), prefix + std::to_string(next + 2) + ".bin.tmp");
}

TEST(SharedMemoryFile, MapsAFileOfTheSizeAskedThatOthersSeeThroughItsPath) {
  SharedMemoryFile shared;
  ASSERT_TRUE(shared.Create(10000));
  ASSERT_NE(shared.address, nullptr);
  EXPECT_EQ(shared.size, 10000u);
  struct stat info;
  ASSERT_EQ(stat(shared.path, &info), 0);
  EXPECT_EQ(info.st_size, 10000);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // Bytes 9990 to 9995 lie inside the 10000-byte mapping. MAP_SHARED lets the separate descriptor
  // below read them without an msync.
  memcpy(static_cast<char*>(shared.address) + 9990, "shared", 6);
  char seen[6] = {};
  const int fd = open(shared.path, O_RDONLY);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(pread(fd, seen, sizeof seen, 9990), 6);
  close(fd);
  EXPECT_EQ(memcmp(seen, "shared", 6), 0);

  // Copied first, because Destroy empties the path.
  const std::string kept = shared.path;
  shared.Destroy();
  EXPECT_EQ(shared.address, nullptr);
  EXPECT_EQ(shared.fd, -1);
  EXPECT_TRUE(Exists(kept));  // removeOnDestroy was not set

  std::string removed;
  {
    // Leaving this scope runs the destructor, and its Destroy call deletes the file because the
    // flag is set.
    SharedMemoryFile owned;
    ASSERT_TRUE(owned.Create(4096));
    owned.removeOnDestroy = true;
    removed = owned.path;
    EXPECT_TRUE(Exists(removed));
  }
  EXPECT_FALSE(Exists(removed));
}

TEST(CreateSizedFile, FailsForSizeZeroAndForAnUncreatableFile) {
  const std::string path = tarvel::test::TempPath("sized.bin");
  EXPECT_EQ(CreateSizedFile(path.c_str(), 0), -1);
  // O_CREAT makes the file but not its parent folder, so open fails here.
  EXPECT_EQ(CreateSizedFile(tarvel::test::TempPath("missing/sized.bin").c_str(), 10), -1);
  // Size 3 seeks to offset 2 and writes one byte, giving a length of exactly 3.
  const int fd = CreateSizedFile(path.c_str(), 3);
  ASSERT_GE(fd, 0);
  close(fd);
  struct stat info;
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_size, 3);
}

// Points XDG_CACHE_HOME at a nested path and expects GetCachesFolder to return that path
// unchanged, with a directory there that only its owner can enter.
TEST(GetCachesFolder, MakesTheFolderWhenMissing) {
  const std::string caches = tarvel::test::TempPath("elsewhere/cache");
  setenv("XDG_CACHE_HOME", caches.c_str(), 1);
  char out[260];
  ASSERT_TRUE(GetCachesFolder(out));
  EXPECT_EQ(std::string(out), caches);
  struct stat info;
  ASSERT_EQ(stat(out, &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

}  // namespace
