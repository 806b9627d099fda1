#pragma once

// The user's standard folders and the program's own data folders. Each function writes a path into
// a caller's buffer of kPathSize (260) bytes and cuts it silently to fit. Folders that the program
// makes for itself are private (0700); only GetSharedSubfolder makes a folder that other accounts
// may write. Stateless; any thread may call these.

// The folder of kind `directoryId` (the ids of platform/system/standard_folders.h) as the system
// names it. When the system names none, the home folder joined with `fallback`, created (with its
// missing parents) when it is not there yet.
void GetStandardFolderPath(char* out, int directoryId, const char* fallback);

// The user's documents folder (id 9, fallback "Documents").
void GetDocumentsFolder(char* out);
// The user's music folder (id 18, fallback "Music").
void GetMusicFolderPath(char* out);
// The user's downloads folder (id 15, fallback "Downloads").
void GetDownloadsFolderPath(char* out);

// The program's application-data folder: the application-support folder (id 14, on Linux
// $XDG_DATA_HOME) joined with "Tarvel". Made on every call when missing, parents included; an
// existing folder is no error.
void GetAppSupportFolder(char* out);

// The shared folder `name` under the "Shared" application-data folder, for data that every account
// of the machine uses (for example "Current"). When missing it is made and opened to everyone
// (world-writable, links below it left alone).
void GetSharedSubfolder(const char* name, char* out);
