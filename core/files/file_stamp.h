#pragma once

#include <sys/stat.h>

#include <cstdint>

// A file's size and modification time, which every write changes: two stamps of one file that
// differ tell that it was written between them.
struct FileStamp {
  int64_t size = -1;  // -1: no file could be read
  int64_t modifiedNs = 0;

  static FileStamp Of(const struct stat& info) {
    return {int64_t(info.st_size),
            int64_t(info.st_mtim.tv_sec) * 1000000000 + int64_t(info.st_mtim.tv_nsec)};
  }
  // The stamp of the file at `path`; size -1 when it cannot be read.
  static FileStamp At(const char* path) {
    struct stat info;
    return stat(path, &info) == 0 ? Of(info) : FileStamp{};
  }
  bool operator==(const FileStamp&) const = default;
};
