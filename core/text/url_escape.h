#pragma once

#include <cstddef>
#include <cstdint>

#include "core/text/bounded_text.h"
#include "core/text/long_string.h"

// Percent-escaping of URL query texts and form bodies, one byte at a time, and the reverse.
// Stateless; any thread.

// Appends `c` to `target`: A-Z, a-z, 0-9 and '!', '-', '.', '_', '~' as they are, every other byte
// (the space included) as '%' and two upper-case hexadecimal digits. Bytes go in with PushChar, so
// the caller terminates the text (LLongString::Terminate) when done.
void AppendUrlEncodedChar(LLongString* target, char c);
// The same escape of `c` written to `out`; answers its length (1 or 3).
size_t UrlEncodeChar(char c, char (&out)[3]);
// Appends every byte of the NUL-terminated `text` (null counts as empty) escaped as above, for a
// form body or query, and terminates `target`. Never cut.
void AppendFormEncoded(LLongString* target, const char* text);

// Appends `text` escaped as above while the target stays within `limit` bytes; an escape that
// would pass the limit ends the output (it is never split). Terminates `target`.
void AppendUrlEncodedUpTo(LLongString* target, const char* text, uint64_t limit);
// Decodes the NUL-terminated percent-escaped `text` into `out`: '+' is a space; '%' and the two
// characters after it are one byte (each read as a hexadecimal digit, any other character counting
// as 0), and a byte 0 made so is dropped; any other byte is copied. A '%' with fewer than two
// characters before the NUL ends the text without output. Bytes beyond out->limit are dropped; no
// NUL is written. Returns the number of bytes of `text` read.
uint64_t UrlDecodeBounded(BoundedText* out, const char* text);
