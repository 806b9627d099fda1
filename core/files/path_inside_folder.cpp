#include "core/files/path_inside_folder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/text/long_string.h"

namespace {

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Cuts the last component off `path` in place; returns it through `component`. False when there
// is nothing left to cut ("/" or "").
bool CutLastComponent(LLongString& path, LLongString& component) {
  char* text = path.data;
  uint64_t end = path.length;
  while (end > 1 && text[end - 1] == '/')
    --end;  // trailing separators
  if (end == 0 || (end == 1 && text[0] == '/'))
    return false;
  uint64_t start = end;
  while (start > 0 && text[start - 1] != '/')
    --start;
  component.Empty();
  component.AppendBytes(text + start, end - start);
  if (start == 0) {
    path.AssignCString(".");
  } else {
    uint64_t keep = start - 1;
    while (keep > 0 && text[keep - 1] == '/')
      --keep;
    path.length = keep == 0 ? 1 : keep;  // "/x" leaves "/"
    text[path.length] = 0;
  }
  return true;
}

}  // namespace

bool IsPathInsideFolder(const char* path, const char* folder) {
  if (!path || !*path || !folder || !*folder)
    return false;
  struct stat folderInfo;
  if (stat(folder, &folderInfo) != 0)
    return false;

  // The deepest part of the path that exists; the parts after it are only names.
  LLongString existing(path);
  LLongString component;
  char* real = nullptr;
  while (!(real = realpath(existing.c_str(), nullptr))) {
    if (errno != ENOENT)
      return false;
    if (!CutLastComponent(existing, component))
      return false;
    if (strcmp(component.c_str(), "..") == 0)
      return false;
  }

  // Walk the resolved path upward; it has no links and no "." or "..".
  LLongString walk(real);
  free(real);
  for (;;) {
    struct stat info;
    if (stat(walk.c_str(), &info) == 0 && SameFile(info, folderInfo))
      return true;
    if (!CutLastComponent(walk, component))
      return false;
  }
}
