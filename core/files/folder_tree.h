#pragma once

#include <sys/types.h>

// Recursive operations on folder trees. None of them follows a symbolic link: a link inside a tree
// is removed as a link, never entered, copied or changed through. Entry paths are 260-byte paths;
// an entry whose path would not fit is left alone (so a delete of its folder then fails).
// Stateless; any thread may call these.

// Deletes the folder `path` with everything in it. True when the folder itself is gone; false for
// an empty path or when something could not be deleted.
[[nodiscard]] bool DeleteFolderRecursive(const char* path);
// The same; kept as the name under which callers delete trees that may hold locked files (there is
// no per-file lock flag to clear on Linux).
[[nodiscard]] bool DeleteFolderTree(const char* path);
// Deletes every entry of the folder that is not a folder, then the folder. True when the folder is
// gone (false when sub-folders kept it).
[[nodiscard]] bool DeleteFolderContentsAndFolder(const char* path);

// Copies the folder tree `source` into `destination` (made with its parents when missing),
// replacing files that exist there. Only folders and regular files are copied. Does nothing unless
// the source is a folder and the destination is or can become one.
void CopyFolderTreeOverwrite(const char* source, const char* destination);
// As CopyFolderTreeOverwrite, but a file already at the destination is replaced only when
// IsRefreshedDataFile accepts its path relative to `root` (the source path without the root and the
// "/" after it); the user's other files are kept. The files it copies get `fileMode`.
void CopyFolderTree(const char* root, const char* source, const char* destination, mode_t fileMode);

// Opens `path` to everyone (mode 0777), and for a folder everything below it too.
void ChmodTreeWorldWritable(const char* path);
