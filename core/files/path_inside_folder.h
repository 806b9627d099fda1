#pragma once

// True when `path` is `folder` or lies inside it. The path's real location counts: symbolic links
// and ".." are resolved by the file system, then the device and inode of the path and of each of
// its parents are compared with the folder's, up to the root. Trailing parts of the path that do
// not exist yet are allowed (a file about to be made), except ".." among them, which gives false.
// False when the folder does not exist. Any thread.
bool IsPathInsideFolder(const char* path, const char* folder);
