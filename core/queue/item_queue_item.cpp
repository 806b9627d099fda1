/*
 * Holds an item's properties as a linked list in file order and records what changed. Setters
 * compare with the stored value and mark both the property and the item; getters treat a deleted
 * property as absent. Saving goes through the item's store, which passes its folder to
 * ItemQueue::SaveItem.
 */
#include "core/queue/item_queue_item.h"

#include <cstdlib>
#include <cstring>

#include "core/queue/item_queue.h"
#include "core/text/short_string.h"

namespace {

constexpr int kDecimalBase = 10;

}  // namespace

ItemStore::ItemStore(const char* queueFolder) {
  CopyBounded(folder_, queueFolder, sizeof folder_);
}

bool ItemStore::Save(QueueItem& item) {
  return ItemQueue::SaveItem(folder_, item);
}

// The save comes first because it needs the store, the names and the properties that the next two
// steps discard.
void QueueItem::Reset() {
  if (store && dirty)
    (void)store->Save(*this);  // best effort on the way to another item
  store.Reset();
  Clear();
}

void QueueItem::Clear() {
  name[0] = 0;
  savedName[0] = 0;
  properties.Clear();
  dirty = false;
}

// The name is cut just as AppendProperty cuts it; otherwise a 70-byte name would never match and
// SetString would append it again on each call. Deleted properties are found too, so callers check
// `deleted`.
QueueItemProperty* QueueItem::FindProperty(const char* propertyName) const {
  char wanted[QueueItemProperty::kNameSize];
  CopyBounded(wanted, propertyName, sizeof wanted);
  for (QueueItemProperty* property = properties.head; property; property = property->next) {
    if (strcmp(property->name, wanted) == 0)
      return property;
  }
  return nullptr;
}

QueueItemProperty* QueueItem::AppendProperty(const char* propertyName) {
  QueueItemProperty* property = new QueueItemProperty();
  CopyBounded(property->name, propertyName, sizeof property->name);
  // Walking the links instead of the nodes lets an empty list take the same path: the new property
  // goes wherever the null link is.
  QueueItemProperty** link = &properties.head;
  while (*link)
    link = &(*link)->next;
  *link = property;
  return property;
}

void QueueItem::GetString(const char* propertyName, const char* defaultValue, char* out) const {
  QueueItemProperty* property = FindProperty(propertyName);
  bool present = property && !property->deleted;
  CopyBounded(out, present ? property->value.c_str() : defaultValue, kNameSize);
}

void QueueItem::GetStringLong(const char* propertyName,
                              const char* defaultValue,
                              LLongString& out) const {
  QueueItemProperty* property = FindProperty(propertyName);
  if (property && !property->deleted)
    out.Assign(property->value);
  else
    out.AssignCString(defaultValue ? defaultValue : "");
}

// Only an absent or empty value gives the default. Text without a leading number gives 0, and
// "42x" gives 42.
int QueueItem::GetInt(const char* propertyName, int defaultValue) const {
  QueueItemProperty* property = FindProperty(propertyName);
  if (!property || property->deleted || property->value.IsEmpty())
    return defaultValue;
  return static_cast<int>(strtol(property->value.c_str(), nullptr, kDecimalBase));
}

// Goes through the number, so the text "true" reads as false.
bool QueueItem::GetBool(const char* propertyName, bool defaultValue) const {
  return GetInt(propertyName, defaultValue ? 1 : 0) != 0;
}

void QueueItem::SetString(const char* propertyName, const char* value) {
  if (!value)
    value = "";
  QueueItemProperty* property = FindProperty(propertyName);
  // A deleted property skips the comparison: even with an equal value it must be brought back.
  if (!property) {
    property = AppendProperty(propertyName);
  } else if (!property->deleted && strcmp(property->value.c_str(), value) == 0) {
    return;
  }
  property->value.AssignCString(value);
  property->deleted = false;
  // `dirty` makes the item get saved, `changed` tells the merge which properties to put over the
  // file.
  property->changed = true;
  dirty = true;
}

void QueueItem::SetInt(const char* propertyName, int value) {
  LShortString text;
  text.Format("%d", value);
  SetString(propertyName, text);
}
