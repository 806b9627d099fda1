/*
 * Expands a file-name pattern in one pass over its text. Plain characters are copied, and a
 * percent sign goes to a parser that measures the conversion after it, whose number is then
 * appended with its padding. Text the parser refuses is copied like any other. The name grows in a
 * string and reaches the caller's array only once it is known to fit.
 */
#include "export/vob/vob_file_name.h"

#include <cstring>
#include <string>

namespace {

constexpr int kMaxWidthDigits = 3;

// The conversion at `pattern` (just after its '%'): its length up to and including the
// conversion letter, with its flags and width; 0 when the text there is no integer conversion.
size_t ParseConversion(const char* pattern, bool* zeroPad, bool* leftAlign, int* width) {
  size_t at = 0;
  *zeroPad = false;
  *leftAlign = false;
  *width = 0;
  // Flags come before the width, so a leading zero is a flag: "02d" is zero padding with width 2,
  // while the zero in "10d" belongs to the width.
  for (; pattern[at] == '0' || pattern[at] == '-'; ++at) {
    if (pattern[at] == '0')
      *zeroPad = true;
    else
      *leftAlign = true;
  }
  for (int digits = 0; pattern[at] >= '0' && pattern[at] <= '9'; ++digits, ++at) {
    if (digits == kMaxWidthDigits)
      return 0;
    *width = *width * 10 + (pattern[at] - '0');
  }
  const char conversion = pattern[at];
  // The pattern's terminating zero also ends up here, so a cut-off conversion is refused without
  // reading past the end.
  if (conversion != 'd' && conversion != 'i' && conversion != 'u')
    return 0;
  return at + 1;
}

void AppendNumber(std::string* out, uint32_t value, bool zeroPad, bool leftAlign, int width) {
  const std::string digits = std::to_string(value);
  // The width is a minimum: 7 in width 3 gets two padding characters, and 1234 gets none and is
  // not cut.
  const size_t padding = size_t(width) > digits.size() ? size_t(width) - digits.size() : 0;
  if (leftAlign) {
    out->append(digits);
    out->append(padding, ' ');
  } else {
    out->append(padding, zeroPad ? '0' : ' ');
    out->append(digits);
  }
}

}  // namespace

bool FormatVobFileName(const char* pattern,
                       uint32_t first,
                       uint32_t second,
                       char (&out)[kVobFileNameSize]) {
  out[0] = '\0';
  const uint32_t values[2] = {first, second};
  int used = 0;
  std::string name;
  for (size_t at = 0; pattern[at] != '\0' && name.size() < kVobFileNameSize;) {
    if (pattern[at] != '%') {
      name.push_back(pattern[at++]);
      continue;
    }
    if (pattern[at + 1] == '%') {
      name.push_back('%');
      at += 2;
      continue;
    }
    bool zeroPad = false;
    bool leftAlign = false;
    int width = 0;
    const size_t length =
        used < 2 ? ParseConversion(pattern + at + 1, &zeroPad, &leftAlign, &width) : 0;
    if (length == 0) {
      // Only the percent sign is copied here; the text after it is taken by the next rounds as
      // plain characters.
      name.push_back(pattern[at++]);
      continue;
    }
    AppendNumber(&name, values[used++], zeroPad, leftAlign, width);
    at += 1 + length;
  }
  // One conversion can add up to 999 characters, so the name may have passed the limit by far. The
  // longest that fits is 259 characters, which leaves a byte for the terminating zero.
  if (name.size() >= kVobFileNameSize)
    return false;
  memcpy(out, name.c_str(), name.size() + 1);
  return true;
}
