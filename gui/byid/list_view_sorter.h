#pragma once

#include <cstdint>

class LCocoaListViewManager;

// How a list view sorts its rows: Compare gets the texts of two rows in the sorter's column.
// Installed on a list's manager (ListSetSorter), which the sorter then knows. The default sorter
// compares naturally (NaturalCompare), reversed when the manager sorts descending. Main thread.
class LListViewSorter {
 public:
  virtual ~LListViewSorter() = default;
  // Negative, 0 or positive.
  virtual int Compare(const char* first, const char* second);
  // Called before a sort.
  virtual void Prepare() {}

  LCocoaListViewManager* manager = nullptr;
  int column = 0;
  uint64_t value1 = 0;
  uint64_t value2 = 0;

 protected:
  bool Descending() const;
};

// Sorts by the number that follows a common non-digit prefix ("Track 9" before "Track 10"),
// falling back to the default comparison.
class LListViewNumericPrefixSorter : public LListViewSorter {
 public:
  int Compare(const char* first, const char* second) override;
};
