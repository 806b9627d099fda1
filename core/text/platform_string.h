#pragma once

#include <cstdint>

#include "core/text/wide_string.h"

// The program's own string object for what it hands to the window system and takes back from it:
// an immutable UTF-16 text, as the platform's string objects are. It is made from UTF-8 (refused
// when the bytes are not well-formed), from Mac OS Roman or from UTF-16 units, and read back as
// UTF-16 units or as UTF-8. A value type: copies own their units. One thread at a time per object.
class PlatformString {
 public:
  PlatformString() = default;

  // Makes the string of the NUL-terminated UTF-8 `text` into `out`; false, leaving `out` alone,
  // when the text is not well-formed UTF-8 (ill-formed sequences, encoded surrogates, overlong
  // forms). Null reads as empty.
  [[nodiscard]] static bool FromUtf8(const char* text, PlatformString* out);
  // The string of the NUL-terminated Mac OS Roman `text`; every byte is a character there.
  static PlatformString FromMacRoman(const char* text);
  // The string of `count` UTF-16 units.
  static PlatformString FromUnits(const uint16_t* units, uint64_t count);

  // The UTF-16 units, followed by a 0 unit; never null.
  const uint16_t* Units() const { return units_.Units(); }
  // Length in UTF-16 units.
  uint64_t Length() const { return units_.length; }
  bool IsEmpty() const { return units_.length == 0; }

  // Writes the text as NUL-terminated UTF-8 into `buffer` of `size` bytes; a surrogate without its
  // partner becomes U+FFFD, and a high surrogate at the very end ends the text. False, with an
  // empty buffer, when it does not fit whole.
  [[nodiscard]] bool GetUtf8(char* buffer, uint64_t size) const;

 private:
  LWideString units_;
};
