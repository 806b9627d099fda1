#pragma once

// Listing folders in tests that check what was left behind (not part of the library).

#include <dirent.h>

#include <string>
#include <vector>

#include "core/files/caches_folder.h"
#include "core/files/dir_iterator.h"
#include "core/files/path.h"

namespace tarvel::test {

// The names in `folder`, "." and ".." left out; empty when it cannot be read.
inline std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..")
        names.push_back(name);
    }
    closedir(dir);
  }
  return names;
}

// The names in `folder` as one text, each followed by ";", in the order the folder gives them.
inline std::string FolderListing(const std::string& folder) {
  std::string names;
  DirIterator entries;
  for (bool more = entries.Open(folder.c_str(), "*"); more; more = entries.NextMatch())
    names += std::string(entries.Name()) + ";";
  return names;
}

// The user's caches folder, where temporary files go.
inline std::string CachesFolderPath() {
  char folder[kPathSize];
  return GetCachesFolder(folder) ? folder : "";
}

}  // namespace tarvel::test
