#include "core/text/quoted_token_reader.h"

#include "core/text/text_routines.h"

namespace {

constexpr char kTokenQuote = '"';
constexpr char kSeparator = ',';

bool IsBlank(char c) {
  unsigned char b = static_cast<unsigned char>(c);
  return b >= 1 && b <= 32;
}

}  // namespace

void QuotedTokenReader::Next() {
  if (*cursor == 0) {
    field.Empty();
    atEnd = true;
    return;
  }
  if (*cursor == kTokenQuote) {
    const char* p = cursor + 1;
    p += CopyUntilChar(p, kTokenQuote, field);
    // A doubled quote stands for one quote; the field goes on to the next quote.
    while (p[0] == kTokenQuote && p[1] == kTokenQuote) {
      field.AppendChar(kTokenQuote);
      for (p += 2; *p && *p != kTokenQuote; ++p)
        field.AppendChar(*p);
    }
    // Whatever follows the closing quote, up to the next separator, is not part of the field.
    while (*p && *p != kSeparator)
      ++p;
    if (*p == kSeparator)
      ++p;
    cursor = p;
  } else {
    cursor += CopyUntilChar(cursor, kSeparator, field);
    while (field.length && IsBlank(field.data[field.length - 1]))
      field.data[--field.length] = 0;
    if (*cursor == kSeparator)
      ++cursor;
  }
  while (IsBlank(*cursor))
    ++cursor;
}
