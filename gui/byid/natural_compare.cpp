/*
 * Walks two texts side by side, taking digit runs as whole numbers and other characters one by one
 * in upper case.
 */
#include "gui/byid/natural_compare.h"

#include <cctype>

namespace {

bool IsAsciiDigit(char c) {
  return c >= '0' && c <= '9';
}

const char* EndOfDigits(const char* p) {
  while (IsAsciiDigit(*p))
    ++p;
  return p;
}

}  // namespace

int CompareDigitRuns(const char* a, const char* aEnd, const char* b, const char* bEnd) {
  while (a < aEnd && *a == '0')
    ++a;
  while (b < bEnd && *b == '0')
    ++b;
  if (aEnd - a != bEnd - b)
    return aEnd - a < bEnd - b ? -1 : 1;
  for (; a < aEnd; ++a, ++b)
    if (*a != *b)
      return *a < *b ? -1 : 1;
  return 0;
}

int NaturalCompare(const char* a, const char* b) {
  while (*a && *b) {
    if (IsAsciiDigit(*a) && IsAsciiDigit(*b)) {
      const char* aEnd = EndOfDigits(a);
      const char* bEnd = EndOfDigits(b);
      if (int byValue = CompareDigitRuns(a, aEnd, b, bEnd))
        return byValue;
      // "x7" sorts before "x007" (run lengths 1 and 3), but "x7a" and "x007a" go on behind the
      // runs and come out equal.
      if (!*aEnd && !*bEnd && aEnd - a != bEnd - b)
        return aEnd - a < bEnd - b ? -1 : 1;
      a = aEnd;
      b = bEnd;
      continue;
    }
    // toupper is undefined for negative values, which bytes above 0x7F would be as signed chars.
    const int ca = std::toupper(static_cast<unsigned char>(*a));
    const int cb = std::toupper(static_cast<unsigned char>(*b));
    if (ca != cb)
      return ca > cb ? 1 : -1;
    ++a;
    ++b;
  }
  if (!*a && !*b)
    return 0;
  return *a ? 1 : -1;
}
