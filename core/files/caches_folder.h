#pragma once

// Writes the user's caches folder into `out` (kPathSize, 260 bytes): the system's caches folder
// ($XDG_CACHE_HOME, else ~/.cache), else the home folder joined with "Library/Caches". Made (mode
// 0700) when it is not there. Stateless; any thread may call it.
void GetCachesFolder(char* out);
