#include "core/files/move_file.h"

#include <errno.h>
#include <stdio.h>
#include <unistd.h>

#include "core/files/copy_or_replace_file.h"

bool MoveFile(const char* from, const char* to) {
  if (rename(from, to) == 0)
    return true;
  if (errno != EXDEV || !CopyOrReplaceFile(from, to))
    return false;
  // A source that cannot be removed would leave the file twice: the copy goes again.
  if (unlink(from) != 0) {
    unlink(to);
    return false;
  }
  return true;
}
