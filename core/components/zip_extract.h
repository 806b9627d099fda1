#pragma once

#include <sys/types.h>

#include <cstdint>

// Unpacking zip archives with the system's unzip tool, safely: the archive's directory is read
// first and the archive refused when an entry has an absolute name, a ".." component, a control
// character or a backslash, a duplicate name, a kind other than file, folder or symbolic link, or
// a name below a symbolic link of the archive. What passes is unpacked into a private temporary
// folder inside the target folder; there every symbolic link must lead to something inside that
// temporary folder, folders get mode 0755 and files 0755 (when the archive marks them executable)
// or 0644, and only then are the top-level items renamed into the target folder, replacing items
// of the same name. A failure before that leaves nothing of the archive behind. Stateless; any
// thread.

inline constexpr mode_t kUnpackedFolderMode = 0755;
inline constexpr mode_t kUnpackedExecutableMode = 0755;
inline constexpr mode_t kUnpackedFileMode = 0644;
// The most an archive may unpack to.
inline constexpr uint64_t kMaxUnpackedBytes = 4ULL << 30;

// Whether `name` (of `nameLength` stored bytes) may be an entry name: not empty, not absolute, no
// ".." component, no backslash, no control character or NUL.
bool IsSafeZipEntryName(const char* name, uint32_t nameLength);

// Whether the directory of the archive at `zipPath` passes the entry checks described above (the
// first step of ExtractZipToFolder); false also when it cannot be read.
[[nodiscard]] bool ZipArchiveEntriesAreSafe(const char* zipPath);

// Unpacks the archive at `zipPath` into `folder` (made when missing) as described above. True when
// the unzip tool succeeded and every check passed.
[[nodiscard]] bool ExtractZipToFolder(const char* zipPath, const char* folder);
