#pragma once

#include <string>
#include <vector>

// A file filter in the double-zero form: pairs of zero-terminated strings (a group title, then its
// patterns "*.ext" separated by ";"), ended by an empty title. "*.*" stands for all files.
struct LFileFilter {
  std::vector<std::string> titles;  // one per group, in order
  std::vector<std::string> types;   // every extension (no "*."), in order over all groups
  std::vector<int> groupStarts;     // per group: index in types of its first, -1 for all files
  float widestTitle = 0;            // the widest title in the system font, in points
};

// Parses `filter` (null or empty: nothing). `defaultGroup` (1-based) becomes the first group
// holding an extension equal to `defaultExtension` (case ignored, a leading "." ignored) unless it
// is already 1 or more.
void ParseFileFilter(const char* filter,
                     const char* defaultExtension,
                     LFileFilter& out,
                     int& defaultGroup);

// Whether two extensions are the same, ignoring case and leading dots.
bool SameExtension(const char* a, const char* b);
