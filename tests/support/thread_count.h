#pragma once

#include <dirent.h>

namespace tarvel::test {

// The number of threads of this process (the entries of /proc/self/task).
inline int ThreadCount() {
  int count = 0;
  DIR* dir = opendir("/proc/self/task");
  while (dirent* entry = dir ? readdir(dir) : nullptr)
    count += entry->d_name[0] != '.';
  if (dir)
    closedir(dir);
  return count;
}

}  // namespace tarvel::test
