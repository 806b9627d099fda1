/*
 * Sorts a linked listing by collecting pointers to its entries in an array, running qsort on that
 * array and relinking the entries in its order; the entries themselves stay where they are in
 * memory. The array's room is reserved before a link is touched.
 */
#include "core/net/ftp_listing_order.h"

#include <cstdlib>
#include <cstring>

#include "core/text/containers.h"

namespace {

// qsort passes the addresses of array elements, which are pointers themselves, hence the second
// level.
int CompareEntryPointers(const void* a, const void* b) {
  return CompareListingEntries(*static_cast<FtpListingEntry* const*>(a),
                               *static_cast<FtpListingEntry* const*>(b));
}

}  // namespace

int CompareListingEntries(const FtpListingEntry* a, const FtpListingEntry* b) {
  if (a->isFolder && !b->isFolder)
    return -1;
  if (b->isFolder && !a->isFolder)
    return 1;
  // The operands are swapped: for a = "C" and b = "a" strcmp is positive, so -1 puts "C" first.
  return strcmp(b->name, a->name) >= 0 ? -1 : 1;
}

bool SortList(FtpListingEntry** head) {
  uint64_t count = 0;
  for (FtpListingEntry* entry = *head; entry; entry = entry->next)
    ++count;
  if (count < 2)
    return false;
  LVector<FtpListingEntry*> entries;
  if (!entries.Reserve(count))
    return false;  // refused by the allocation guard: the list keeps its order
  for (FtpListingEntry* entry = *head; entry; entry = entry->next)
    (void)entries.Add(entry);  // the room is reserved above
  qsort(entries.data, count, sizeof entries[0], CompareEntryPointers);
  for (uint64_t i = 0; i + 1 < count; ++i)
    entries[i]->next = entries[i + 1];
  // The entry that is now last may still point to its old successor, which would make the list
  // circular.
  entries[count - 1]->next = nullptr;
  *head = entries[0];
  return true;
}
