#pragma once

#include <dirent.h>

#include <fstream>
#include <string>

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

// The number of this process's threads named `name` (the comm of each entry of /proc/self/task):
// a count of our own threads that the threads of a sanitizer's run time do not change.
inline int ThreadsNamed(const char* name) {
  int count = 0;
  DIR* dir = opendir("/proc/self/task");
  while (dirent* entry = dir ? readdir(dir) : nullptr) {
    if (entry->d_name[0] == '.')
      continue;
    std::string comm;
    std::getline(std::ifstream(std::string("/proc/self/task/") + entry->d_name + "/comm"), comm);
    count += comm == name;
  }
  if (dir)
    closedir(dir);
  return count;
}

}  // namespace tarvel::test
