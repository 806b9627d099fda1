#pragma once

#include <stdio.h>
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/files/folder_tree.h"

// A private folder for a fuzz target's files, made on first use below $TMPDIR (else /tmp) and
// removed with its contents when the process exits.
inline const std::string& FuzzTempFolder() {
  static const std::string folder = [] {
    const char* tmp = getenv("TMPDIR");
    std::string made = std::string(tmp && *tmp ? tmp : "/tmp") + "/tarvel_fuzz_XXXXXX";
    if (!mkdtemp(made.data()))
      abort();
    return made;
  }();
  static const bool cleanupRegistered = atexit([] { (void)DeleteFolderTree(folder.c_str()); }) == 0;
  (void)cleanupRegistered;
  return folder;
}

// Writes `size` bytes at `data` as the file `name` in the fuzz folder; its path.
inline std::string WriteFuzzFile(const char* name, const uint8_t* data, size_t size) {
  const std::string path = FuzzTempFolder() + "/" + name;
  FILE* f = fopen(path.c_str(), "wb");
  if (!f || fwrite(data, 1, size, f) != size || fclose(f) != 0)
    abort();
  return path;
}
