#pragma once

#include "core/files/path.h"

// Writes the user's caches folder into `out`: the system's caches folder ($XDG_CACHE_HOME, else
// ~/.cache), else the home folder joined with "Library/Caches". Made (mode 0700) when it is not
// there. False, and `out` empty, when there is no such folder or its path does not fit.
// Stateless; any thread may call it.
[[nodiscard]] bool GetCachesFolder(char (&out)[kPathSize]);
