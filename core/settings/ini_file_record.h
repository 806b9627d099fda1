#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

#include "core/text/containers.h"
#include "core/text/long_string.h"

// One key line of an INI section.
struct IniKey {
  static constexpr size_t kTextSize = 260;
  IniKey* next = nullptr;
  char key[kTextSize] = {};
  char value[kTextSize] = {};
};

// One "[name]" section with its keys in file order.
struct IniSection {
  IniSection* next = nullptr;
  char name[IniKey::kTextSize] = {};
  LList<IniKey> keys;
};

// A change this process asked for that may not be in the file yet, kept until a rewrite puts it
// there so that a reload of the file cannot lose it.
struct IniChange {
  enum class Kind { kSetKey, kRemoveKey, kRemoveSection };
  IniChange* next = nullptr;
  Kind kind = Kind::kSetKey;
  char section[IniKey::kTextSize] = {};
  char key[IniKey::kTextSize] = {};
  char value[IniKey::kTextSize] = {};
};

// Which version of a file the cache holds: new versions are renamed over old ones, so the inode
// changes with each; size and nanosecond modification time catch anything written in place.
struct IniFileStamp {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  int64_t size = 0;
  int64_t modifiedSeconds = 0;
  int64_t modifiedNanoseconds = 0;

  bool operator==(const IniFileStamp&) const = default;
};

// The cached content of one INI file: the sections of the version last read, with this process's
// pending changes applied over them. Section and key names compare without regard to case. Owned
// by the process-wide cache (ini_file.h), used under its lock.
class IniFileRecord {
 public:
  static constexpr size_t kLineSize = 552;
  static constexpr int kWriteLockTimeoutMs = 1000;
  // New files are made with this mode less the process's umask.
  static constexpr mode_t kNewFileMode = 0666;

  IniFileRecord* next = nullptr;
  char path[IniKey::kTextSize] = {};
  bool dirty = false;
  IniFileStamp stamp;
  LList<IniSection> sections;

  explicit IniFileRecord(const char* filePath);

  IniSection* FindSection(const char* name) const;
  // The value of `key` in `section`, or null.
  const char* FindValue(const char* section, const char* key) const;

  // Applies a change to the cached sections and keeps it as pending until a rewrite succeeds.
  // A key change makes its section when it is missing; a removed section must exist (callers
  // check), and removing it drops what is pending for it.
  void Change(IniChange::Kind kind, const char* section, const char* key, const char* value);

  // Reads the file again when it is there and differs from the cached version; the pending
  // changes are applied over what was read. `dirty` is left as it is.
  void ReloadIfChanged();

  // How Rewrite waits for the lock: up to kWriteLockTimeoutMs, or for as long as it is held
  // elsewhere (the last write at program exit, after which nothing could try again).
  enum class LockWait { kTimed, kUntilHad };

  // Writes the file: under the stable lock file, reads the current file, applies the pending
  // changes over it and replaces the file whole. True when written, which clears `dirty` and the
  // pending changes; otherwise both stay for a later try.
  [[nodiscard]] bool Rewrite(LockWait wait = LockWait::kTimed);

  // The text of the cached sections as it is written: "[s]\r\n", "k=v\r\n" per key, "\r\n".
  void Serialize(LLongString* out) const;

 private:
  // Parses the file open on `fd` into `into` (which is emptied first).
  static void Parse(int fd, LList<IniSection>& into);
  // Reads the file at `path` into `sections`; false when it exists but cannot be read. `stamp`
  // becomes the version read.
  [[nodiscard]] bool ReadFile();
  void ApplyOne(const IniChange& change);

  LList<IniChange> pending_;
};
