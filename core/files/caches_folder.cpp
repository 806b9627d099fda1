#include "core/files/caches_folder.h"

#include <unistd.h>

#include "core/files/app_data_folders.h"
#include "core/files/path.h"
#include "platform/system/reachability.h"
#include "platform/system/standard_folders.h"

bool GetCachesFolder(char (&out)[kPathSize]) {
  if (!sys::SearchPathForDirectory(sys::kCachesDirectory, out, sizeof out)) {
    out[0] = 0;
    char home[kPathSize];
    // No home: no folder rather than one relative to the working folder.
    if (!sys::GetHomeFolder(home, sizeof home))
      return false;
    if (!PathJoin(out, home, "Library/Caches", "")) {
      out[0] = 0;
      return false;
    }
  }
  if (access(out, F_OK) != 0 && !sys::IsPathReachable(out))
    (void)CreateFolderPath(out);  // a failure shows when the folder is used
  return true;
}
