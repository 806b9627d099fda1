#pragma once

#include "core/files/path.h"

// Finding installed components. Codecs, archivers and tools that the program does not carry live
// either on the system already (system_components.h: Debian's libraries and the program's own
// stand-ins) or in the user's components folder "<application support>/Orvanto/Components", where
// downloads unpack them (component_install.h). A component in that folder is a file or a folder
// named by its component name or by the file name of the rules below. Stateless; any thread.
// Paths are 260-byte buffers.

inline constexpr char kComponentsMakerFolder[] = "Orvanto";
inline constexpr char kComponentsFolderName[] = "Components";
inline constexpr char kUnzipToolPath[] = "/usr/bin/unzip";
// Where the program's resources keep components to install from:
// "<resources>/resources/components".
inline constexpr char kResourceComponentsSubfolder[] = "resources/components";

// True when the component `name` is installed; the path of its main file is then in `out`. When
// not, `out` holds where it would be (or the components folder when that does not exist). Names
// that are not plain file names are never installed.
// A path that does not fit counts as not installed, with `out` empty.
[[nodiscard]] bool GetComponentPath(const char* name, char (&out)[kPathSize]);
// The same operation under its second name.
[[nodiscard]] bool GetComponentPathForward(const char* name, char (&out)[kPathSize]);

// The components folder, made with its missing parents; true when it exists (false, and `out`
// empty, when its path does not fit).
[[nodiscard]] bool GetComponentsFolder(char (&out)[kPathSize]);
// The components folder of the program's resources; false, and `out` empty, when unknown or too
// long.
[[nodiscard]] bool GetResourceComponentsFolder(char (&out)[kPathSize]);
// The user's applications folder ("~/Applications"), made when missing; false, and `out` empty,
// when unknown or too long.
[[nodiscard]] bool GetUserApplicationsFolder(char (&out)[kPathSize]);

// The file name under which an archive of the component `name` is installed in the components
// folder: a few components carry a file extension, the others are named as they are. `name` is
// a checked file name (CheckFileName), so it fits.
void GetComponentFileName(const char* name, char (&out)[kPathSize]);

// True when the folder cannot be opened or holds no entry besides ".", ".." and "__MACOSX" names.
bool IsFolderEmptyOrMissing(const char* folder);
// The number of files in the tree below `folder` that lack any of the three execute bits. Links
// are not followed.
int CountNonExecutableFiles(const char* folder);
// Downloads carry no quarantine mark on this system: nothing to remove.
void ClearQuarantine(const char* path);
