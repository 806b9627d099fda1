/*
 * Orders objects by values read under a key: one descriptor compares a single key, and the free
 * function tries a list of descriptors until one separates the two objects.
 */
#include "platform/appkit/sort_descriptor.h"

namespace appkit {

SortDescriptor::SortDescriptor(std::string key, bool ascending, KeyValueComparator comparator)
    : key_(std::move(key)), ascending_(ascending), comparator_(std::move(comparator)) {}

SortDescriptor SortDescriptor::ReversedSortDescriptor() const {
  return SortDescriptor(key_, !ascending_, comparator_);
}

int SortDescriptor::CompareObjects(const KeyValueCoding& a, const KeyValueCoding& b) const {
  const KeyValue va = a.ValueForKey(key_);
  const KeyValue vb = b.ValueForKey(key_);
  const int r = comparator_ ? comparator_(va, vb) : va.text.compare(vb.text);
  // Cut down to -1, 0 or 1 before the sign is turned, because negating the smallest int a
  // comparator might return would overflow.
  const int sign = r < 0 ? -1 : (r > 0 ? 1 : 0);
  return ascending_ ? sign : -sign;
}

int CompareObjects(const SortDescriptors& descriptors,
                   const KeyValueCoding& a,
                   const KeyValueCoding& b) {
  for (const SortDescriptor& descriptor : descriptors) {
    if (const int r = descriptor.CompareObjects(a, b); r != 0)
      return r;
  }
  return 0;
}

}  // namespace appkit
