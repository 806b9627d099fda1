#pragma once

#include <cstddef>

#include "core/text/long_string.h"

class ScopedRestore;

// The system-details part of bug reports: "&memphys=<MB>&cpu=<model> (<n> CPUs)&disp=GPU0:..."
// with the physical memory from /proc/meminfo, the processor's model name from /proc/cpuinfo with
// the online processor count, and the display adapters (PCI class 0x03) named by their vendor and
// device ids. Nothing else about the machine or the user. Any thread.

inline constexpr size_t kSystemDetailsQuerySize = 8193;

// Appends the details, unescaped, to `text`.
void BuildSystemDetails(LLongString* text);
// The same text, URL-escaped, into `out` (kSystemDetailsQuerySize bytes).
void GetSystemDetailsQuery(char* out);

// Reads /proc and /sys below `root` instead of "/" until the returned restorer puts "/" back.
ScopedRestore SetSystemFilesRootForTesting(const char* root);
