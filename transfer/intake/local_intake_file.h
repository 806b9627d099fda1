#pragma once

#include <string>

#include "core/files/path.h"

// Where a fetched or moved dictation waits in the user's Caches folder for the load queue. The
// name comes from a folder or a server, so it is made safe first (no separators, control bytes or
// leading dots); the file is created exclusively (mode 0600) so that a same-named file from
// another source never overwrites one not yet loaded: when the name is taken, the first free
// "<title>-2<ext>", "<title>-3<ext>", ... is used. Stateless; any thread.
//
// True with the new empty file's path in `out`; false (nothing created) when the name has nothing
// safe left, there is no Caches folder or no free name fits. A path too long to be used is never
// cut: it is logged, errno is ENAMETOOLONG and `unfit` (when given) gets it whole.
[[nodiscard]] bool CreateLocalIntakeFile(const char* sourceName,
                                         char (&out)[kPathSize],
                                         std::string* unfit = nullptr);
// The same in `folder`.
[[nodiscard]] bool CreateLocalIntakeFileIn(const char* folder,
                                           const char* sourceName,
                                           char (&out)[kPathSize],
                                           std::string* unfit = nullptr);
