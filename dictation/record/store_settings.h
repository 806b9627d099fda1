#pragma once

#include "core/files/path.h"

// The dictation store's folders: filled once by the application at start-up, before any record is
// made or loaded, and read from any thread afterwards. An empty folder means "not set".
struct StoreSettings {
  char dataRoot[kPathSize] = {};       // parent of the queue folders
  char currentFolder[kPathSize] = {};  // records being worked on
  char oldFolder[kPathSize] = {};      // records that are done
  char otherFolder[kPathSize] = {};

  // The one object of the program.
  static StoreSettings& Instance();
};

// Folder modes of MoveToFolder and LoadFromFolder.
inline constexpr int kCurrentFolderMode = 0;
inline constexpr int kOldFolderMode = 1;

// The folder of `mode`, or null for any other mode.
const char* StoreFolderForMode(int mode);
