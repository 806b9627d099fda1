#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <string>

#include "platform/prefs/prefs_codec.h"

class ScopedRestore;

namespace prefs {

// What tells one version of a file from another: the file is replaced by rename, so its inode
// changes with every write; size and nanosecond modification time catch writes in place.
struct FileIdentity {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  int64_t modifiedSeconds = 0;
  int64_t modifiedNanoseconds = 0;

  bool operator==(const FileIdentity&) const = default;
};

FileIdentity IdentityOf(const struct stat& info);
// The identity of what is at `path` now; `exists` false when stat fails.
FileIdentity StatIdentity(const std::string& path);

// Reads and decodes a domain file, with the identity of the version read. A missing file reads as
// empty (identity.exists false) and is no error; false when the file exists but cannot be read.
[[nodiscard]] bool ReadDomainFile(const std::string& path,
                                  Entries* entries,
                                  FileIdentity* identity);

// Writes `text` to a new private (0600) file beside `path`, flushes it to the disk and renames it
// over `path`: readers see the old file or the new one, never a mix, also when this process dies
// on the way. False, with `path` untouched and the temporary file removed, when a step fails.
[[nodiscard]] bool ReplaceDomainFile(const std::string& path, const std::string& text);

// Called once a write is half done, between the two halves, until the returned restorer removes
// it. For tests that stop a writer in the middle.
ScopedRestore SetMidWriteHookForTesting(void (*hook)());

}  // namespace prefs
