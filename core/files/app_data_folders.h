#pragma once

#include "core/files/path.h"

// Folders under the program's application-data area, and folder paths made with their parents.
// Folders made here are private to the user (mode 0700). Stateless; any thread may call these.

// out = the application-data folder (GetAppSupportFolder) joined with `name`, made when missing;
// an existing folder is no error and other failures are ignored (callers find out when they use
// the folder). False, and `out` empty, when there is no application-data folder (no home folder
// is known) or the path does not fit.
[[nodiscard]] bool MakeAppDataSubfolder(const char* name, char (&out)[kPathSize]);

// Makes the folder `path` and its missing parents. The parent is the text up to the last "/" or
// "\" within the first 259 characters ("/" when that is the leading one, none when there is no
// separator). True only when this call made `path` itself: false when it already existed or could
// not be made.
[[nodiscard]] bool CreateFolderPath(const char* path);
