#include "core/text/command_line_splitter.h"

namespace {

constexpr char kQuote = '"';
constexpr char kBackslash = '\\';
constexpr unsigned char kSpace = ' ';

}  // namespace

bool CommandLineSplitter::NextArg() {
  argument.Empty();
  if (!cursor)
    return false;
  for (;;) {
    // Control bytes and spaces between arguments are passed over.
    while (*cursor && static_cast<unsigned char>(*cursor) <= kSpace)
      ++cursor;
    if (!*cursor)
      return false;

    bool quoted = false;
    while (*cursor) {
      char c = *cursor;
      if (c == ' ' && !quoted) {
        ++cursor;
        break;
      }
      if (c == kBackslash) {
        if (cursor[1] == ' ') {
          argument.AppendChar(' ');
          cursor += 2;
        } else {
          argument.AppendChar(kBackslash);  // the next byte is handled on its own
          ++cursor;
        }
        continue;
      }
      if (c == kQuote) {
        ++cursor;
        if (quoted)
          break;  // a closing quote ends the argument, whatever follows it
        quoted = true;
        continue;
      }
      argument.AppendChar(c);
      ++cursor;
    }
    if (argument.length > 0)
      return true;
    // Only an empty quoted argument reaches here: it is no argument, but the ones after it are
    // still read rather than cut off.
  }
}

int CountCommandLineArgs(const char* text) {
  CommandLineSplitter splitter(text);
  if (!splitter.NextArg())
    return 0;
  int count = 0;
  while (splitter.NextArg())
    ++count;
  return count;
}
