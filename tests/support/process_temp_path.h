#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/temp_home.h"

namespace tarvel::test {

// The folder of ProcessTempPath, removed when the process that made it exits (a forked child that
// exits leaves it to its parent).
class ProcessTempFolder {
 public:
  ProcessTempFolder() : path(MakeTestTempFolder("tarvel-process")), owner_(getpid()) {}
  ~ProcessTempFolder() {
    std::error_code ignored;
    if (getpid() == owner_)
      std::filesystem::remove_all(path, ignored);
  }
  std::string path;

 private:
  const pid_t owner_;
};

// A path inside a folder that lives as long as the test process (made at the first call under
// TARVEL_TEST_TMP, else /tmp, and removed at exit), for a fixture that is made once and shared by
// the tests of the process. Each test's own home (TempPath) is removed when the test ends.
inline std::string ProcessTempPath(const std::string& name) {
  static const ProcessTempFolder folder;
  return folder.path + "/" + name;
}

}  // namespace tarvel::test
