// Dictation::MoveToFolder: moving a record's files between the data folders.
#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "core/files/file_lock.h"
#include "core/files/move_file.h"
#include "core/settings/ini_file.h"
#include "core/text/containers.h"
#include "core/text/short_string.h"
#include "dictation/record/dictation.h"

#include "dictation/record/record_files.h"
#include "dictation/record/store_settings.h"
#include "platform/check/check.h"

namespace {

// Whether two folder paths name one folder (resolved when both exist).
bool SameFolder(const char* a, const char* b) {
  char realA[PATH_MAX];
  char realB[PATH_MAX];
  if (realpath(a, realA) && realpath(b, realB))
    return strcmp(realA, realB) == 0;
  return strcmp(a, b) == 0;
}

}  // namespace

bool Dictation::MoveToFolder(int mode) {
  const char* target = StoreFolderForMode(mode);
  if (!target || !*target || !*path)
    return false;
  char source[kPathSize];
  char keyName[kPathSize];
  if (!PathGetFolder(source, path) || !PathGetFileName(keyName, path))
    return false;
  if (SameFolder(source, target))
    return true;

  // The key file last: until it has moved the record is still found where it was.
  LVector<LShortString> names;
  RecordFileIterator it;
  for (bool more = it.Open(path); more; more = it.NextMatch()) {
    if (strcmp(it.Name(), keyName) != 0 && !names.Add(LShortString(it.Name())))
      return false;  // nothing has moved yet
  }
  if (!names.Add(LShortString(keyName)))
    return false;

  for (const LShortString& name : names) {
    char to[kPathSize];
    if (!PathJoin(to, target, name, "") || IsFileLocked(to))
      return false;
  }
  char newPath[kPathSize];
  if (!PathJoin(newPath, target, keyName, "") || !attachments.FitIn(target))
    return false;

  IniFile::Flush(path);
  for (uint64_t i = 0; i < names.count; ++i) {
    char from[kPathSize];
    char to[kPathSize];
    // Both fit: the source names came from its folder, the targets were checked above.
    TARVEL_CHECK(PathJoin(from, source, names[i], "") && PathJoin(to, target, names[i], ""));
    if (MoveFile(from, to))
      continue;
    if (access(from, F_OK) != 0 && errno == ENOENT && strcmp(names[i], keyName) != 0)
      continue;        // a sibling that went away meanwhile
    while (i-- > 0) {  // put back what moved
      TARVEL_CHECK(PathJoin(from, source, names[i], "") && PathJoin(to, target, names[i], ""));
      (void)MoveFile(to, from);  // best effort: what cannot go back stays whole at `to`
    }
    return false;
  }

  memcpy(path, newPath, sizeof path);
  attachments.MoveTo(target);
  return true;
}
