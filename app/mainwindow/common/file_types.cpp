/*
 * Compares the path's extension, dot included and case ignored, with a fixed list; a null path
 * gives false.
 */
#include "app/mainwindow/common/file_types.h"

#include <strings.h>

#include <initializer_list>

#include "core/files/path.h"

bool IsAiffOrWavFile(const char* path) {
  char extension[kPathSize];
  if (!path || !PathGetExtension(extension, path))
    return false;
  for (const char* own : {".aif", ".aiff", ".wav"}) {
    if (strcasecmp(extension, own) == 0)
      return true;
  }
  return false;
}
