/*
 * Installs the components found in the resources folder and sets the modes of the installed ones.
 * InstallPendingComponents hands each entry to InstallEntry, which picks the kind of install;
 * OpenComponentsFolderPermissions walks the installed tree through the recursive OpenModes. The
 * two share no state, and each does nothing when its folder is absent.
 */
#include "app/shell/pending_components.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "core/components/component_install.h"
#include "core/components/components.h"
#include "core/files/dir_iterator.h"
#include "core/files/path.h"

namespace {

constexpr char kArm64Title[] = "arm64";
constexpr char kZip[] = ".zip";
constexpr mode_t kOpenMode = 0755;
constexpr mode_t kOpenFileMode = 0644;
constexpr mode_t kAnyExecute = S_IXUSR | S_IXGRP | S_IXOTH;

bool IsFolderPath(const char* path) {
  struct stat info;
  return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

void InstallEntry(const char* path) {
  char title[kPathSize];
  char extension[kPathSize];
  if (!PathGetFileTitle(title, path) || !PathGetExtension(extension, path) ||
      strcmp(title, kArm64Title) == 0)
    return;
  const size_t length = strlen(title);
  // One letter at most is cut: "testx64i" gives "testx64" and "toola" gives "tool".
  if (length > 0 && (title[length - 1] == 'a' || title[length - 1] == 'i'))
    title[length - 1] = 0;
  char installed[kPathSize];
  // A title of just "a" is empty by now and names no component.
  if (title[0] == 0 || GetComponentPath(title, installed))
    return;
  if (IsFolderPath(path)) {
    if (!IsFolderEmptyOrMissing(path))
      (void)InstallComponentFolder(title, path);  // each entry reports its own failure
  } else if (strcasecmp(extension, kZip) == 0) {
    (void)InstallComponentArchive(title, path, false);
  } else {
    (void)InstallComponentFile(title, path);
  }
}

// Sets the modes of `path` and, for a folder, of everything below it. Links are not followed.
void OpenModes(const char* path) {
  struct stat info;
  // lstat sees a link as itself; chmod would follow it and change a target that may lie outside
  // the folder.
  if (lstat(path, &info) != 0 || S_ISLNK(info.st_mode))
    return;
  // One execute bit of any class is enough: 0700 becomes 0755, while 0600 becomes 0644.
  if (!S_ISDIR(info.st_mode)) {
    (void)chmod(path, (info.st_mode & kAnyExecute) ? kOpenMode : kOpenFileMode);
    return;
  }
  (void)chmod(path, kOpenMode);
  // The folder is opened only after its chmod, so one that its owner could not read before can be
  // listed.
  DirIterator it;
  for (bool more = it.Open(path, "*"); more; more = it.NextMatch()) {
    char child[kPathSize];
    if (PathJoin(child, path, it.Name(), ""))
      OpenModes(child);
  }
}

}  // namespace

void InstallPendingComponents() {
  char source[kPathSize];
  if (!GetResourceComponentsFolder(source) || !IsFolderPath(source))
    return;
  DirIterator it;
  for (bool more = it.Open(source, "*"); more; more = it.NextMatch()) {
    char path[kPathSize];
    if (PathJoin(path, source, it.Name(), ""))
      InstallEntry(path);
  }
}

void OpenComponentsFolderPermissions() {
  char folder[kPathSize];
  if (!GetComponentsFolder(folder) || !IsFolderPath(folder))
    return;
  OpenModes(folder);
}
