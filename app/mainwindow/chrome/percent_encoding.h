#pragma once

#include <cstddef>

// Bytes of a percent-encoded text buffer (259 bytes and the terminator).
inline constexpr size_t kPercentEncodedSize = 260;

// Percent-encodes UTF-8 text for a URL's query: every byte that is not an ASCII letter or digit
// or one of "!-._~" becomes "%" and two upper-case hexadecimal digits. The result is cut at 259
// bytes, before an escape that would not fit whole, so that it never ends in part of one.
void PercentEncode(const char* text, char (&out)[kPercentEncodedSize]);
