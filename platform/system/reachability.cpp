/*
 * Asks stat() about a path; null and empty paths are unreachable.
 */
#include "platform/system/reachability.h"

#include <sys/stat.h>

namespace sys {

bool IsPathReachable(const char* path) {
  struct stat info;
  return path && path[0] && stat(path, &info) == 0;
}

}  // namespace sys
