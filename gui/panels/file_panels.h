#pragma once

#include <string>
#include <vector>

#include "core/files/path.h"

namespace appkit {
class View;
}

// The standard file dialogs, each run application-modal over the window of `owner` (null: no
// owner). Folder and path buffers are kPathSize (260) bytes of UTF-8; a chosen path that does not
// fit is refused with a message rather than cut (a cut path names another file). A panel closed
// with Cancel returns false and leaves the buffers alone (the save panel's folder may already
// hold the given path's folder). Filters are in the double-zero form of file_filter.h. Main thread.

// Chooses one folder. Starts in `preferredStart` when it exists, else in `folder` when it exists,
// else in the user's documents folder. `prompt` null: "Choose".
bool ChooseFolderPanel(appkit::View* owner,
                       char (&folder)[kPathSize],
                       const char* title,
                       bool canCreateFolders,
                       const char* prompt,
                       const char* preferredStart);

// Chooses one or more files (and folders when `canChooseFolders`). On success `paths` holds every
// chosen path and `folder` the first one's folder ("/" for a file in the root); `group` (may be
// null) is the 1-based group of the "Enable:" pop-up, in and out.
bool OpenFilePanelWithFolders(appkit::View* owner,
                              std::vector<std::string>& paths,
                              const char* title,
                              char (&folder)[kPathSize],
                              const char* defaultExtension,
                              const char* filter,
                              const char* prompt,
                              int* group,
                              bool canChooseFolders);
bool OpenFilePanel(appkit::View* owner,
                   std::vector<std::string>& paths,
                   const char* title,
                   char (&folder)[kPathSize],
                   const char* defaultExtension,
                   const char* filter,
                   const char* prompt,
                   int* group);

// Chooses one file (no folders): OpenFilePanel with single selection. On success `path` holds
// the chosen path and `folder` its folder.
bool OpenSingleFilePanel(appkit::View* owner,
                         char (&path)[kPathSize],
                         const char* title,
                         char (&folder)[kPathSize],
                         const char* filter,
                         const char* defaultExtension,
                         const char* prompt,
                         int* group);

// Asks where to save. The name field proposes the path's file title (or "Untitled") with the
// default extension; a chosen name without it, or with another one while one type at most is
// allowed, is questioned (repeat, cancel or keep it). On success `path` holds the chosen path and
// `folder` its folder; `group` (may be null) gets the "Format:" pop-up's group (0 without one).
bool SaveFilePanel(appkit::View* owner,
                   char (&path)[kPathSize],
                   const char* title,
                   char (&folder)[kPathSize],
                   const char* filter,
                   const char* defaultExtension,
                   int* group);

// SaveFilePanel without a filter, starting in the path's folder when it exists, else in the
// user's Desktop folder.
bool ChooseSavePath(appkit::View* owner,
                    char (&path)[kPathSize],
                    const char* title,
                    const char* defaultExtension);

// SaveFilePanel with the group -1 (none chosen in advance, none reported).
bool SaveFilePanelNoTypeIndex(appkit::View* owner,
                              char (&path)[kPathSize],
                              const char* title,
                              char (&folder)[kPathSize],
                              const char* filter,
                              const char* defaultExtension);
// ChooseFolderPanel with folder creation allowed, the default prompt and no preferred start.
bool ChooseFolderSimple(appkit::View* owner, char (&folder)[kPathSize], const char* title);

// The main executable's path; false (and empty) when it is unknown or does not fit.
bool GetExecutablePathBuffer(char (&out)[kPathSize]);
