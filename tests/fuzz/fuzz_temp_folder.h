#pragma once

#include <stdlib.h>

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
