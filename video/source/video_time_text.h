#pragma once

#include <cstdint>

// Writes a signed millisecond count as "[-]h:mm:ss.t" (tenths truncated) into `text` (at least 32
// bytes): 3723456 gives "1:02:03.4", -1500 gives "-0:00:01.5".
void FormatTimeMsTenths(int64_t ms, char* text);
