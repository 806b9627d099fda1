#pragma once

#include <memory>
#include <vector>

namespace appkit {

// Values attached to a window-system object under keys, the way the toolkit ties its window
// objects, command ids and flags to views, windows, menus and the application. A key is the
// address of a static of the caller; each key holds either a plain pointer (not owned) or a
// shared object (kept alive as long as it is attached). Main thread, like the objects carrying it.
class AssociatedObjects {
 public:
  // A null pointer removes the key.
  void SetAssociatedPointer(const void* key, void* value);
  void* AssociatedPointer(const void* key) const;
  // A null object removes the key.
  void SetAssociatedObject(const void* key, std::shared_ptr<void> value);
  std::shared_ptr<void> AssociatedObject(const void* key) const;
  template <typename T>
  std::shared_ptr<T> AssociatedObjectAs(const void* key) const {
    return std::static_pointer_cast<T>(AssociatedObject(key));
  }

 private:
  struct Entry {
    const void* key;
    void* pointer;
    std::shared_ptr<void> object;
  };
  Entry* Find(const void* key);
  std::vector<Entry> entries_;
};

}  // namespace appkit
