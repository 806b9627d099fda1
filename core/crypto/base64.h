#pragma once

#include <cstddef>
#include <cstdint>

#include "core/text/long_string.h"

// Base64 with the standard alphabet (A-Z, a-z, 0-9, +, /), used for the settings store's scrambled
// values and for transfer payloads. Free functions without shared state: any thread may call them.
//
// By default (flags 0) the last group is padded with "=" and a CR LF follows every 76 characters
// of full groups, also when those characters end the full groups.

// Flag bits of the encoders.
inline constexpr int kBase64NoPadding = 1;     // leave out the "=" after a short last group
inline constexpr int kBase64NoLineBreaks = 2;  // no CR LF after every 76 characters
// Characters of full groups after which a CR LF follows.
inline constexpr size_t kBase64LineChars = 76;
// Size of the buffer of Base64EncodeToBuffer.
inline constexpr size_t kBase64BufferSize = 260;

// The room the encoders reserve for `n` input bytes with `flags`; without kBase64NoLineBreaks it
// includes the CR LF pairs and room for the NUL.
[[nodiscard]] int Base64EncodedSize(int n, int flags);

// Encodes `length` bytes into `out`, which must hold Base64EncodedSize(length, flags) characters.
// Writes no NUL; returns the number of characters written.
size_t Base64Encode(const uint8_t* bytes, size_t length, char* out, int flags);

// Replaces `out` with the encoding, NUL-terminated; a null input gives the empty text.
void Base64EncodeToString(const uint8_t* bytes, size_t length, LLongString* out, int flags);

// The encoding in a buffer of kBase64BufferSize bytes, NUL-terminated; characters beyond the
// 259th are dropped.
void Base64EncodeToBuffer(const uint8_t* bytes, size_t length, char* out, int flags);

// Decodes up to `length` characters of `text` (fewer when a NUL comes first) into `out`, which
// must hold (length + 3) / 4 * 3 bytes. Characters outside the alphabet ("=", CR, LF and any
// other) are skipped; every 4 alphabet characters give 3 bytes, a shorter last group its whole
// bytes (2 characters give 1 byte, 3 give 2). Returns the number of bytes written.
size_t Base64Decode(const char* text, size_t length, uint8_t* out);
