#pragma once

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "tests/support/temp_home.h"

namespace tarvel::test {

// A new folder on a file system other than the test's home, where a rename from the home fails
// with EXDEV: made in the tmpfs /dev/shm, removed with its contents at the end. Path() is empty
// when there is no such folder; Missing() then says why, for GTEST_SKIP.
class OtherFileSystemFolderForTesting {
 public:
  OtherFileSystemFolderForTesting() {
    char pattern[] = "/dev/shm/tarvel-other-XXXXXX";
    if (!mkdtemp(pattern)) {
      missing_ = "no folder could be made in /dev/shm";
      return;
    }
    struct stat home;
    struct stat other;
    if (stat(TempHome().c_str(), &home) != 0 || stat(pattern, &other) != 0 ||
        home.st_dev == other.st_dev) {
      missing_ = "/dev/shm is on the test home's file system";
      rmdir(pattern);
      return;
    }
    path_ = pattern;
  }
  ~OtherFileSystemFolderForTesting() {
    std::error_code error;
    if (!path_.empty())
      std::filesystem::remove_all(path_, error);
  }
  OtherFileSystemFolderForTesting(const OtherFileSystemFolderForTesting&) = delete;
  OtherFileSystemFolderForTesting& operator=(const OtherFileSystemFolderForTesting&) = delete;

  const std::string& Path() const { return path_; }
  const std::string& Missing() const { return missing_; }

 private:
  std::string path_;
  std::string missing_;
};

}  // namespace tarvel::test
