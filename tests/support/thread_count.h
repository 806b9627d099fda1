#pragma once

#include <dirent.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

namespace tarvel::test {

// The ids of this process's threads (the entries of /proc/self/task).
inline std::set<int> ThreadIds() {
  std::set<int> ids;
  DIR* dir = opendir("/proc/self/task");
  while (dirent* entry = dir ? readdir(dir) : nullptr) {
    if (entry->d_name[0] != '.')
      ids.insert(atoi(entry->d_name));
  }
  if (dir)
    closedir(dir);
  return ids;
}

// The number of threads of this process.
inline int ThreadCount() {
  return static_cast<int>(ThreadIds().size());
}

// How many of this process's threads are not among `before`: threads started since and still
// there. Threads that ended meanwhile do not lower it, as they would lower a plain count.
inline int ThreadsStartedSince(const std::set<int>& before) {
  int count = 0;
  for (int id : ThreadIds())
    count += before.count(id) == 0;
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
