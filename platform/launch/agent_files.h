#pragma once

#include <string>

namespace launch {

// File helpers of the service manager stand-in. Any thread.

// Makes `folder` and its missing parents (new ones private).
bool MakeFolders(const std::string& folder);
// The folder part of `path` (empty without a slash).
std::string FolderOf(const std::string& path);
// Writes `text` as the file `path` (mode 0600) through a temporary file beside it and a rename,
// so the file is always either the old one or the new one, whole.
bool WriteFileReplacing(const std::string& path, const std::string& text);

}  // namespace launch
