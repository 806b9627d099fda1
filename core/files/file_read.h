#pragma once

#include <cstddef>

#include "core/text/long_string.h"

// Reading small text files line by line, and whole files into memory. Whole-file reading holds a
// shared flock lock while it reads, so it never sees a half-written file of a writer that takes an
// exclusive lock. Stateless; any thread may call these.

// The most bytes ReadWholeFile takes into memory.
inline constexpr uint64_t kMaxWholeFileBytes = 3000000000ULL;

// Reads one line from `fd` a byte at a time into `line` (`size` bytes, NUL-terminated; longer lines
// are cut and the rest skipped). CR, LF, CR LF and LF CR each end one line; after a single end
// character the descriptor is moved back over the byte read ahead. True when a line end was met or
// anything was stored; false at once for a size of 0 or a descriptor of -1 (the line then empty).
[[nodiscard]] bool FileReadLine(int fd, char* line, size_t size);

// Reads the whole file into `buffer` (length = bytes read, a NUL behind them). False when the file
// cannot be opened, locked shared within 5000 ms, is larger than kMaxWholeFileBytes, memory for it
// is refused, or a read fails.
[[nodiscard]] bool ReadWholeFile(const char* path, LLongString& buffer);
// The same operation under its second name.
[[nodiscard]] bool ReadWholeFileForward(const char* path, LLongString& buffer);

// Reads a text file into `text` as UTF-8: UTF-16 files with a byte-order mark (FF FE or FE FF) are
// converted up to their first 0 unit, a UTF-8 byte-order mark (EF BB BF) is dropped, anything else
// is taken as it is. False when the file cannot be read.
[[nodiscard]] bool ReadTextFile(const char* path, LLongString& text);
