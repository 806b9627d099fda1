#pragma once

#include <cstdint>

// Whole transfers on a descriptor: read() and write() may move fewer bytes than asked (signals,
// pipes, and at most about 2 GiB per call on Linux), so these loop until the request is done.
// Any thread may call them on a descriptor it may use.

// Reads until `count` bytes are in `buffer`, the end of the file, or an error. Returns the bytes
// read, or -1 when an error stopped the reading (`*partial`, when given, then holds what was read).
int64_t ReadFully(int fd, void* buffer, uint64_t count, uint64_t* partial = nullptr);

// Writes all `count` bytes; false when an error stopped the writing.
[[nodiscard]] bool WriteFully(int fd, const void* buffer, uint64_t count);
