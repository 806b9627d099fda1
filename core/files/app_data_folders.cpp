#include "core/files/app_data_folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "core/files/app_folders.h"
#include "core/files/path.h"
#include "platform/system/reachability.h"

namespace {

// Folders of ours are private: nobody else may read or write the program's data.
constexpr mode_t kPrivateFolderMode = 0700;

bool IsPresent(const char* path) {
  return access(path, F_OK) == 0 || sys::IsPathReachable(path);
}

}  // namespace

bool MakeAppDataSubfolder(const char* name, char (&out)[kPathSize]) {
  out[0] = 0;
  char appData[kPathSize];
  // No home to put it in: no folder rather than one in the working folder.
  if (!GetAppSupportFolder(appData))
    return false;
  if (!PathJoin(out, appData, name ? name : "", "")) {
    out[0] = 0;
    return false;
  }
  mkdir(out, kPrivateFolderMode);
  return true;
}

bool CreateFolderPath(const char* path) {
  if (!path || !path[0])
    return false;
  char parent[kPathSize];
  const size_t looked = strnlen(path, kPathMaxChars);
  size_t separator = looked;
  for (size_t i = looked; i > 0; --i) {
    if (IsPathSeparator(path[i - 1])) {
      separator = i - 1;
      break;
    }
  }
  if (separator == looked) {
    parent[0] = 0;
  } else if (separator == 0) {
    strcpy(parent, path[0] == '/' ? "/" : "");
  } else {
    memcpy(parent, path, separator);
    parent[separator] = 0;
  }
  if (parent[0] && !IsPresent(parent) && !CreateFolderPath(parent))
    return false;
  return mkdir(path, kPrivateFolderMode) == 0;
}
