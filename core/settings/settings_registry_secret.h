#pragma once

#include <cstddef>

#include "core/text/long_string.h"

// The scrambled form in which the settings store keeps secret values (passwords, tokens): the text
// and a NUL, padded with zeros to the next multiple of 8 bytes above its length, enciphered with
// Blowfish (ECB, fixed key) and written in base64 with the default flags (padding, CR LF after 76
// characters). It keeps secrets out of plain sight in the settings file; the file's own permissions
// (0600) are what protects them. Stateless; any thread.

// Replaces `out` with the scrambled form of the first `length` bytes of `value`.
void ScrambleSettingsValue(const char* value, size_t length, LLongString* out);

// Replaces `out` with the text that `scrambled` holds: base64-decoded, deciphered, cut at its
// first NUL.
void UnscrambleSettingsValue(const char* scrambled, LLongString* out);
