#pragma once

#include <functional>

class ScopedRestore;

namespace sys {

// Handing URLs and files to the user's preferred applications: "xdg-open <url>" started from an
// argument vector (the URL is one argument, never read by a shell) and not waited for. Tests
// install a recording opener instead. Any thread.

inline constexpr char kOpenerProgram[] = "xdg-open";

// Opens `url` (an absolute URL, "file://" URLs included). True when the opener was started.
[[nodiscard]] bool OpenUrl(const char* url);

// Every later OpenUrl goes to `opener` instead of xdg-open, until the returned restorer puts
// xdg-open back.
ScopedRestore SetUrlOpenerForTesting(std::function<bool(const char* url)> opener);

// Whether the process may observe and control the user interface of other programs. On this
// system no grant is needed: always true.
bool IsProcessTrusted();

}  // namespace sys
