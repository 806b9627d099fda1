#pragma once

#include <cstddef>
#include <cstdint>

#include "core/text/long_string.h"
#include "core/text/short_string.h"

// Byte-oriented helpers over NUL-terminated text (UTF-8 in practice; multi-byte characters are not
// interpreted). A blank is any byte from 1 to 32. Outputs of type LShortString hold at most 259
// characters and cut silently. A null text reads as "". All are thread-safe except where noted.

// Empties `out` (reserving 260 bytes) and copies up to the first NUL, LF or CR. Returns the count.
size_t CopyLine(const char* text, LLongString& out);
// Empties `out` (reserving 260 bytes) and copies up to `delimiter` or the NUL. Returns the count.
size_t CopyUntilChar(const char* text, char delimiter, LLongString& out);
// Copies up to the first byte of `delimiters` or the NUL; bytes past 259 are skipped. Returns the
// number of bytes consumed (stored or skipped), the delimiter not included.
size_t CopyTokenUntilAny(const char* text, const char* delimiters, LShortString& out);
// Empties `out` and appends up to the first byte of `delimiters` or the NUL. Returns the count.
size_t AppendUntilAny(const char* text, const char* delimiters, LLongString& out);
// Moves `cursor` to the first byte of `delimiters` or to the NUL.
void SkipUntilAny(const char*& cursor, const char* delimiters);
// When `needle` occurs: copies what comes before it into `out` and leaves `cursor` on the needle.
// Otherwise copies the rest of the text and leaves `cursor` on the NUL.
void CopyUntilString(const char*& cursor, const char* needle, LShortString& out);
// When `needle` occurs: moves `cursor` just past it and returns true. Otherwise moves `cursor` to
// the NUL and returns false.
[[nodiscard]] bool SkipPast(const char*& cursor, const char* needle);
// Copies the run of bytes above 32 at the start of `text` into `out` (empty when the text starts
// with a blank) and returns the offset of the next such byte, or of the NUL.
size_t CopyNextWord(const char* text, LShortString& out);

// Change every byte with tolower / toupper in place; return `text`.
char* ToLowerInPlace(char* text);
char* ToUpperInPlace(char* text);
// Removes trailing, then leading ' ' characters (not tabs) in place.
void TrimSpaces(char* text);

// True when the whole of `name` matches `pattern`: '?' matches one byte, '*' any run of bytes,
// every other byte itself; case-sensitive. Linear backtracking: only to the last '*'.
[[nodiscard]] bool WildcardMatch(const char* pattern, const char* name);

// Signed decimal after leading blanks, with an optional sign; 0 when no digit follows. Saturates to
// INT64_MAX, or to -INT64_MAX for a negative number.
int64_t StrToInt64(const char* text);
// Value of the leading hexadecimal digits (no "0x" prefix); more than eight digits wrap.
uint32_t ParseHex(const char* text);

// Splits a URL into host (after any "scheme://") and the path from the first single '/'. The path
// is a bounded copy into `pathSize` bytes; returns the length of the whole path text (0 when there
// is none), even when the copy was cut.
size_t SplitHostAndPath(const char* url, LShortString& host, char* path, size_t pathSize);

// Seeds the standard rand generator from the clock, the process id and the time, and records that
// seeding happened.
void SeedRandomOnce();
// Seeds once when not yet seeded; then whether bit 14 (0x4000) of rand() is set. As thread-safe as
// rand() itself.
[[nodiscard]] bool RandomBit();
