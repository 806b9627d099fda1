#pragma once

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/files/folder_tree.h"

// A private folder for a fuzz target's files, made on first use below $TMPDIR, else in the memory
// file system /dev/shm when there is one, else /tmp; removed with its contents when the process
// exits. The file writers under test flush every file they replace to the disk (fsync); on a disk
// that costs far more than the parsing, and the memory file system makes it free without changing
// what runs.
inline const std::string& FuzzTempFolder() {
  static const std::string folder = [] {
    const char* base = getenv("TMPDIR");
    struct stat shm;
    if (!base || !*base)
      base = stat("/dev/shm", &shm) == 0 && S_ISDIR(shm.st_mode) ? "/dev/shm" : "/tmp";
    std::string made = std::string(base) + "/tarvel_fuzz_XXXXXX";
    if (!mkdtemp(made.data()))
      abort();
    return made;
  }();
  static const bool cleanupRegistered = atexit([] { (void)DeleteFolderTree(folder.c_str()); }) == 0;
  (void)cleanupRegistered;
  return folder;
}

// Writes `size` bytes at `data` as the file `name` in the fuzz folder; its path. An empty input may
// come with a null `data` (the replay driver's empty vector), which fwrite must not be given.
inline std::string WriteFuzzFile(const char* name, const uint8_t* data, size_t size) {
  const std::string path = FuzzTempFolder() + "/" + name;
  FILE* f = fopen(path.c_str(), "wb");
  if (!f || (size != 0 && fwrite(data, 1, size, f) != size) || fclose(f) != 0)
    abort();
  return path;
}
