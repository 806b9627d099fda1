#pragma once

// Writes the whole NUL-terminated `text` to `fd`, going on after short writes. True when every
// byte was written; with an fd of -1 true only for an empty text. Any thread may call it.
[[nodiscard]] bool WriteString(int fd, const char* text);
