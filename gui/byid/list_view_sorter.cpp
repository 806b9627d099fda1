/*
 * Orders two row texts for a list, naturally or by the number behind a shared prefix, and turns
 * the sign round when the manager sorts descending.
 */
#include "gui/byid/list_view_sorter.h"

#include "gui/byid/natural_compare.h"
#include "gui/listview/list_view_manager.h"

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

bool LListViewSorter::Descending() const {
  return manager && !manager->isSortAscending();
}

int LListViewSorter::Compare(const char* first, const char* second) {
  const int result = NaturalCompare(first, second);
  return Descending() ? -result : result;
}

int LListViewNumericPrefixSorter::Compare(const char* first, const char* second) {
  const char* a = first;
  const char* b = second;
  while (*a && *a == *b && !IsDigit(*a)) {
    ++a;
    ++b;
  }
  // "Track 9" and "Track 10" part at 9 and 1, so 9 against 10 decides; "Track" and "Trick" go to
  // the base class.
  if (IsDigit(*a) && IsDigit(*b)) {
    const char* aEnd = a;
    const char* bEnd = b;
    while (IsDigit(*aEnd))
      ++aEnd;
    while (IsDigit(*bEnd))
      ++bEnd;
    const int byValue = CompareDigitRuns(a, aEnd, b, bEnd);
    return Descending() ? -byValue : byValue;
  }
  return LListViewSorter::Compare(first, second);
}
