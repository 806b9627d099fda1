/*
 * Checks which folder a channel's path lands in, which paths an address refuses, and that a failed
 * connect leaves no descriptor open. The folder test starts with the runtime folder already set up
 * in the environment, then takes it away in steps, so its expectations depend on their order.
 */
#include "core/process/local_socket.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "core/files/path.h"
#include "tests/support/temp_home.h"

namespace {

// The count includes the "." and ".." entries and the descriptor opendir itself uses, so only the
// difference between two calls means anything.
int OpenDescriptorCount() {
  int count = 0;
  DIR* dir = opendir("/proc/self/fd");
  while (dir && readdir(dir))
    ++count;
  if (dir)
    closedir(dir);
  return count;
}

std::string PathFor(const char* name) {
  char path[kPathSize];
  EXPECT_TRUE(BuildLocalSocketPath(path, name));
  return path;
}

TEST(BuildLocalSocketPath, UsesThePrivateRuntimeFolderElseAFolderOfOurs) {
  const std::string runtime = tarvel::test::TempPath("run");
  EXPECT_EQ(PathFor("main"), runtime + "/.spipe.main");
  EXPECT_EQ(PathFor(kBackgroundServiceName), runtime + "/.spipe.tarveld");

  // A runtime folder that others may enter is not used.
  ASSERT_EQ(chmod(runtime.c_str(), 0755), 0);
  const std::string caches = tarvel::test::TempPath(".cache");
  EXPECT_EQ(PathFor("main"), caches + "/.spipe.main");
  // Without the variable getenv gives null, which must lead to the same folder as a runtime folder
  // that was refused.
  unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(PathFor("main"), caches + "/.spipe.main");
  const std::string service = PathFor(kBackgroundServiceName);
  EXPECT_EQ(service, tarvel::test::TempPath(".local/share/Tarvel/Shared/.spipe.tarveld"));
  struct stat info {};
  ASSERT_EQ(stat(tarvel::test::TempPath(".local/share/Tarvel/Shared").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(LocalSocketConnect, WithoutASocketFileGivesMinusOneAndLeavesNothing) {
  const int before = OpenDescriptorCount();
  // A start value other than -1 shows that Connect itself writes the result.
  int fd = 123;
  LocalSocket::Connect(&fd, "nobody-listens");
  EXPECT_EQ(fd, -1);
  EXPECT_EQ(OpenDescriptorCount(), before);
  EXPECT_NE(access(PathFor("nobody-listens").c_str(), F_OK), 0);

  // A path too long for a socket address is refused rather than cut to another file's name.
  const std::string longFolder = tarvel::test::TempPath(std::string(120, 'r'));
  // Mode 0700 gets the folder accepted, so the length alone causes the refusal: its last part has
  // 120 bytes, already over the limit of 107.
  ASSERT_EQ(mkdir(longFolder.c_str(), 0700), 0);
  setenv("XDG_RUNTIME_DIR", longFolder.c_str(), 1);
  sockaddr_un address;
  EXPECT_FALSE(MakeLocalSocketAddress(PathFor("x").c_str(), &address));
  EXPECT_TRUE(MakeLocalSocketAddress(std::string(kMaxSocketPathLength, 'p').c_str(), &address));
  EXPECT_FALSE(
      MakeLocalSocketAddress(std::string(kMaxSocketPathLength + 1, 'p').c_str(), &address));
  EXPECT_FALSE(MakeLocalSocketAddress("", &address));
}

}  // namespace
