#pragma once

#include <cstddef>

// Small text helpers for display. Stateless; any thread may call them.

// Replaces every `from` in the NUL-terminated `text` with `to`, in place.
void ReplaceChar(char* text, char from, char to);

// Shortens `text` to `n` UTF-8 characters for display by putting "..." in its middle. A text of
// fewer than n characters is copied unchanged. For n below 5 the result is "..." cut to n - 1
// characters. Otherwise it is the first h = (n - 4) / 2 + n % 2 characters, "...", and the last
// n - 3 - h characters: n characters in all. `out` holds `outSize` bytes; a result that does not
// fit is cut after its last whole character.
void ShortenWithEllipsis(char* out, const char* text, int n, size_t outSize);
