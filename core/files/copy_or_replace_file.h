#pragma once

#include <sys/types.h>

// Copies the regular file `source` to `destination`, data, permissions, modification time and
// extended attributes, replacing a file already there. The copy is made beside the destination and
// renamed over it, so the old destination stays whole until the new one is complete. A source that
// is a symbolic link is not followed (and not copied). True when the destination now holds the
// copy. Any thread may call it.
[[nodiscard]] bool CopyOrReplaceFile(const char* source, const char* destination);
// The same, but the copy gets the permission bits `mode` whatever the source's are: for data that
// the program takes in from elsewhere and keeps as its own.
[[nodiscard]] bool CopyOrReplaceFileWithMode(const char* source,
                                             const char* destination,
                                             mode_t mode);
