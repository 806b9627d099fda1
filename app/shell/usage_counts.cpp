#include "app/shell/usage_counts.h"

#include <unistd.h>

#include "core/files/caches_folder.h"
#include "core/files/path.h"

void UsageCounts::DeleteFile() {
  char folder[kPathSize];
  char path[kPathSize];
  if (GetCachesFolder(folder) && PathJoin(path, folder, kFileName, ""))
    unlink(path);  // a missing file is the state wanted
}
