#pragma once

#include <cstdint>

// The column tables with which callers describe a list view's columns. Callers keep them as
// static data; the list reads them only while it is set up and while it adjusts its columns.

// One column of a list: its header title (also the stem of the column's identifier "<title>_<i>"),
// its minimum width in average character widths, the text alignment of header and cells (0 left,
// 1 right, 2 centre), and whether it resizes with the list, sharing the width the other columns
// leave. A table ends with an entry whose title is null (callers put width -1 there too).
struct LVColDynamicGlobal {
  const char* title;
  int32_t width;
  uint64_t alignment;
  bool stretch;
};

// A column with a special cell kind: its display position and its kind (0 plain text, 1 pull-down
// list, 2 combo box, 3 editable text, 4 clickable button). A table ends at the first entry whose
// column is negative or not below the number of the list's columns.
struct LVExtCol {
  int32_t column;
  int32_t kind;
};

// A pull-down column: its display position and a flag the list does not read. Ends as LVExtCol.
struct LVDropDownCol {
  int32_t column;
  bool flag;
};
