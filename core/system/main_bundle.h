#pragma once

#include <cstddef>

#include "core/files/path.h"
#include "core/text/long_string.h"

// Where the running program and other applications live. The program's "bundle" is its install
// prefix (platform/system/bundle.h). An application of the maker installed for the user is a
// folder "<applications folder>/<name>" that holds its executable "<name>". Stateless; any thread.

// The local applications folder used when the system names none.
inline constexpr char kDefaultApplicationsFolder[] = "/Applications";

// File URLs ("file://...", folders ending in "/") of the bundle, the executable and the resources
// folder. False (and an empty URL) when the path is unknown.
bool GetBundlePath(LLongString* url);
bool GetExecutablePath(LLongString* url);
bool GetResourcesFolderUrl(LLongString* url);

// The resources folder as a path in `out` (`size` bytes; empty when unknown).
void GetResourcesFolderPath(char* out, size_t size);
// The bundle folder as a path in `out` (empty when unknown or too long).
void GetBundleFolderPath(char (&out)[kPathSize]);

// The machine's applications folder: "/Applications" (there is no other local one here).
void GetApplicationsFolder(char (&out)[kPathSize]);
// Whether the folder holding the bundle lies inside the user's applications folder
// (GetUserApplicationsFolder) or the machine's.
bool IsInApplicationsFolder();

// Whether `path` is an application: an executable regular file, or a folder holding an executable
// file named like the folder.
bool IsApplicationBundle(const char* path);
// The file to execute for the application at `path`: "<path>/<name of path>" for a folder, else
// the path itself. False, and `out` empty, for an empty path or one that does not fit.
[[nodiscard]] bool GetApplicationExecutable(char (&out)[kPathSize], const char* path);

// Looks for the application `bundleFileName`: first in the user's applications folder, where it
// must be an application (IsApplicationBundle), then in the machine's, where anything of that name
// counts. True when found; `out` holds the last candidate path either way (empty when it does not
// fit).
[[nodiscard]] bool GetApplicationsFolderPath(char (&out)[kPathSize], const char* bundleFileName);
