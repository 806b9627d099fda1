#pragma once

#include <cstddef>

#include "core/text/containers.h"
#include "core/text/long_string.h"
#include "core/text/pointers.h"

class QueueItem;

// One named property of a queue item. Names are case-sensitive and hold at most 63 bytes.
struct QueueItemProperty {
  static constexpr size_t kNameSize = 64;
  QueueItemProperty* next = nullptr;
  char name[kNameSize] = {};
  LLongString value;
  bool changed = false;  // written since the last save
  bool deleted = false;  // reads as absent and is not written back
};

// The queue folder an item belongs to, through which it is saved. Owned by its item.
class ItemStore {
 public:
  explicit ItemStore(const char* queueFolder);
  const char* Folder() const { return folder_; }
  // ItemQueue::SaveItem of the item into this folder.
  [[nodiscard]] bool Save(QueueItem& item);

 private:
  char folder_[260] = {};
};

// One item of a persistent queue (item_queue.h) in memory: its names and properties, read from
// and saved to its ".dat" file. Changes are kept in memory and saved when the item is released
// (Reset, destruction), moved to another store, or when an iterator moves on to the next item.
// One thread at a time; queue owners guard their items with their own locks.
class QueueItem {
 public:
  static constexpr size_t kNameSize = 260;

  QueueItem() = default;
  QueueItem(const QueueItem&) = delete;
  QueueItem& operator=(const QueueItem&) = delete;
  ~QueueItem() { Reset(); }

  // Saves when dirty, lets go of the store, empties both names and the properties.
  void Reset();
  // Empties the names and the properties and clears `dirty`; the store stays.
  void Clear();

  // The value (cut to 259 bytes) of a present property, else `defaultValue`. `out` holds 260.
  void GetString(const char* propertyName, const char* defaultValue, char* out) const;
  void GetStringLong(const char* propertyName, const char* defaultValue, LLongString& out) const;
  // strtol base 10 of the value; `defaultValue` when absent or empty.
  int GetInt(const char* propertyName, int defaultValue) const;
  bool GetBool(const char* propertyName, bool defaultValue) const;

  // Sets a property. A value equal byte for byte to the present one changes nothing; otherwise the
  // property is marked changed (brought back when deleted) and the item becomes dirty.
  void SetString(const char* propertyName, const char* value);
  void SetInt(const char* propertyName, int value);

  // The property called `propertyName` (compared as stored: cut to 63 bytes), or null.
  QueueItemProperty* FindProperty(const char* propertyName) const;
  // Appends a property; for the readers and the merge of a save.
  QueueItemProperty* AppendProperty(const char* propertyName);

  LPtr<ItemStore> store;           // null for an item of no queue
  char name[kNameSize] = {};       // file name without ".dat", before escaping; empty when new
  char savedName[kNameSize] = {};  // the name it was last read or saved under
  LList<QueueItemProperty> properties;
  bool dirty = false;
};
