#pragma once

#include <sys/types.h>

#include <climits>

// The new version of a file, written under a hidden temporary name in the file's own folder and
// renamed over it only when complete, so a crash, an error or a cancel leaves the old file (or no
// file) whole, never a half-written one. Owned by the writer, one thread at a time; destroying an
// uncommitted one deletes the temporary file. The temporary files of writers that were killed
// before they could do so are removed by the next writer of the same file
// (platform/system/hidden_temp_file.h).
//
// Only a regular file, or nothing, is ever replaced. A symbolic link is followed to its target,
// which is replaced in its own folder (the link stays): the link was made so that writes to its
// name reach that file, and replacing the link itself would cut it from the file it stood for. A
// device, FIFO, socket or folder at the path is refused, and so is a link that leads nowhere and
// another user's file this process may not write; the user's own read-only file is refused unless
// the writer asks to replace it, as a copy onto it would be.
//
// A new file gets the mode asked for less the process's umask. A replaced file keeps its own
// permissions (less set-user-ID and set-group-ID), and its owner and group where this process may
// give them: the writer changes the file's content, not who may read it.
class ReplacementFile {
 public:
  // What stands at a destination path.
  enum class Destination {
    kReplaceable,  // nothing, or a regular file (reached through links) this process may write
    kFolder,       // a folder
    kNotAFile,     // a device, FIFO or socket
    kBrokenLink,   // a symbolic link whose target does not exist
    kOthersFile,   // a file of another user that this process may not write
    kReadOnly,     // a file of this user without write permission
    kUnreachable,  // it cannot be examined (errno tells why)
  };
  // Whether Create replaces the user's own read-only file (keeping it read-only).
  enum class ReadOnlyFile { kRefuse, kReplace };
  // Examines `destination` (without changing anything): Create refuses all but kReplaceable.
  // `resolved` (PATH_MAX bytes, may be null) gets the path that is replaced: the link's target.
  static Destination Examine(const char* destination, char* resolved);

  ReplacementFile() = default;
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;
  ~ReplacementFile() { Abandon(); }

  // Creates the temporary file beside `destination` (beside its target when it is a link) with the
  // mode of the file it replaces, or `newFileMode` less the umask when there is none. False when
  // the folder refuses it or the destination is one Examine refuses (errno EISDIR for a folder,
  // EINVAL for another kind of file, ENOENT for a broken link, EACCES for another user's file or,
  // unless `readOnly` is kReplace, a read-only one).
  [[nodiscard]] bool Create(const char* destination,
                            mode_t newFileMode,
                            ReadOnlyFile readOnly = ReadOnlyFile::kRefuse);
  // The temporary file's descriptor (read-write, close-on-exec); -1 before Create.
  int Fd() const { return fd_; }
  // The temporary file's path, for a writer that opens the file by name; "" before Create.
  const char* TempPath() const { return tempPath_; }
  // Whether Commit may replace a file that stands at the destination by then.
  enum class ExistingFile { kReplace, kKeep };
  // Flushes the data to the disk, renames the temporary file over the destination and closes it;
  // with kKeep a destination that exists by then stays and the commit fails with EEXIST. False
  // (and the temporary file deleted, errno telling why) when any step fails.
  [[nodiscard]] bool Commit(ExistingFile existing = ExistingFile::kReplace);
  // Closes and deletes the temporary file, leaving the destination as it was.
  void Abandon();

 private:
  int fd_ = -1;
  char tempPath_[PATH_MAX] = {};
  char destination_[PATH_MAX] = {};
};
