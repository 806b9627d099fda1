/*
 * Keeps a record's bookmarks as a linked list and converts it to and from a section of the key
 * file, three keys to a bookmark: position, creation date and description. Load and Save number
 * entries from 1 and keep the list order, while Add and Remove change only memory and set the
 * record's modified mark. Nothing is read or written while the record has no path.
 */
#include "dictation/record/bookmark_list.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/settings/ini_file.h"
#include "core/settings/ini_section_snapshot.h"
#include "core/text/short_string.h"
#include "core/time/date_text.h"
#include "core/time/date_time.h"
#include "core/time/time_text.h"
#include "dictation/record/dictation.h"

namespace {

// The default that tells a missing entry from an empty one.
constexpr char kMissing[] = "\x7f";

// Index 3 gives "bookmark3" for the position and, with the suffix "data", "bookmark3data" for the
// description.
void EntryKey(char* out, size_t size, int index, const char* suffix) {
  snprintf(out, size, "bookmark%d%s", index, suffix);
}

}  // namespace

void BookmarkList::Load() {
  nodes_.Clear();
  const char* datPath = record_->path;
  if (!*datPath)
    return;
  const IniSectionSnapshot section(datPath, kSection);
  const int count = std::clamp(section.GetInt("count", 0), 0, kMaxEntries);
  // Nodes are linked at the tail to keep the file's order; Add would reverse it and mark the
  // record modified.
  BookmarkNode** tail = &nodes_.head;
  for (int i : section.KeyNumbers("bookmark", 1, count)) {
    char key[48];
    char value[IniFile::kValueSize];
    char time[IniFile::kValueSize];
    char date[IniFile::kValueSize];
    EntryKey(key, sizeof key, i, "");
    section.GetString(key, kMissing, time);
    EntryKey(key, sizeof key, i, "createdate");
    section.GetString(key, kMissing, date);
    EntryKey(key, sizeof key, i, "data");
    section.GetString(key, kMissing, value);
    bool hasTime = strcmp(time, kMissing) != 0;
    bool hasDate = strcmp(date, kMissing) != 0;
    bool hasData = strcmp(value, kMissing) != 0;
    if (!hasTime && !hasDate && !hasData)
      continue;  // a count above the entries that are there
    auto* node = new BookmarkNode;
    // One key of the three is enough for a bookmark; the missing ones are parsed or copied as
    // empty text.
    node->position = ParseTimeText(hasTime ? time : "");
    ParseDateTime(node->created, hasDate ? date : "");
    CopyBounded(node->description, hasData ? value : "", sizeof node->description);
    *tail = node;
    tail = &node->next;
  }
}

void BookmarkList::Save() {
  const char* datPath = record_->path;
  if (!*datPath)
    return;
  // Entries are renumbered from 1 below, so without this a shortened list would leave the old
  // higher numbers behind.
  IniFile::WriteString(datPath, kSection, nullptr, nullptr);  // drops the stale entries
  int count = 0;
  for (BookmarkNode* node = nodes_.head; node; node = node->next) {
    ++count;
    char key[48];
    LShortString text;
    FormatTimeMs(node->position, text);
    EntryKey(key, sizeof key, count, "");
    IniFile::WriteString(datPath, kSection, key, text);
    LShortString date;
    LShortString time;
    FormatDateTime(node->created, date, time);
    text.Clear();
    // With no date text the entry is written empty, so a time never stands there alone.
    if (!date.IsEmpty()) {
      text.Copy(date);
      text.Append(" ");
      text.Append(time);
    }
    EntryKey(key, sizeof key, count, "createdate");
    IniFile::WriteString(datPath, kSection, key, text);
    EntryKey(key, sizeof key, count, "data");
    IniFile::WriteString(datPath, kSection, key, node->description);
  }
  // Load reads no entry numbered above this, so it has to match the last number written.
  IniFile::WriteInt(datPath, kSection, "count", count);
}

void BookmarkList::Add(int64_t positionMs, time_t created, const char* description) {
  auto* node = new BookmarkNode;
  node->position = positionMs;
  node->created = created;
  // A description longer than the field is cut to fit.
  CopyBounded(node->description, description, sizeof node->description);
  nodes_.PushFront(node);
  record_->modified = 1;
}

// The pointer is only compared until it is found; for a node not in the list nothing is freed and
// the modified mark stays as it was.
void BookmarkList::Remove(BookmarkNode* node) {
  for (BookmarkNode** link = &nodes_.head; *link; link = &(*link)->next) {
    if (*link != node)
      continue;
    *link = node->next;
    delete node;
    record_->modified = 1;
    return;
  }
}
