/*
 * Looks a relative path up in a fixed table of folder and file pairs; only an exact,
 * case-sensitive match counts.
 */
#include "core/files/refreshed_data_file.h"

#include <cstring>

namespace {

struct RefreshedFile {
  const char* folder;
  const char* file;
};

constexpr RefreshedFile kRefreshedFiles[] = {
    {"Status", "Template.doc"},
    {"Current", "Welcome.wav"},
    {"Current", "Welcome.dat"},
};

}  // namespace

bool IsRefreshedDataFile(const char* relativePath) {
  if (!relativePath)
    return false;
  for (const RefreshedFile& row : kRefreshedFiles) {
    size_t folderLength = strlen(row.folder);
    // The prefix test comes first: once it matches, index folderLength is at most the terminator,
    // so reading it stays in bounds.
    if (strncmp(relativePath, row.folder, folderLength) == 0 && relativePath[folderLength] == '/' &&
        strcmp(relativePath + folderLength + 1, row.file) == 0)
      return true;
  }
  return false;
}
