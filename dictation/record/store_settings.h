#pragma once

#include <cstdint>

#include "core/files/path.h"
#include "core/text/containers.h"

// One entry of the store's file-type list.
struct StoreFileType {
  StoreFileType* next = nullptr;
  char name[kPathSize] = {};       // the list's sort key: the extension without its dot, upper case
  char extension[kPathSize] = {};  // with its dot, as in the type tables (lower case)
  uint32_t kind = 0;               // kFileKindAudio or kFileKindVideo
};

inline constexpr uint32_t kFileKindAudio = 0;
inline constexpr uint32_t kFileKindVideo = 1;

// The file-type list: singly linked, owning its nodes, kept sorted by name in byte order; equal
// names keep their order of insertion.
class NameList : public LList<StoreFileType> {
 public:
  // Links `node` (the list takes it) before the first node whose name compares greater.
  void InsertSorted(StoreFileType* node);

  class Iterator {
   public:
    explicit Iterator(const StoreFileType* node) : node_(node) {}
    const StoreFileType& operator*() const { return *node_; }
    Iterator& operator++() {
      node_ = node_->next;
      return *this;
    }
    bool operator!=(const Iterator& other) const { return node_ != other.node_; }

   private:
    const StoreFileType* node_;
  };
  Iterator begin() const { return Iterator(head); }
  Iterator end() const { return Iterator(nullptr); }
};

// The dictation store's folders: filled once by the application at start-up, before any record is
// made or loaded, and read from any thread afterwards. An empty folder means "not set".
struct StoreSettings {
  char dataRoot[kPathSize] = {};       // parent of the queue folders
  char currentFolder[kPathSize] = {};  // records being worked on
  char oldFolder[kPathSize] = {};      // records that are done
  char otherFolder[kPathSize] = {};

  // The types the store loads, sorted by name: the video extensions (kind video), the audio ones
  // not listed already (kind audio), then ".ra", ".ram" and ".rm" once more (".ram" and ".rm" of
  // kind video), so that those three are listed twice. Filled by Init.
  NameList fileTypes;

  // The one object of the program.
  static StoreSettings& Instance();

  StoreSettings() = default;
  StoreSettings(const StoreSettings&) = delete;
  StoreSettings& operator=(const StoreSettings&) = delete;
  ~StoreSettings() { fileTypes.Clear(); }

  // Once at start-up: empties the four folders and fills the file-type list.
  void Init();
  // Empties the file-type list and fills it again (Init's second step, for the folders' sake
  // usable on its own).
  void BuildFileTypes();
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
