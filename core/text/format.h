#pragma once

#include <cstdarg>
#include <cstdint>

#include "core/text/bounded_text.h"
#include "core/text/long_string.h"
#include "core/text/short_string.h"

// The system's printf-style formatter. One grammar, two targets: a growing long string (characters
// added with PushChar, so it grows by four times and drops what passes 0x20000000 bytes) and a
// BoundedText (drops what passes its limit). Stateless; any thread may format into its own target.
//
// Grammar. Bytes other than '%' are copied; the NUL ends the format. After '%' every following
// '.', digit, 'l', 'z' or 'L' is a modifier: digits before the first '.' are the width (a leading
// '0' pads with zeros), digits after it the precision. The next byte is the conversion:
//   %%            one '%'; modifiers ignored
//   %s            NUL-terminated text written as is; null or empty writes nothing; width and
//                 precision ignored
//   %J            NUL-terminated text written JSON-escaped (see json_escape.h); null writes nothing
//   %e %f %g %E %F %G %a %A
//                 a double, or a long double when the byte before the conversion is 'L'
//   %d %i %u %x %X %o
//                 an int, or a 64-bit integer when 'l', 'll', 'z' or 'L' is among the modifiers
//   %c            an int, written as one byte (a zero byte writes nothing)
//   %p            a pointer
// One numeric conversion yields at most 271 characters; more is cut. Anything else after '%' -
// flags '-', '+', ' ', '#', the '*' width, 'h', 'j', 't', 'n' or any other byte - is outside the
// grammar: the '%', its modifiers and that byte are written literally and no argument is consumed.
// A '%' at the very end of the format is written literally as well.
//
// The grammar is not printf's (%J, and %s takes null), so these functions carry no printf format
// attribute and the compiler does not check their arguments.

// Appends the formatted text to `target` (no NUL written) and returns target->length afterwards.
// A null target or format writes nothing and returns 0.
uint64_t FormatToStringV(LLongString* target, const char* format, va_list args);
// The same operation under its second name.
uint64_t FormatStringJsonV(LLongString* target, const char* format, va_list args);

// Formats into a bounded target after what it already holds; returns its `length`. Writes no NUL.
// A null target or format writes nothing and returns 0.
uint64_t FormatQueryV(BoundedText* target, const char* format, va_list args);
uint64_t FormatQuery(BoundedText* target, const char* format, ...);

// Formatting into the string classes themselves: LLongString::Format, FormatCopy, AppendFormat and
// LShortString::Format.
