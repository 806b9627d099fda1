/*
 * Keeps the parsed sections of one INI file in step with the file on disk. A read goes through
 * ReloadIfChanged, which compares stamps, parses again when they differ and replays the pending
 * changes. A write goes through Change, which edits the sections in memory and queues the edit,
 * and then Rewrite, which rereads the file under the lock, replays the queue and replaces the
 * file. The queue is replayed in the order it was filled, so its order is part of the result.
 */
#include "core/settings/ini_file_record.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/files/buffered_file.h"
#include "core/files/fd_io.h"
#include "core/files/replacement_file.h"
#include "core/files/stable_file_lock.h"
#include "core/text/pointers.h"
#include "core/text/short_string.h"
#include "core/text/text_routines.h"

namespace {

// Walks to the null link at the end, so file order is kept and an empty list needs no special
// case.
template <typename Node>
void AppendNode(LList<Node>& list, Node* node) {
  Node** link = &list.head;
  while (*link)
    link = &(*link)->next;
  *link = node;
}

IniFileStamp StampOf(const struct stat& info) {
  IniFileStamp stamp;
  stamp.exists = true;
  stamp.device = info.st_dev;
  stamp.inode = info.st_ino;
  stamp.size = info.st_size;
  stamp.modifiedSeconds = info.st_mtim.tv_sec;
  stamp.modifiedNanoseconds = info.st_mtim.tv_nsec;
  return stamp;
}

// Any failure of stat, not just a missing file, gives the default stamp. Its `exists` is false, so
// it differs from the stamp of every file that is there.
IniFileStamp StatStamp(const char* path) {
  struct stat info;
  return stat(path, &info) == 0 ? StampOf(info) : IniFileStamp();
}

IniSection* FindSectionIn(const LList<IniSection>& sections, const char* name) {
  for (IniSection* section = sections.head; section; section = section->next) {
    if (strcasecmp(section->name, name) == 0)
      return section;
  }
  return nullptr;
}

// A "[name]" line that occurs twice in a file leads to the same section, so the keys of both parts
// end up in one list.
IniSection* FindOrAppendSection(LList<IniSection>& sections, const char* name) {
  if (IniSection* found = FindSectionIn(sections, name))
    return found;
  IniSection* section = new IniSection();
  CopyBounded(section->name, name, sizeof section->name);
  AppendNode(sections, section);
  return section;
}

IniKey* FindKey(const IniSection& section, const char* key) {
  for (IniKey* entry = section.keys.head; entry; entry = entry->next) {
    if (strcasecmp(entry->key, key) == 0)
      return entry;
  }
  return nullptr;
}

// The last value set wins but the key keeps its first position: "a=1", "b=2", "a=3" becomes a=3,
// b=2.
void SetKey(IniSection& section, const char* key, const char* value) {
  IniKey* entry = FindKey(section, key);
  if (!entry) {
    entry = new IniKey();
    CopyBounded(entry->key, key, sizeof entry->key);
    AppendNode(section.keys, entry);
  }
  CopyBounded(entry->value, value, sizeof entry->value);
}

// `link` points at the pointer that leads to the current node, so removing the head works like
// removing any other. After a removal it stays put, because it already leads to the successor. The
// walk goes on past the first match.
template <typename Node>
void RemoveNodeIf(LList<Node>& list, bool (*matches)(const Node&, const char*), const char* name) {
  for (Node** link = &list.head; *link;) {
    Node* node = *link;
    if (matches(*node, name)) {
      *link = node->next;
      delete node;
    } else {
      link = &node->next;
    }
  }
}

bool KeyNamed(const IniKey& entry, const char* name) {
  return strcasecmp(entry.key, name) == 0;
}

bool SectionNamed(const IniSection& section, const char* name) {
  return strcasecmp(section.name, name) == 0;
}

bool ChangeOfSection(const IniChange& change, const char* name) {
  return strcasecmp(change.section, name) == 0;
}

}  // namespace

IniFileRecord::IniFileRecord(const char* filePath) {
  CopyBounded(path, filePath, sizeof path);
}

IniSection* IniFileRecord::FindSection(const char* name) const {
  return FindSectionIn(sections, name);
}

const char* IniFileRecord::FindValue(const char* section, const char* key) const {
  IniSection* found = FindSection(section);
  IniKey* entry = found ? FindKey(*found, key) : nullptr;
  return entry ? entry->value : nullptr;
}

// Touches `sections` only, never `pending_`, so callers can walk the queue while applying it.
void IniFileRecord::ApplyOne(const IniChange& change) {
  switch (change.kind) {
    case IniChange::Kind::kSetKey:
      SetKey(*FindOrAppendSection(sections, change.section), change.key, change.value);
      break;
    case IniChange::Kind::kRemoveKey:
      RemoveNodeIf<IniKey>(FindOrAppendSection(sections, change.section)->keys, KeyNamed,
                           change.key);
      break;
    case IniChange::Kind::kRemoveSection:
      RemoveNodeIf<IniSection>(sections, SectionNamed, change.section);
      break;
  }
}

void IniFileRecord::Change(IniChange::Kind kind,
                           const char* section,
                           const char* key,
                           const char* value) {
  IniChange* change = new IniChange();
  change->kind = kind;
  CopyBounded(change->section, section, sizeof change->section);
  CopyBounded(change->key, key, sizeof change->key);
  CopyBounded(change->value, value, sizeof change->value);
  ApplyOne(*change);
  // What the new change overrides need not be kept, which bounds the list while writes fail.
  for (IniChange** link = &pending_.head; *link;) {
    IniChange* old = *link;
    // A queued section removal survives a later key change: on replay it must first drop the
    // section's old keys from the file, then the new key is set. Two sets of the same key leave
    // just the later one.
    bool overridden =
        ChangeOfSection(*old, change->section) &&
        (kind == IniChange::Kind::kRemoveSection ||
         (old->kind != IniChange::Kind::kRemoveSection && strcasecmp(old->key, change->key) == 0));
    if (overridden) {
      *link = old->next;
      delete old;
    } else {
      link = &old->next;
    }
  }
  // Queued only after the loop, since the new change would match its own section and key there and
  // be deleted.
  AppendNode(pending_, change);
}

void IniFileRecord::Parse(int fd, LList<IniSection>& into) {
  into.Clear();
  LPtr<BufferedFile> file(new BufferedFile());
  file->Attach(fd);
  char line[kLineSize];
  IniSection* current = nullptr;
  while (file->ReadLine(line, sizeof line)) {
    if (line[0] == '[') {
      char* close = strchr(line + 1, ']');
      if (close)
        *close = 0;
      // Text after the first "]" is dropped; without a "]" the rest of the line is the name.
      current = FindOrAppendSection(into, line + 1);
      continue;
    }
    // The first "=" splits the line, so "a=b=c" gives key "a" and value "b=c". Lines without one,
    // or before the first section, are skipped and so are not in the next rewrite. Blanks around
    // "=" stay part of the key or value.
    char* equals = strchr(line, '=');
    if (!current || !equals)
      continue;
    *equals = 0;
    SetKey(*current, line, equals + 1);
  }
}

bool IniFileRecord::ReadFile() {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd == -1) {
    // Only a file that is not there counts as empty. After any other error the cached sections and
    // stamp stay untouched.
    if (errno != ENOENT)
      return false;
    sections.Clear();
    stamp = IniFileStamp();
    return true;
  }
  // Taken from the open descriptor before parsing, so a write during the read leaves an older
  // stamp and the next check reads again.
  struct stat info;
  if (fstat(fd, &info) != 0) {
    close(fd);
    return false;
  }
  Parse(fd, sections);
  close(fd);
  stamp = StampOf(info);
  return true;
}

void IniFileRecord::ReloadIfChanged() {
  IniFileStamp now = StatStamp(path);
  if (!now.exists || now == stamp)
    return;  // a missing file keeps what is cached
  if (!ReadFile())
    return;
  // ReadFile has replaced the sections, so the changes not yet in the file must be put back,
  // oldest first.
  for (IniChange* change = pending_.head; change; change = change->next)
    ApplyOne(*change);
}

bool IniFileRecord::Rewrite(LockWait wait) {
  StableFileLock lock;
  if (!(wait == LockWait::kUntilHad ? lock.LockWaiting(path)
                                    : lock.Lock(path, kWriteLockTimeoutMs)))
    return false;
  // Nobody else writes while the lock is held: start from the file as it is now, so what other
  // processes wrote since it was cached (removals included) is kept, and put this process's
  // pending changes over it.
  if (!ReadFile())
    return false;
  // If the file has been deleted, ReadFile has emptied the sections, and the new file holds just
  // what these changes produce.
  for (IniChange* change = pending_.head; change; change = change->next)
    ApplyOne(*change);
  LLongString text;
  Serialize(&text);
  ReplacementFile file;
  if (!file.Create(path, kNewFileMode) || !WriteFully(file.Fd(), text.c_str(), text.Length()) ||
      !file.Commit()) {
    stamp = IniFileStamp();  // the next read takes the file as it is
    return false;
  }
  // Taken while the lock object is still alive, so that this process's own write does not look
  // like a foreign change and cause a reload.
  stamp = StatStamp(path);
  pending_.Clear();
  dirty = false;
  return true;
}

void IniFileRecord::Serialize(LLongString* out) const {
  out->Empty();
  char line[kLineSize];
  for (IniSection* section = sections.head; section; section = section->next) {
    snprintf(line, sizeof line, "[%s]\r\n", section->name);
    out->Append(line);
    for (IniKey* entry = section->keys.head; entry; entry = entry->next) {
      // The longest line has 259 + 1 + 259 + 2 = 521 bytes plus the terminator, which fits
      // kLineSize (552) uncut.
      snprintf(line, sizeof line, "%s=%s\r\n", entry->key, entry->value);
      out->Append(line);
    }
    // The blank line has no "=", so Parse skips it and a reread gives the same sections.
    out->Append("\r\n");
  }
}
