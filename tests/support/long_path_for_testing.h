#pragma once

#include <sys/stat.h>

#include <string>

#include "tests/support/temp_home.h"

namespace tarvel::test {

// A path of 300 bytes in the test's temporary home, too long for the program's 260-byte path
// buffers, ending in `leaf`: its folders are made (each name within the file system's limit), the
// file is left for the caller to write.
inline std::string MakeFoldersFor300BytePath(const std::string& leaf) {
  std::string folder = TempPath("long");
  mkdir(folder.c_str(), 0700);
  folder += "/" + std::string(120, 'f');
  mkdir(folder.c_str(), 0700);
  return folder + "/" + std::string(300 - folder.size() - 1 - leaf.size(), 'n') + leaf;
}

}  // namespace tarvel::test
