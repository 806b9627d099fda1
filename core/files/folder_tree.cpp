/*
 * Deletes, copies and opens up folder trees by walking one folder at a time and recursing into its
 * sub-folders. The public functions only pick the options of three internal walkers: a delete
 * mode, a root that turns on the rule for keeping existing files, and a file mode in which -1
 * means the source's own. Entries are examined with lstat() before they are acted on, so a link is
 * seen as a link. A failure on one entry does not stop the walk.
 */
#include "core/files/folder_tree.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "core/files/app_data_folders.h"
#include "core/files/copy_or_replace_file.h"
#include "core/files/dir_iterator.h"
#include "core/files/file_system.h"
#include "core/files/path.h"
#include "core/files/refreshed_data_file.h"

namespace {

constexpr mode_t kTreeFolderMode = 0700;
constexpr mode_t kWorldWritableMode = 0777;

// The walk reports "." and ".." as well; without this filter the recursion would enter the same
// folder again and climb into its parent.
bool IsDotEntry(const char* name) {
  return strcmp(name, ".") == 0 || strcmp(name, "..") == 0;
}

// lstat() makes a link to a folder fail this test, so neither end of a copy is entered through a
// link.
bool IsRealFolder(const char* path) {
  struct stat info;
  return lstat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

enum class DeleteMode { kEverything, kPlainEntriesOnly };

bool DeleteFolder(const char* path, DeleteMode mode) {
  if (!path || !path[0])
    return false;
  FileWalkIterator walk;
  for (bool more = walk.Open(path, "*"); more; more = walk.NextMatch()) {
    if (IsDotEntry(walk.Name()))
      continue;
    char entry[kPathSize];
    if (!PathJoin(entry, path, walk.Name(), ""))
      continue;
    struct stat info;
    if (lstat(entry, &info) != 0)
      continue;
    if (!S_ISDIR(info.st_mode)) {
      unlink(entry);
    } else if (mode == DeleteMode::kEverything) {
      DeleteFolder(entry, mode);
    }
  }
  // rmdir() refuses a folder that still has entries, so anything skipped or not deleted above
  // shows up here as false, without separate bookkeeping.
  return rmdir(path) == 0;
}

// Copies the tree; `root` is null when every existing file is replaced. The copies get `fileMode`,
// or their source's mode when it is -1.
void CopyTree(const char* root, const char* source, const char* destination, int fileMode) {
  if (!IsRealFolder(source))
    return;
  if (!IsRealFolder(destination) && !CreateFolderPath(destination))
    return;
  if (!IsRealFolder(destination))
    return;
  FileWalkIterator walk;
  for (bool more = walk.Open(source, "*"); more; more = walk.NextMatch()) {
    if (IsDotEntry(walk.Name()))
      continue;
    char from[kPathSize];
    char to[kPathSize];
    if (!PathJoin(from, source, walk.Name(), "") || !PathJoin(to, destination, walk.Name(), ""))
      continue;
    struct stat info;
    if (lstat(from, &info) != 0)
      continue;
    if (S_ISDIR(info.st_mode)) {
      // The result is ignored because the folder may already be there; the check that follows
      // decides, and a file or link of that name leaves this sub-tree uncopied.
      mkdir(to, kTreeFolderMode);
      if (IsRealFolder(to))
        CopyTree(root, from, to, fileMode);
    } else if (S_ISREG(info.st_mode)) {
      if (root && FileExists(to)) {
        // With root "/a/shipped" and from "/a/shipped/Current/Welcome.wav", the first 10
        // characters and then the "/" are dropped, leaving "Current/Welcome.wav".
        size_t rootLength = strlen(root);
        const char* relative = from;
        if (strncmp(from, root, rootLength) == 0) {
          relative = from + rootLength;
          if (*relative == '/')
            ++relative;
        }
        if (!IsRefreshedDataFile(relative))
          continue;
      }
      (void)(fileMode < 0 ? CopyOrReplaceFile(from, to)
                          : CopyOrReplaceFileWithMode(from, to, mode_t(fileMode)));
    }
  }
}

void ChmodTree(const char* path) {
  struct stat info;
  // chmod() follows links, so a link has to be turned away before the call or its target would be
  // changed.
  if (lstat(path, &info) != 0 || S_ISLNK(info.st_mode))
    return;
  // The folder is opened before it is walked, so its owner can list it even if its old mode
  // forbade reading.
  chmod(path, kWorldWritableMode);
  if (!S_ISDIR(info.st_mode))
    return;
  FileWalkIterator walk;
  for (bool more = walk.Open(path, "*"); more; more = walk.NextMatch()) {
    if (IsDotEntry(walk.Name()))
      continue;
    char entry[kPathSize];
    if (PathJoin(entry, path, walk.Name(), ""))
      ChmodTree(entry);
  }
}

}  // namespace

bool DeleteFolderRecursive(const char* path) {
  return DeleteFolder(path, DeleteMode::kEverything);
}

bool DeleteFolderTree(const char* path) {
  return DeleteFolder(path, DeleteMode::kEverything);
}

bool DeleteFolderContentsAndFolder(const char* path) {
  return DeleteFolder(path, DeleteMode::kPlainEntriesOnly);
}

void CopyFolderTreeOverwrite(const char* source, const char* destination) {
  CopyTree(nullptr, source, destination, -1);
}

void CopyFolderTree(const char* root,
                    const char* source,
                    const char* destination,
                    mode_t fileMode) {
  // A null root becomes "", since null would tell CopyTree to replace every existing file.
  CopyTree(root ? root : "", source, destination, int(fileMode));
}

void ChmodTreeWorldWritable(const char* path) {
  if (path && path[0])
    ChmodTree(path);
}
