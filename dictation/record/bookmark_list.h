#pragma once

#include <cstdint>
#include <ctime>

#include "core/files/path.h"
#include "core/text/containers.h"

class Dictation;

// One bookmark: a position in the record's audio with its creation date and description.
struct BookmarkNode {
  BookmarkNode* next = nullptr;
  int64_t position = 0;  // milliseconds
  time_t created = 0;
  char description[kPathSize] = {};
};

// The bookmarks of one record, in key-file order ([bookmark] count, bookmark<i>, i from 1). New
// bookmarks go to the head. Owned by its record; the record's thread.
class BookmarkList {
 public:
  static constexpr char kSection[] = "bookmark";
  // The most entries a key file's count may announce; more are not read.
  static constexpr int kMaxEntries = 10000;

  explicit BookmarkList(Dictation* record) : record_(record) {}
  BookmarkList(const BookmarkList&) = delete;
  BookmarkList& operator=(const BookmarkList&) = delete;

  BookmarkNode* head() const { return nodes_.head; }

  // Replaces the list with the key file's.
  void Load();
  // Writes entries 1 .. n in list order and the count; stale entries of a longer list go.
  void Save();
  void Clear() { nodes_.Clear(); }
  // Puts a new bookmark at the head.
  void Add(int64_t positionMs, time_t created, const char* description);
  // Unlinks and frees the node when it is in the list; the record is marked modified.
  void Remove(BookmarkNode* node);

 private:
  LList<BookmarkNode> nodes_;
  Dictation* record_;
};
