#pragma once

#include <cstdint>

#include "core/files/path.h"
#include "core/text/containers.h"

// One entry of the store's file-type list.
struct StoreFileType {
  char name[kPathSize] = {};       // the list's sort key: the extension without its dot
  char extension[kPathSize] = {};  // with its dot, lower case
  uint32_t kind = 0;               // kFileKindAudio or kFileKindVideo
};

inline constexpr uint32_t kFileKindAudio = 0;
inline constexpr uint32_t kFileKindVideo = 1;

// The dictation store's folders: filled once by the application at start-up, before any record is
// made or loaded, and read from any thread afterwards. An empty folder means "not set".
struct StoreSettings {
  char dataRoot[kPathSize] = {};       // parent of the queue folders
  char currentFolder[kPathSize] = {};  // records being worked on
  char oldFolder[kPathSize] = {};      // records that are done
  char otherFolder[kPathSize] = {};

  // The types the store loads, sorted by name: the video extensions, then the audio ones not
  // listed already. Filled by BuildFileTypes.
  LVector<StoreFileType> fileTypes;

  // The one object of the program.
  static StoreSettings& Instance();

  // Fills the file-type list; false when the memory was refused.
  [[nodiscard]] bool BuildFileTypes();
  // The entry of `extension` (with its dot, any case), or null.
  const StoreFileType* FindType(const char* extension) const;
  // True when the extension is in the list (any case).
  bool IsSupportedType(const char* extension) const { return FindType(extension) != nullptr; }
  // Copies the list into `out`; without `all`, video types and extended types are left out.
  [[nodiscard]] bool CopyFileTypes(LVector<StoreFileType>& out, bool all) const;
  // True for a listed extension that is none of ".aif", ".aiff", ".dct", ".mp3", ".wav", ".wma".
  bool IsExtendedType(const char* extension) const;
};

// Folder modes of MoveToFolder and LoadFromFolder.
inline constexpr int kCurrentFolderMode = 0;
inline constexpr int kOldFolderMode = 1;

// The folder of `mode`, or null for any other mode.
const char* StoreFolderForMode(int mode);
