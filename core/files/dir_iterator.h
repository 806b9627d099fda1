#pragma once

#include <dirent.h>

#include <cstddef>

#include "core/text/short_string.h"

// One pass over the entries of one folder, reporting those that Accept lets through. DirIterator
// itself reports the names that match its wildcard pattern, compared in ASCII lower case (*.txt
// finds A.TXT), and never ".", ".." or names beginning with "__MACOSX". Owned by its caller and
// used by one thread at a time; the destructor closes the folder.
//
//   DirIterator it;
//   for (bool more = it.Open(folder, "*.dat"); more; more = it.NextMatch()) Use(it.Name());
class DirIterator {
 public:
  static constexpr size_t kNameSize = 1024;

  DirIterator() = default;
  DirIterator(const DirIterator&) = delete;
  DirIterator& operator=(const DirIterator&) = delete;
  virtual ~DirIterator();

  // Opens `folder` (closing a previous one) and moves to the first accepted entry. False when the
  // folder does not exist, is not a folder, cannot be read, or holds no accepted entry.
  [[nodiscard]] bool Open(const char* folder, const char* pattern);
  // For the path of a regular file: its folder with the file's name as the pattern. Otherwise the
  // path itself with the pattern "*".
  [[nodiscard]] bool OpenPath(const char* path);
  // Moves to the next entry, accepted or not; at the end closes the folder and returns false.
  bool Next();
  // Next until Accept takes an entry or the entries end.
  bool NextMatch();
  void Close();

  // Whether the entry `name` is reported.
  virtual bool Accept(const char* name);

  // The current entry's name; empty when there is none.
  const char* Name() const { return name_; }
  // The current entry's kind as the folder reports it (DT_DIR, DT_REG, DT_LNK, DT_UNKNOWN ...).
  unsigned char Type() const { return type_; }
  const char* Folder() const { return folder_; }
  const char* Pattern() const { return pattern_; }

 protected:
  // Opens the folder's directory stream; null on failure.
  virtual DIR* OpenStream(const char* folder);

 private:
  DIR* dir_ = nullptr;
  char name_[kNameSize + 1] = {};
  unsigned char type_ = DT_UNKNOWN;
  LShortString folder_;
  LShortString pattern_;
};

// The iterator under the tree operations: accepts every entry, "." and ".." included (callers skip
// those), and refuses to open a folder through a symbolic link, so a walk never leaves its tree.
class FileWalkIterator : public DirIterator {
 public:
  bool Accept(const char* name) override;

 protected:
  DIR* OpenStream(const char* folder) override;
};
