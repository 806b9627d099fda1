#pragma once

#include "core/text/long_string.h"

// Reads comma-separated fields one at a time from the caller's text, which must outlive the reader.
// A field may be quoted with '"' (a doubled quote inside stands for one quote); an unquoted field
// loses its trailing blanks, and blanks after a comma never start a field. Owned by its caller,
// one thread at a time.
class QuotedTokenReader {
 public:
  const char* cursor = "";
  LLongString field;  // the last field read
  bool atEnd = false;

  QuotedTokenReader() = default;
  explicit QuotedTokenReader(const char* text) : cursor(text ? text : "") {}

  // Reads the next field into `field`. A call that starts at the end of the text empties `field`
  // and sets `atEnd`; the field read by the call before is complete.
  void Next();
};
