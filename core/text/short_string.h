#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Copies text into a buffer of `size` bytes, cutting it so that the NUL always fits. Returns the
// length of the whole text (not what was stored), so a caller can tell that it was cut. A null text
// copies as the empty text; a size of 0 stores nothing.
inline size_t CopyBounded(char* out, const char* text, size_t size) {
  if (!text)
    text = "";
  size_t length = strlen(text);
  if (size == 0)
    return length;
  size_t stored = length < size ? length : size - 1;
  memcpy(out, text, stored);
  out[stored] = 0;
  return length;
}

// Formats into a 260-byte buffer in the system's grammar (core/text/format.h), keeping at most 259
// characters and the NUL; returns the number kept.
uint64_t FormatShortV(char* out, const char* format, va_list args);

// A fixed text buffer of 260 characters: names, paths, tokens, settings values and messages live in
// these, on the stack or inside records, without allocating. It holds at most 259 characters and
// the terminating NUL; every copy into it is cut silently.
template <typename C>
struct LStringShortTemplate {
  static constexpr size_t kSize = 260;
  C text[kSize] = {};

  LStringShortTemplate() = default;
  explicit LStringShortTemplate(const C* source) { Copy(source); }

  // Bounded copy; returns the full length of the source.
  size_t Copy(const C* source) { return CopyBounded(text, source, kSize); }
  // Appends as much of `source` as fits.
  void Append(const C* source) {
    size_t used = Length();
    CopyBounded(text + used, source, kSize - used);
  }
  void Clear() { text[0] = 0; }
  // Replaces the text with the formatted text (core/text/format.h); returns the length kept.
  uint64_t Format(const C* format, ...) {
    va_list args;
    va_start(args, format);
    uint64_t kept = FormatShortV(text, format, args);
    va_end(args);
    return kept;
  }

  const C* c_str() const { return text; }
  C* Data() { return text; }
  size_t Length() const { return strlen(text); }
  bool IsEmpty() const { return text[0] == 0; }
  operator const C*() const { return text; }
};

using LShortString = LStringShortTemplate<char>;
