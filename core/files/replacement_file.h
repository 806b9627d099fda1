#pragma once

#include <sys/types.h>

#include <climits>

// The new version of a file, written under a hidden temporary name in the file's own folder and
// renamed over it only when complete, so a crash, an error or a cancel leaves the old file (or no
// file) whole, never a half-written one. Owned by the writer, one thread at a time; destroying an
// uncommitted one deletes the temporary file. The temporary files of writers that were killed
// before they could do so are removed by the next writer of the same file
// (platform/system/hidden_temp_file.h).
class ReplacementFile {
 public:
  ReplacementFile() = default;
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;
  ~ReplacementFile() { Abandon(); }

  // Creates the temporary file beside `destination` with `mode`. False when the folder refuses it.
  [[nodiscard]] bool Create(const char* destination, mode_t mode);
  // The temporary file's descriptor (read-write, close-on-exec); -1 before Create.
  int Fd() const { return fd_; }
  // The temporary file's path, for a writer that opens the file by name; "" before Create.
  const char* TempPath() const { return tempPath_; }
  // Flushes the data to the disk, renames the temporary file over the destination and closes it.
  // False (and the temporary file deleted, errno telling why) when any step fails.
  [[nodiscard]] bool Commit();
  // Closes and deletes the temporary file, leaving the destination as it was.
  void Abandon();

 private:
  int fd_ = -1;
  char tempPath_[PATH_MAX] = {};
  char destination_[PATH_MAX] = {};
};
