#pragma once

#include <cstddef>

#include "core/text/long_string.h"
#include "core/text/platform_string.h"
#include "core/text/pointers.h"
#include "core/text/wide_string.h"

// Bridges between the program's UTF-8 texts and the window system's strings (PlatformString and
// the UTF-16 buffer LWideString). None of them fails loudly or hands out a null object: text that
// is not UTF-8 is cut back or read as Mac OS Roman, and the last fall-back is the empty string.
// Stateless functions, any thread; a holder belongs to one thread at a time.

// Holds at most one PlatformString: none until the first SetUtf8, which always leaves one (the
// empty string at worst). Owned by its user; SetUtf8 and Clear release the previous string first.
class CFStringHolder {
 public:
  CFStringHolder() = default;
  CFStringHolder(const CFStringHolder&) = delete;
  CFStringHolder& operator=(const CFStringHolder&) = delete;

  // Holds the string of the UTF-8 `text` (null reads as empty). Ill-formed UTF-8 keeps the valid
  // beginning of the text, up to the first bad sequence.
  void SetUtf8(const char* text);
  // Writes the held text as UTF-8 into `buffer` of `size` bytes, cut without splitting a character;
  // empty when nothing is held. A size of 0 writes nothing.
  void CopyToBuffer(char* buffer, size_t size) const;
  // Lets go of the held string.
  void Clear() { string_.Reset(); }
  // The held string, or null.
  const PlatformString* Get() const { return string_.Get(); }

 private:
  LPtr<PlatformString> string_;
};

// The string of the UTF-8 `text`, never failing: well-formed text as it is; otherwise its first 259
// bytes without the run of bytes 0x80 and above at their end and the byte before that run (without
// the last byte when there is no such run), when that leaves a well-formed text; otherwise the
// whole text read as Mac OS Roman. Null gives the empty string.
PlatformString CStringToNSString(const char* text);

// `out` = the UTF-8 text of the string held by `holder`; empty when none is held or it cannot be
// converted.
void CFStringToCString(const CFStringHolder& holder, LLongString* out);

// `out` = the UTF-16 units of the UTF-8 `text`, up to its first ill-formed sequence; out->length
// counts the units before the first 0 unit.
void Utf8ToWideString(LWideString* out, const LLongString& text);
