#pragma once

#include <cstddef>

namespace sys {

// The user's standard folders, found the way the desktop finds them: the home folder from HOME,
// application data and caches from the XDG base directories, documents, downloads and music from
// the XDG user-dirs file. The directory ids are the numbers the rest of the program stores and
// passes around. Nothing here creates a folder; callers decide what to make. Stateless apart from
// the environment it reads; any thread may call it.

// Directory ids understood by SearchPathForDirectory.
inline constexpr int kApplicationDirectory = 1;          // ~/Applications
inline constexpr int kDocumentDirectory = 9;             // XDG_DOCUMENTS_DIR
inline constexpr int kCachesDirectory = 13;              // $XDG_CACHE_HOME, else ~/.cache
inline constexpr int kApplicationSupportDirectory = 14;  // $XDG_DATA_HOME, else ~/.local/share
inline constexpr int kDownloadsDirectory = 15;           // XDG_DOWNLOAD_DIR
inline constexpr int kMusicDirectory = 18;               // XDG_MUSIC_DIR

// Writes the user's home folder into `out` (`size` bytes): $HOME when it is an absolute path, else
// the password database's entry for the user. False (and an empty `out`) when neither is known or
// the path does not fit.
bool GetHomeFolder(char* out, size_t size);

// Writes the absolute path of the folder of kind `directoryId` for the current user into `out`
// (`size` bytes), without a trailing "/". False, with an empty `out`, when the system names no such
// folder (an unknown id, or a user-dirs entry that is missing) or when it does not fit.
[[nodiscard]] bool SearchPathForDirectory(int directoryId, char* out, size_t size);

}  // namespace sys
