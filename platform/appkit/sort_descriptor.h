#pragma once

#include <functional>
#include <string>
#include <vector>

namespace appkit {

// A value read from a row object by key: its text and, when the value is an object of the
// row's own (a cell, say), that object, which only the row's owner knows how to read.
struct KeyValue {
  std::string text;
  const void* object = nullptr;
};

// An object whose values sort descriptors read by key: what tree nodes represent.
class KeyValueCoding {
 public:
  virtual ~KeyValueCoding() = default;
  // The value under `key`; an empty value for a key the object does not know.
  virtual KeyValue ValueForKey(const std::string& /*key*/) const { return KeyValue(); }
};

// Orders two values: negative when the first sorts before the second, 0 when they are equal,
// positive after.
using KeyValueComparator = std::function<int(const KeyValue&, const KeyValue&)>;

// One sort criterion: the key read from each object, the direction and the comparison (byte
// order of the texts when none is given). Copyable value.
class SortDescriptor {
 public:
  SortDescriptor(std::string key, bool ascending, KeyValueComparator comparator = nullptr);

  const std::string& Key() const { return key_; }
  bool Ascending() const { return ascending_; }
  const KeyValueComparator& Comparator() const { return comparator_; }
  // The same key and comparison in the other direction.
  SortDescriptor ReversedSortDescriptor() const;
  // Compares the two objects' values under the key, turned round when descending.
  int CompareObjects(const KeyValueCoding& a, const KeyValueCoding& b) const;

 private:
  std::string key_;
  bool ascending_;
  KeyValueComparator comparator_;
};

using SortDescriptors = std::vector<SortDescriptor>;

// Compares two objects by the descriptors in order: the first that tells them apart decides.
int CompareObjects(const SortDescriptors& descriptors,
                   const KeyValueCoding& a,
                   const KeyValueCoding& b);

}  // namespace appkit
