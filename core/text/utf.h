#pragma once

#include <cstddef>
#include <cstdint>

// Conversions between the program's UTF-8 text and 32-bit code points or 16-bit UTF-16 units.
//
// Code-point arrays and UTF-16 arrays end with a 0 entry. The converters never fail loudly: they
// stop at a character boundary when the output is full or the input is illegal, always terminate
// what they wrote, and report through a status code where they return one. Free functions without
// shared state: any thread may call them.

// Status codes of Utf32ToUtf8 and Utf8ToUtf32.
inline constexpr int kUtfOk = 0;          // everything converted
inline constexpr int kUtfOutputFull = 1;  // the output was full (Utf8ToUtf32 only)
inline constexpr int kUtfIllegal = 2;     // illegal input: stopped, or substituted U+FFFD

// Encodes the 0-terminated code points `in` as UTF-8 into `out`. `budgetBytes` counts character
// bytes only: the NUL is written after them, so `out` must hold budgetBytes + 1 bytes. Conversion
// stops before a character that does not fit. A value of 0x110000 or more becomes U+FFFD and the
// status becomes kUtfIllegal. Returns kUtfOk or kUtfIllegal.
int Utf32ToUtf8(char* out, const uint32_t* in, size_t budgetBytes);

// Decodes the NUL-terminated UTF-8 text `in` into `out`, which holds `count` entries: at most
// count - 1 code points and the 0 entry (always written when count > 0). Returns kUtfOutputFull
// when the output was full before the end of the text, kUtfIllegal at the first ill-formed sequence
// (what came before it is kept), otherwise kUtfOk.
int Utf8ToUtf32(uint32_t* out, const char* in, size_t count);

// Writes the 0-terminated code points `in` as UTF-16 into `out`, which holds `count` units: at most
// count - 1 units and the 0 unit. Code points above 0xFFFF become surrogate pairs; a pair that does
// not fit is left out whole and the conversion stops there. Count 0 writes nothing.
void Utf32ToUtf16(uint16_t* out, const uint32_t* in, size_t count);

// UTF-8 to UTF-16 through a temporary code-point array of `count` entries; `out` holds `count`
// units. Stops at the first ill-formed sequence, keeping what came before it.
void Utf8ToUtf16(uint16_t* out, const char* in, size_t count);

// UTF-16 to UTF-8: the 0-terminated units `in` are joined into code points (Utf16ToUtf32) and
// encoded into `out`, which holds `sizeBytes` bytes; the result, its NUL included, stays within
// them and never ends inside a character. A size of 0 writes nothing.
void Utf16ToUtf8(char* out, const uint16_t* in, size_t sizeBytes);

// Joins the 0-terminated UTF-16 units `in` into code points in `out`, which holds `capacity`
// entries: at most capacity - 1 code points and the 0 entry. A high surrogate followed by a low one
// becomes ((high - 0xD800) * 1024 + (low - 0xDC00) + 0x10000); a high surrogate followed by the 0
// unit ends the text. Capacity 0 writes nothing.
void Utf16ToUtf32(uint32_t* out, const uint16_t* in, size_t capacity);

// Copies the NUL-terminated `text` into `out` of `size` bytes like strlcpy, but when the text does
// not fit the copy ends after the last whole UTF-8 character within size - 1 bytes (a character
// whose bytes are cut is left out entirely). Returns the text's length when it fitted, otherwise
// the number of bytes copied plus 1. A size of 0 stores nothing.
size_t CopyUtf8Truncated(char* out, const char* text, size_t size);

// The length in bytes of the UTF-8 character that starts with `lead`, read from the lead byte
// alone: below 192 one byte, 192-223 two, 224-239 three, 240-247 four, 248-251 five, 252 and
// above six.
int Utf8LeadLength(unsigned char lead);

// The number of whole characters of the NUL-terminated text, each character's length taken from
// its lead byte. A character whose bytes would run past the NUL is not counted (malformed input
// never reads beyond the text).
size_t Utf8CharCount(const char* text);

// The byte count of the first `n` characters of the NUL-terminated text: fewer when the text ends
// first, 0 for n = 0 or an empty text. A character cut by the end of the text is left out.
size_t Utf8Truncate(const char* text, size_t n);

// The file-name display conversion: copies the bytes of a file name (or any text from outside)
// into `out` of `size` bytes as well-formed UTF-8. Well-formed characters stay as they are; each
// byte that does not begin a well-formed sequence is shown as U+FFFD. The output ends at a
// character boundary when it does not fit. A size of 0 writes nothing. The name itself (a path
// to open) keeps its bytes: this is for showing it only.
void FileNameForDisplay(char* out, const char* name, size_t size);
