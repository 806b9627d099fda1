#include "core/components/zip_extract.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>

#include "core/components/components.h"
#include "core/components/zip_directory.h"
#include "core/files/app_data_folders.h"
#include "core/files/dir_iterator.h"
#include "core/files/file_system.h"
#include "core/files/folder_tree.h"
#include "core/files/path.h"
#include "core/process/system_command.h"
#include "core/text/short_string.h"
#include "core/text/string_list.h"

namespace {

constexpr char kTemporaryTemplate[] = ".unzip.XXXXXX";
constexpr uint32_t kTypeMask = 0170000;
constexpr uint32_t kTypeRegular = 0100000;
constexpr uint32_t kTypeFolder = 0040000;
constexpr uint32_t kTypeLink = 0120000;
constexpr uint32_t kAnyExecuteBits = 0111;

// What the directory walk gathers: every name as it lands on the disk (see DropEmptyAndDotParts),
// the names of the symbolic links, and the bytes the archive unpacks to.
struct ArchiveListing {
  LStringList names;
  LStringList links;
  uint64_t totalBytes = 0;
};

bool Contains(const LStringList& list, const char* name) {
  for (uint64_t i = 0; i < list.count; ++i) {
    if (strcmp(list[i], name) == 0)
      return true;
  }
  return false;
}

// Drops the empty and "." parts of `name` in place ("./a//b/" becomes "a/b"): the unpacked item's
// path below the folder, so that two spellings of one item, or of a path below a link, compare
// equal.
void DropEmptyAndDotParts(char* name) {
  char* out = name;
  for (const char* part = name; *part;) {
    const size_t length = strcspn(part, "/");
    if (length > 0 && !(length == 1 && part[0] == '.')) {
      if (out != name)
        *out++ = '/';
      memmove(out, part, length);
      out += length;
    }
    part += length;
    if (*part == '/')
      ++part;
  }
  *out = 0;
}

bool AcceptEntry(void* context, const ZipEntry& entry) {
  ArchiveListing* listing = static_cast<ArchiveListing*>(context);
  if (!IsSafeZipEntryName(entry.name, entry.nameLength))
    return false;
  const uint32_t type = entry.UnixMode() & kTypeMask;
  if (type != 0 && type != kTypeRegular && type != kTypeFolder && type != kTypeLink)
    return false;
  if (entry.uncompressedSize > kMaxUnpackedBytes - listing->totalBytes)
    return false;
  listing->totalBytes += entry.uncompressedSize;
  char name[kPathSize];
  if (CopyBounded(name, entry.name, sizeof name) >= sizeof name)
    return false;
  DropEmptyAndDotParts(name);
  // A folder entry "./" names the unpacking folder itself; a file or a link may not.
  if (name[0] == 0)
    return type != kTypeRegular && type != kTypeLink;
  if (Contains(listing->names, name))
    return false;
  listing->names.Add(name);
  if (type == kTypeLink)
    listing->links.Add(name);
  return true;
}

// No entry may lie below a symbolic link of the archive: unpacking it would write through the link.
bool NothingBelowLinks(const ArchiveListing& listing) {
  for (uint64_t l = 0; l < listing.links.count; ++l) {
    const size_t length = strlen(listing.links[l]);
    for (uint64_t n = 0; n < listing.names.count; ++n) {
      const char* name = listing.names[n];
      if (strncmp(name, listing.links[l], length) == 0 && name[length] == '/')
        return false;
    }
  }
  return true;
}

bool IsInside(const char* path, const char* root) {
  const size_t length = strlen(root);
  return strncmp(path, root, length) == 0 && (path[length] == 0 || path[length] == '/');
}

// Checks the unpacked tree below `folder` (whose real path is `root`) and gives it its modes.
bool CheckAndSetModes(const char* folder, const char* root) {
  FileWalkIterator entries;
  for (bool more = entries.Open(folder, "*"); more; more = entries.NextMatch()) {
    const char* name = entries.Name();
    if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0)
      continue;
    char path[kPathSize];
    if (!PathJoin(path, folder, name, ""))
      return false;
    struct stat info;
    if (lstat(path, &info) != 0)
      return false;
    if (S_ISLNK(info.st_mode)) {
      char target[PATH_MAX];
      const ssize_t length = readlink(path, target, sizeof target - 1);
      char resolved[PATH_MAX];
      if (length <= 0 || target[0] == '/' || !realpath(path, resolved) || !IsInside(resolved, root))
        return false;
    } else if (S_ISDIR(info.st_mode)) {
      if (chmod(path, kUnpackedFolderMode) != 0 || !CheckAndSetModes(path, root))
        return false;
    } else if (S_ISREG(info.st_mode)) {
      const mode_t mode =
          (info.st_mode & kAnyExecuteBits) ? kUnpackedExecutableMode : kUnpackedFileMode;
      if (chmod(path, mode) != 0)
        return false;
    } else {
      return false;
    }
  }
  return true;
}

// Replaces whatever is at `target` with the item at `source`.
bool MoveIntoPlace(const char* source, const char* target) {
  struct stat info;
  if (lstat(target, &info) == 0) {
    const bool removed =
        S_ISDIR(info.st_mode) ? DeleteFolderRecursive(target) : unlink(target) == 0;
    if (!removed)
      return false;
  }
  return rename(source, target) == 0;
}

bool MoveTopLevelItems(const char* temporary, const char* folder) {
  DirIterator entries;
  for (bool more = entries.Open(temporary, "*"); more; more = entries.NextMatch()) {
    char source[kPathSize];
    char target[kPathSize];
    if (!PathJoin(source, temporary, entries.Name(), "") ||
        !PathJoin(target, folder, entries.Name(), "") || !MoveIntoPlace(source, target)) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool IsSafeZipEntryName(const char* name, uint32_t nameLength) {
  if (!name || nameLength == 0 || strlen(name) != nameLength || name[0] == '/')
    return false;
  for (const char* c = name; *c; ++c) {
    if (static_cast<unsigned char>(*c) < 0x20 || *c == 0x7F || *c == '\\')
      return false;
  }
  for (const char* part = name; *part;) {
    const size_t length = strcspn(part, "/");
    if (length == 2 && part[0] == '.' && part[1] == '.')
      return false;
    part += length;
    if (*part == '/')
      ++part;
  }
  return true;
}

bool ZipArchiveEntriesAreSafe(const char* zipPath) {
  ArchiveListing listing;
  return ZipDirectory::ParseFile(zipPath, AcceptEntry, &listing) && NothingBelowLinks(listing);
}

bool ExtractZipToFolder(const char* zipPath, const char* folder) {
  if (!zipPath || !folder || !folder[0] || !ZipArchiveEntriesAreSafe(zipPath))
    return false;
  if (!FileExists(folder))
    (void)CreateFolderPath(folder);  // a failure shows when the folder is used
  char temporary[kPathSize];
  if (!PathJoin(temporary, folder, kTemporaryTemplate, "") || !mkdtemp(temporary))
    return false;
  const char* const unzip[] = {kUnzipToolPath, "-qq", "-o", zipPath, "-d", temporary, nullptr};
  char root[PATH_MAX];
  const bool ok = RunSystemCommand(unzip) && realpath(temporary, root) &&
                  CheckAndSetModes(temporary, root) && MoveTopLevelItems(temporary, folder);
  (void)DeleteFolderRecursive(temporary);  // clean-up: best effort
  return ok;
}
