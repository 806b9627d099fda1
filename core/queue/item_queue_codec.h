#pragma once

#include <cstdint>

#include "core/text/long_string.h"

class QueueItem;

// The text forms of the item queue. Escaping keeps ASCII letters, digits and "!", "-", ".", "_",
// "~" and writes every other byte as "%" and two upper-case hexadecimal digits; unescaping takes
// "+" as a blank and "%" with two hexadecimal digits as that byte, drops a NUL so made, and stops
// at a "%" cut short by the end. Stateless; any thread.

// The escaped file name of the item `name` (260 bytes in `out`). False, with `out` empty, when
// the escaped form is longer than 259 bytes: a cut name would name another file.
[[nodiscard]] bool EscapeItemName(const char* name, char* out);
// The item name of an escaped file name (260 bytes in `out`, cut silently).
void UnescapeItemName(const char* fileName, char* out);

// The file content of `item`: its properties in order as escaped name, "=", escaped value,
// separated by "&", without a separator at the end or a line end. Deleted properties are left out.
void EncodeItemProperties(const QueueItem& item, LLongString* out);

// Calls `take(context, name, value)` for each property of the file text `text` (`length` bytes)
// in order: a pair without "=" has an empty value, a pair with an empty name is skipped. Names are
// cut to 63 bytes.
void ParseItemProperties(const char* text,
                         uint64_t length,
                         void (*take)(void* context, const char* name, const char* value),
                         void* context);
