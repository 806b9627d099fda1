/*
 * Keeps each queue item in a file of its own and carries its properties between file and memory
 * under file locks. Loading takes a shared lock. Saving takes an exclusive one, merges the file's
 * present contents into the item and replaces the file with the result. The changed and deleted
 * marks on the properties decide what survives that merge, and a dirty item is offered to its
 * store before it is reused for another.
 */
#include "core/queue/item_queue.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "core/files/copy_or_replace_file.h"
#include "core/files/fd_io.h"
#include "core/files/file_lock.h"
#include "core/files/file_system.h"
#include "core/files/path.h"
#include "core/files/replacement_file.h"
#include "core/queue/item_queue_codec.h"
#include "core/queue/item_queue_file.h"
#include "core/text/short_string.h"

namespace {

constexpr mode_t kNewItemMode = 0666;
constexpr mode_t kPermissionBits = 07777;

// Moves an item file; across file systems by copying it and removing the old one.
bool MoveItemFile(const char* from, const char* to) {
  if (rename(from, to) == 0)
    return true;
  // The old file goes only after the copy has succeeded, so a failed copy leaves the item where it
  // was.
  return errno == EXDEV && CopyOrReplaceFile(from, to) && unlink(from) == 0;
}

void TakeParsed(void* context, const char* name, const char* value) {
  QueueItem* item = static_cast<QueueItem*>(context);
  // Looking the name up first means that a name occurring twice in the file gives one property,
  // with the later value.
  QueueItemProperty* property = item->FindProperty(name);
  if (!property)
    property = item->AppendProperty(name);
  property->value.AssignCString(value);
}

void MergeParsed(void* context, const char* name, const char* value) {
  QueueItem* item = static_cast<QueueItem*>(context);
  QueueItemProperty* property = item->FindProperty(name);
  // Local changes win over the file. If the item changed a to 1 and the file holds a=2 and b=3, a
  // stays 1 and b becomes 3.
  if (!property) {
    item->AppendProperty(name)->value.AssignCString(value);
  } else if (!property->changed) {
    property->value.AssignCString(value);
    property->deleted = false;
  }
}

// Forgets what the item changed: what it holds stays readable, nothing is written any more.
void DropChanges(QueueItem& item) {
  for (QueueItemProperty* property = item.properties.head; property; property = property->next)
    property->changed = false;
  item.dirty = false;
}

// Replaces the file at `path` (locked through `lockedFd`) with the item's properties and marks
// the item saved.
bool WriteItem(const char* path, int lockedFd, QueueItem& item) {
  // The replacement is a new file, so the permission bits are taken over from the one it replaces.
  struct stat info;
  if (fstat(lockedFd, &info) != 0)
    return false;
  LLongString text;
  EncodeItemProperties(item, &text);
  ReplacementFile file;
  if (!file.Create(path, info.st_mode & kPermissionBits) ||
      !WriteFully(file.Fd(), text.c_str(), text.Length()) || !file.Commit())
    return false;
  // Marks are cleared only after the commit, so a failed write leaves the item dirty with its
  // changes intact. `link` points at the pointer leading to the current property, so removing the
  // first one needs no special case.
  for (QueueItemProperty** link = &item.properties.head; *link;) {
    QueueItemProperty* property = *link;
    if (property->deleted) {
      *link = property->next;
      delete property;
      continue;
    }
    property->changed = false;
    link = &property->next;
  }
  CopyBounded(item.savedName, item.name, sizeof item.savedName);
  item.dirty = false;
  return true;
}

// Saves a new item under the lowest free number.
bool CreateItem(const char* folder, QueueItem& item) {
  for (int number = 1; number < INT_MAX; ++number) {
    char name[QueueItem::kNameSize];
    snprintf(name, sizeof name, "%d", number);
    char path[kPathSize];
    if (!ItemQueue::GetItemPath(path, folder, name))
      return false;
    // O_EXCL makes the check and the creation one step, so two savers cannot take the same number.
    // With 1 and 3 present, 1 gives EEXIST and 2 is made.
    int fd = open(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, kNewItemMode);
    if (fd == -1) {
      if (errno == EEXIST)
        continue;
      return false;
    }
    // Readers of the still empty file wait for this lock and then find the complete one.
    (void)FlockWithRetry(fd, LOCK_EX | LOCK_NB, ItemQueue::kLockTimeoutMs);
    // The name must be set before WriteItem, which copies it into savedName.
    CopyBounded(item.name, name, sizeof item.name);
    CopyBounded(item.savedName, name, sizeof item.savedName);
    bool written = WriteItem(path, fd, item);
    close(fd);
    return written;
  }
  return false;
}

}  // namespace

bool ItemQueue::MakeFolder(char (&out)[kPathSize], const char* parent, const char* name) {
  if (!PathJoin(out, parent, name, ""))
    return false;
  mkdir(out, kFolderMode);  // an existing folder is fine; other failures show when it is used
  return true;
}

bool ItemQueue::GetItemPath(char (&out)[kPathSize], const char* folder, const char* name) {
  char escaped[QueueItem::kNameSize];
  out[0] = 0;
  if (!EscapeItemName(name, escaped) || !PathJoin(out, folder, escaped, kItemExtension)) {
    out[0] = 0;
    return false;
  }
  return true;
}

bool ItemQueue::OpenItem(const char* folder, QueueItem& item, ItemQueueIterator& iterator) {
  // Open already stands on the first match. haveEntry_ tells Next to use that entry before it asks
  // for another.
  iterator.haveEntry_ = iterator.dir_.Open(folder, kItemPattern);
  iterator.ended_ = !iterator.haveEntry_;
  AttachStore(folder, item);
  return iterator.Next(item);
}

void ItemQueue::AttachStore(const char* folder, QueueItem& item) {
  if (item.store && item.dirty)
    (void)item.store->Save(item);  // best effort on the way to another item
  // The old store must be used before this line replaces it, because pending changes belong to its
  // folder.
  item.store.Reset(new ItemStore(folder));
}

bool ItemQueue::DeleteItem(const char* folder, const char* name) {
  char path[kPathSize];
  if (!GetItemPath(path, folder, name))
    return false;
  int fd = -1;
  switch (OpenLockedItemFile(path, O_RDONLY, LOCK_EX, kLockTimeoutMs, &fd)) {
    case ItemFileOpen::kMissing:
      return false;
    case ItemFileOpen::kFailed:
      // Removing a file needs rights on its folder, not on the file, so an item that cannot be
      // opened can still be deleted.
      return unlink(path) == 0;
    case ItemFileOpen::kOpened:
      break;
  }
  // Unlinking before the close keeps the lock until the name is gone.
  bool removed = unlink(path) == 0;
  close(fd);
  return removed;
}

bool ItemQueue::LoadItem(const char* folder, const char* name, QueueItem& item) {
  if (!name || !name[0])
    return false;
  char path[kPathSize];
  if (!GetItemPath(path, folder, name))
    return false;
  int fd = -1;
  if (OpenLockedItemFile(path, O_RDONLY, LOCK_SH, kLockTimeoutMs, &fd) != ItemFileOpen::kOpened)
    return false;
  LLongString text;
  bool read = ReadItemFile(fd, text);
  close(fd);
  // The item is untouched up to here, so a missing, locked or unreadable file leaves its old
  // contents in place.
  if (!read)
    return false;
  char itemName[QueueItem::kNameSize];
  CopyBounded(itemName, name, sizeof itemName);  // `name` may be one of the item's own fields
  item.properties.Clear();
  ParseItemProperties(text.c_str(), text.Length(), TakeParsed, &item);
  CopyBounded(item.name, itemName, sizeof item.name);
  CopyBounded(item.savedName, itemName, sizeof item.savedName);
  item.dirty = false;
  return true;
}

bool ItemQueue::SaveItem(const char* folder, QueueItem& item) {
  // A renamed item moves its file first, so that the open further down finds it under the new
  // name. With savedName "a" and name "b", a's file becomes b's, unless b already exists.
  if (item.savedName[0] && item.name[0] && strcmp(item.savedName, item.name) != 0) {
    char oldPath[kPathSize];
    char newPath[kPathSize];
    if (GetItemPath(oldPath, folder, item.savedName) && GetItemPath(newPath, folder, item.name) &&
        !FileExists(newPath) && MoveItemFile(oldPath, newPath))
      CopyBounded(item.savedName, item.name, sizeof item.savedName);
  }
  if (!item.name[0])
    return CreateItem(folder, item);

  char path[kPathSize];
  if (!GetItemPath(path, folder, item.name))
    return false;
  // An item that was never saved may make its file; one read or saved before must find it, or it
  // was deleted and stays so.
  const int flags = O_RDWR | (item.savedName[0] ? 0 : O_CREAT);
  int fd = -1;
  switch (OpenLockedItemFile(path, flags, LOCK_EX, kLockTimeoutMs, &fd)) {
    case ItemFileOpen::kMissing:
      // Clearing the dirty mark also keeps Next and AttachStore from trying to save the deleted
      // item again.
      DropChanges(item);
      return false;
    case ItemFileOpen::kFailed:
      return false;
    case ItemFileOpen::kOpened:
      break;
  }
  LLongString text;
  // The file is read again under the exclusive lock to pick up what others saved since the item
  // was loaded. If that fails nothing is written, as the result would lack their properties.
  bool saved = ReadItemFile(fd, text);
  if (saved) {
    ParseItemProperties(text.c_str(), text.Length(), MergeParsed, &item);
    saved = WriteItem(path, fd, item);
  }
  close(fd);
  return saved;
}

bool ItemQueueIterator::Next(QueueItem& item) {
  if (item.dirty && item.store)
    (void)item.store->Save(item);  // best effort on the way to another item
  while (!ended_) {
    if (!haveEntry_ && !dir_.NextMatch()) {
      ended_ = true;
      break;
    }
    haveEntry_ = false;
    char title[QueueItem::kNameSize];
    CopyBounded(title, dir_.Name(), sizeof title);
    size_t length = strlen(title);
    const size_t extensionLength = strlen(ItemQueue::kItemExtension);
    // A name no longer than the extension has no item name in it, and the subtraction below would
    // wrap for a shorter one.
    if (length <= extensionLength)
      continue;
    title[length - extensionLength] = 0;
    char name[QueueItem::kNameSize];
    UnescapeItemName(title, name);
    // An item deleted since the folder was listed, or one that cannot be read, is skipped and the
    // search goes on.
    if (ItemQueue::LoadItem(dir_.Folder(), name, item))
      return true;
  }
  // At the end the item is emptied, so the caller does not take the last one for another result.
  // ended_ stays set, and further calls end here too.
  item.Clear();
  return false;
}
