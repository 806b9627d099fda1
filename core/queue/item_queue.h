#pragma once

#include <sys/types.h>

#include "core/files/dir_iterator.h"
#include "core/files/path.h"
#include "core/queue/item_queue_item.h"

class ItemQueueIterator;

// Persistent queues of work that must survive a restart: a queue is a folder with one small file
// per item, "<escaped name>.dat", holding the item's properties in URL form (item_queue_codec.h).
// New items are numbered 1, 2, ... (the lowest free number, taken by exclusive creation, so two
// processes never get the same one).
//
// Saving merges with the file: under an exclusive flock on the item file it is read again, the
// properties this process changed are put over it, and a complete new file is renamed over the
// old one (item_queue_file.h explains the locking). So two processes that change different
// properties of one item keep both changes, and a crash leaves the old or the new file. A save
// never brings back an item that was deleted meanwhile. Stateless; any thread, each item used by
// one thread at a time.
class ItemQueue {
 public:
  static constexpr int kLockTimeoutMs = 10000;
  static constexpr char kItemExtension[] = ".dat";
  static constexpr char kItemPattern[] = "*.dat";
  static constexpr mode_t kFolderMode = 0777;

  // out = parent joined with name, made when missing. False when the path does not fit.
  [[nodiscard]] static bool MakeFolder(char (&out)[kPathSize],
                                       const char* parent,
                                       const char* name);
  // The file of the item `name` in `folder`. False, with `out` empty, when the escaped name or the
  // path would be cut: such an item is refused rather than saved under a cut name that no walk
  // finds again.
  [[nodiscard]] static bool GetItemPath(char (&out)[kPathSize],
                                        const char* folder,
                                        const char* name);

  // Starts a walk over the items of `folder` with `iterator`, gives `item` a store for the folder
  // and reads the first item into it (ItemQueueIterator::Next).
  [[nodiscard]] static bool OpenItem(const char* folder,
                                     QueueItem& item,
                                     ItemQueueIterator& iterator);
  // Saves `item` through its present store when dirty, then gives it a store for `folder`.
  static void AttachStore(const char* folder, QueueItem& item);
  // Removes the item's file, under its lock so that no save in progress brings it back. True
  // when it was removed.
  [[nodiscard]] static bool DeleteItem(const char* folder, const char* name);
  // Reads the item `name` (under a shared lock, within kLockTimeoutMs): its properties replace
  // the item's, unchanged, and `name` and `savedName` become `name`. False for an empty name or a
  // file that cannot be opened, locked or read.
  [[nodiscard]] static bool LoadItem(const char* folder, const char* name, QueueItem& item);
  // Saves the item into `folder`:
  // - renamed item (`name` differs from `savedName`): its file is renamed first unless a file of
  //   the new name exists;
  // - new item (empty `name`): made as the lowest free number; false only on an error other than
  //   an existing file;
  // - a name whose file path does not fit kPathSize is refused (false);
  // - otherwise merged with the file as described above. False, the item staying dirty, when the
  //   file cannot be opened, locked or written; when the file was deleted meanwhile, false too,
  //   and the item's changes are dropped (not dirty any more) instead of making the file again.
  [[nodiscard]] static bool SaveItem(const char* folder, QueueItem& item);
};

// One pass over the items of a queue folder, reading them one after the other into one
// QueueItem. Owned by its caller, one thread.
class ItemQueueIterator {
 public:
  // Saves `item` first when it is dirty, then reads the next readable item into it (items that
  // cannot be read are passed over). At the end of the folder the item is emptied (its store
  // stays) and the result is false.
  bool Next(QueueItem& item);

 private:
  friend class ItemQueue;
  DirIterator dir_;
  bool haveEntry_ = false;  // the walk stands on an entry not yet read
  bool ended_ = true;
};
