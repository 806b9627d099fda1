/*
 * Keeps a converter's files in one private folder and gives the duty of deleting it to a single
 * owner. Create must succeed before NewCopyFile can, and it does nothing more once the folder
 * exists. HandTo moves that duty to a TempFolderSource wrapped around the reader; until then the
 * destructor holds it.
 */
#include "audio/open/open_sound_file_temp_folder.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "core/files/caches_folder.h"
#include "core/files/file_system.h"
#include "core/files/folder_tree.h"
#include "core/files/path.h"

OpenTempFolder::~OpenTempFolder() {
  if (!path_.IsEmpty())
    (void)DeleteFolderRecursive(path_.c_str());  // clean-up: best effort
}

bool OpenTempFolder::Create(const char* workPath) {
  if (!path_.IsEmpty())
    return true;
  char folder[kPathSize] = "";
  if (workPath && workPath[0]) {
    if (!PathGetFolder(folder, workPath) || !FileExists(folder))
      folder[0] = 0;
  }
  if (!folder[0] && !GetCachesFolder(folder))
    return false;
  // Stored before mkdtemp runs, so that GetPath can still name the place if that fails.
  base_.Copy(folder);
  char templatePath[kPathSize];
  // A template cut short by the path limit would not end in the X's that mkdtemp needs.
  if (!PathJoin(templatePath, folder, kFolderTemplate, "") || !mkdtemp(templatePath))
    return false;
  path_.Copy(templatePath);
  return true;
}

bool OpenTempFolder::NewTempWavPath(char (&out)[kPathSize]) const {
  char name[kPathSize];
  for (int n = 1;; ++n) {
    snprintf(name, sizeof name, kTempWavFormat, n);
    if (!PathJoin(out, GetPath(), name, "")) {
      out[0] = 0;
      return false;
    }
    // With Temp1.wav and Temp2.wav present, the third pass answers Temp3.wav. The name is not
    // reserved until a file is written there.
    if (path_.IsEmpty() || !FileExists(out))
      return true;
  }
}

bool OpenTempFolder::NewCopyFile(char (&out)[kPathSize], const char* extension) const {
  return !path_.IsEmpty() && CreateUniqueFileIn(path_.c_str(), extension, out);
}

bool CreateUniqueFileIn(const char* folder, const char* extension, char (&out)[kPathSize]) {
  char pattern[kPathSize];
  // The whole pattern must fit, or the X's would not be where mkostemps looks for them.
  if (!PathJoin(pattern, folder, OpenTempFolder::kCopyTemplate, extension))
    return false;
  // The suffix length tells mkostemps where the X's end: for ".wav" they stand just before the
  // last 4 characters.
  int fd = mkostemps(pattern, int(strlen(extension)), O_CLOEXEC);
  if (fd == -1)
    return false;
  close(fd);
  memcpy(out, pattern, sizeof out);
  return true;
}

void OpenTempFolder::HandTo(LSoundSource* source) {
  if (path_.IsEmpty())
    return;
  *source = MakeSource<TempFolderSource>(*source, path_.c_str());
  // Cleared only after the new source has been given the path, so that this destructor leaves the
  // folder alone.
  path_.Clear();
}

TempFolderSource::TempFolderSource(const LSoundSource& source, const char* folder)
    : LFilterSource(source), folder_(folder) {
  status_ = source.GetStatus();
}

TempFolderSource::~TempFolderSource() {
  input_.Reset();
  (void)DeleteFolderRecursive(folder_.c_str());  // clean-up: best effort
}
