/*
 * Stores entries in an unsorted vector and searches them by key address. Both setters erase the
 * key's entry before adding one, so a key has at most one entry, and setting a pointer replaces an
 * attached object and the reverse.
 */
#include "platform/appkit/associated_objects.h"

#include <algorithm>

namespace appkit {

AssociatedObjects::Entry* AssociatedObjects::Find(const void* key) {
  for (Entry& e : entries_)
    if (e.key == key)
      return &e;
  return nullptr;
}

void AssociatedObjects::SetAssociatedPointer(const void* key, void* value) {
  std::erase_if(entries_, [key](const Entry& e) { return e.key == key; });
  if (value)
    entries_.push_back(Entry{key, value, nullptr});
}

void* AssociatedObjects::AssociatedPointer(const void* key) const {
  Entry* e = const_cast<AssociatedObjects*>(this)->Find(key);
  return e ? e->pointer : nullptr;
}

void AssociatedObjects::SetAssociatedObject(const void* key, std::shared_ptr<void> value) {
  // The old value is released only after the entry is gone, in case its destructor looks here.
  std::shared_ptr<void> old;
  if (Entry* e = Find(key))
    old = std::move(e->object);
  std::erase_if(entries_, [key](const Entry& e) { return e.key == key; });
  if (value)
    entries_.push_back(Entry{key, nullptr, std::move(value)});
}

std::shared_ptr<void> AssociatedObjects::AssociatedObject(const void* key) const {
  Entry* e = const_cast<AssociatedObjects*>(this)->Find(key);
  // A key that holds a plain pointer gives null here, since its entry was stored with an empty
  // object.
  return e ? e->object : nullptr;
}

}  // namespace appkit
