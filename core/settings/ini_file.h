#pragma once

#include <cstdint>

#include "core/text/long_string.h"

// Private-profile access to small INI files (dictation records, queue files): "[section]" lines
// followed by "key=value" lines, CR LF line ends. Section and key names compare without regard to
// case; names and values hold at most 259 bytes. A longer value is cut; a path, section or key
// longer than 259 bytes is refused whole (a read gives the default, a write does nothing), never
// cut to name another file or key.
//
// All access goes through one process-wide cache of parsed files, guarded by one lock that every
// operation holds for its whole run. A file is read once and served from memory until its inode,
// size or nanosecond modification time changes; a reload takes the file as it now is (keys other
// processes removed stay removed) and applies this process's pending changes over it. Every key
// write rewrites the file at once: under an exclusive lock on the stable lock file beside it
// ("x.lck" for "x.ini"), the file is read again, the pending changes applied and a complete new
// file renamed over the old one. A write whose lock does not come within 1000 ms stays pending:
// the next write, Flush or the flush at program exit tries again; that last flush waits for the
// lock as long as it is held, so a pending change is not dropped. Any thread.
class IniFile {
 public:
  static constexpr size_t kValueSize = 260;

  // Copies the value of `key` in `section`, or `defaultValue` when there is none (a missing file
  // reads as empty). `out` holds kValueSize bytes.
  static void GetString(const char* path,
                        const char* section,
                        const char* key,
                        const char* defaultValue,
                        char* out);

  // With a key: sets it to `value` (removes it when `value` is null), making the section when it
  // is missing (also for a removal, the section then staying empty), and rewrites the file. With a
  // null key: removes the section from the cache; the file loses it at the next rewrite or Flush.
  // Line breaks in the texts are written as blanks, so a value cannot add lines to the file.
  static void WriteString(const char* path,
                          const char* section,
                          const char* key,
                          const char* value);

  // Rewrites the file when the cache holds changes that are not in it.
  static void Flush(const char* path);

  // Typed forms. GetInt and GetInt64 give `defaultValue` for an empty value, else the decimal
  // number (strtol base 10, StrToInt64); GetBool is true when the value begins with "t" (a missing
  // value reads as "true" or "" after `defaultValue`).
  static int GetInt(const char* path, const char* section, const char* key, int defaultValue);
  static int64_t GetInt64(const char* path,
                          const char* section,
                          const char* key,
                          int64_t defaultValue);
  static bool GetBool(const char* path, const char* section, const char* key, bool defaultValue);
  // The value as a growable string; `defaultValue` when it is empty.
  static void GetStringLong(const char* path,
                            const char* section,
                            const char* key,
                            const char* defaultValue,
                            LLongString& out);
  static void WriteInt(const char* path, const char* section, const char* key, int value);
  static void WriteInt64(const char* path, const char* section, const char* key, int64_t value);
  // The value cut to 259 bytes.
  static void WriteStringLong(const char* path,
                              const char* section,
                              const char* key,
                              const LLongString& value);
};
