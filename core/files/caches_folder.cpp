#include "core/files/caches_folder.h"

#include <unistd.h>

#include "core/files/app_data_folders.h"
#include "core/files/path.h"
#include "platform/system/reachability.h"
#include "platform/system/standard_folders.h"

void GetCachesFolder(char* out) {
  if (!sys::SearchPathForDirectory(sys::kCachesDirectory, out, kPathSize)) {
    char home[kPathSize];
    if (!sys::GetHomeFolder(home, sizeof home)) {
      out[0] = 0;  // no home: no folder rather than one relative to the working folder
      return;
    }
    PathJoin(out, home, "Library/Caches", "");
  }
  if (access(out, F_OK) != 0 && !sys::IsPathReachable(out))
    (void)CreateFolderPath(out);  // a failure shows when the folder is used
}
