#pragma once

#include <cstdint>

#include "core/text/wide_string.h"

// The Mac OS Roman single-byte encoding, the last reading the string bridge tries for text that is
// not UTF-8 (older files and settings were written in it). Bytes below 0x80 are ASCII; every byte
// from 0x80 up stands for one character of the table. Stateless; any thread.

// The UTF-16 unit (every character of the encoding lies in the Basic Multilingual Plane) of `byte`.
uint16_t MacRomanToUnicode(uint8_t byte);

// Replaces `out` with the NUL-terminated Mac OS Roman text `text` in UTF-16 (null reads as empty).
// Every byte maps to a character, so this never fails.
void MacRomanToWideString(LWideString* out, const char* text);
