#pragma once

#include "core/files/path.h"

// The user's standard folders and the program's own data folders. Each function writes a path into
// a caller's buffer of kPathSize (260) bytes and returns false, leaving it empty, when there is no
// such folder or its path does not fit (a cut path would name another folder). Folders that the
// program makes for itself are private (0700); only GetSharedSubfolder makes a folder that other
// accounts may write. Stateless; any thread may call these.

// The folder of kind `directoryId` (the ids of platform/system/standard_folders.h) as the system
// names it. When the system names none, the home folder joined with `fallback`, created (with its
// missing parents) when it is not there yet.
[[nodiscard]] bool GetStandardFolderPath(char (&out)[kPathSize],
                                         int directoryId,
                                         const char* fallback);

// The user's documents folder (id 9, fallback "Documents").
[[nodiscard]] bool GetDocumentsFolder(char (&out)[kPathSize]);
// The user's music folder (id 18, fallback "Music").
[[nodiscard]] bool GetMusicFolderPath(char (&out)[kPathSize]);
// The user's downloads folder (id 15, fallback "Downloads").
[[nodiscard]] bool GetDownloadsFolderPath(char (&out)[kPathSize]);

// The program's application-data folder: the application-support folder (id 14, on Linux
// $XDG_DATA_HOME) joined with "Tarvel". Made on every call when missing, parents included; an
// existing folder is no error.
[[nodiscard]] bool GetAppSupportFolder(char (&out)[kPathSize]);

// The shared folder `name` under the "Shared" application-data folder, for data that every account
// of the machine uses (for example "Current"). When missing it is made and opened to everyone
// (world-writable, links below it left alone).
[[nodiscard]] bool GetSharedSubfolder(const char* name, char (&out)[kPathSize]);
