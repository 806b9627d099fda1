#pragma once

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace tarvel::test {

// A small file system (64 KB) mounted over a folder while the object lives, for a disk that fills
// up for real (ENOSPC). Root only: Missing() then says why not.
class SmallFileSystemOverForTesting {
 public:
  explicit SmallFileSystemOverForTesting(const std::string& folder) : folder_(folder) {
    if (mount("tarvel-test", folder.c_str(), "tmpfs", 0, "size=64k,mode=0700") != 0)
      missing_ = std::string("no small file system could be mounted: ") + strerror(errno);
  }
  ~SmallFileSystemOverForTesting() {
    if (missing_.empty())
      umount2(folder_.c_str(), MNT_DETACH);
  }
  SmallFileSystemOverForTesting(const SmallFileSystemOverForTesting&) = delete;
  SmallFileSystemOverForTesting& operator=(const SmallFileSystemOverForTesting&) = delete;

  const std::string& Missing() const { return missing_; }

 private:
  std::string folder_;
  std::string missing_;
};

}  // namespace tarvel::test
